#include "FlowState.h"

#include "BenchSupport.h"
#include "MirroredCameraStep.h"
#include "SharedData.h"

#include "ofAppRunner.h"
#include "ofGL.h"
#include "ofGraphics.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

// A smooth texture, and the same texture slid a little, so every update has motion to measure.
struct Frames {
    Frames() {
        cv::Mat wide(240, 360, CV_8UC3);
        cv::RNG(3).fill(wide, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(wide, wide, cv::Size(0, 0), 12.0);
        cv::normalize(wide, wide, 0, 255, cv::NORM_MINMAX);
        first = wide(cv::Rect(20, 0, 320, 240)).clone();
        second = wide(cv::Rect(14, 0, 320, 240)).clone();
    }
    const cv::Mat& at(int i) const { return i % 2 ? second : first; }
    cv::Mat first, second;
};

// The mode as start-up leaves it, with a field already measured.
struct FlowScene {
    FlowScene() {
        openBenchWindow();
        shared = std::make_unique<SharedData>();
        shared->camWidth = 320;
        shared->camHeight = 240;
        shared->palette[0] = ofColor(232, 135, 57);
        shared->palette[6] = ofColor(177, 84, 194);
        mode.sharedState = shared.get();
        mode.setup();
        for (int i = 0; i < 30; ++i) {
            deliver(i);
            mode.update();
        }
    }
    // The camera thread's side; the main thread's take is part of the update.
    void deliver(int i) {
        frames.at(i).copyTo(pending);
        shared->cam.handOver().publish(pending);
    }

    Frames frames;
    cv::Mat pending;
    std::unique_ptr<SharedData> shared;
    FlowState mode;
};

// The whole update: take, mirror, upload, scale, optical flow, then 150 particles steered.
void flowUpdate(benchmark::State& state) {
    FlowScene scene;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.deliver(i++);
        state.ResumeTiming();
        scene.mode.update();
    }
}
BENCHMARK(flowUpdate)->Unit(benchmark::kMicrosecond);

// The camera step alone, to tell its share of the update from the particles'.
void cameraStepOnly(benchmark::State& state) {
    FlowScene scene;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.deliver(i++);
        state.ResumeTiming();
        runMirroredCameraStep(*scene.shared, scene.mode.flow, scene.mode.flowScale, scene.mode.mirrored);
    }
}
BENCHMARK(cameraStepOnly)->Unit(benchmark::kMicrosecond);

// One draw at 1280 x 720: the picture over the window, 150 trails and discs; glFinish so the
// renderer's work is counted.
void flowDraw(benchmark::State& state) {
    FlowScene scene;
    if (state.range(0) != 0) {
        // The panels as the settings mode leaves them.
        scene.shared->debug = true;
        scene.shared->gray = cv::Mat(240, 320, CV_8UC1, cv::Scalar(90));
        scene.shared->grayBg = cv::Mat(240, 320, CV_8UC1, cv::Scalar(140));
        scene.shared->grayDiff = cv::Mat(240, 320, CV_8UC1, cv::Scalar(0));
    }
    ofSetupScreen();
    for (auto _ : state) {
        scene.mode.draw();
        ofFlushDrawing();
        glFinish();
    }
}
BENCHMARK(flowDraw)->Arg(0)->ArgName("debugOverlay")->Unit(benchmark::kMillisecond);
BENCHMARK(flowDraw)->Arg(1)->ArgName("debugOverlay")->Unit(benchmark::kMillisecond);

} // namespace
