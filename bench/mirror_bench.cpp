#include "MirrorState.h"

#include "BenchSupport.h"
#include "SharedData.h"

#include "ofAppRunner.h"
#include "ofGL.h"
#include "ofGraphics.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

// Rebuilding the fan's vertices and texture coordinates, as every draw does.
void buildFan(benchmark::State& state) {
    ofMesh fan;
    for (auto _ : state) {
        buildKaleidoscopeFan(fan, 6, 720.0f, 0.5f);
        benchmark::DoNotOptimize(fan.getVertices().data());
    }
}
BENCHMARK(buildFan);

// One update (frame taken, picture uploaded) and one draw of the kaleidoscope over a 1280 x 720
// window; glFinish so the renderer's own work is counted.
void updateAndDraw(benchmark::State& state) {
    openBenchWindow();
    ofSetupGraphicsDefaults();
    ofSetupScreen();

    SharedData shared;
    cv::Mat frame(240, 320, CV_8UC3);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(256));
    shared.cam.handOver().publish(frame);

    MirrorState mirror;
    mirror.sharedState = &shared;
    mirror.setup();
    for (auto _ : state) {
        ofBackground(0);
        mirror.update();
        mirror.draw();
        ofFlushDrawing();
        glFinish();
    }
}
BENCHMARK(updateAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
