#include "ofxCvPiCam.h"

#include <benchmark/benchmark.h>

namespace {

cv::Mat cameraFrame() {
    return cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 20, 30));
}

// The main thread's side: one copy of a 320 x 240 colour frame (230 kB) under the lock.
void takeNewest(benchmark::State& state) {
    FrameHandOver handOver;
    cv::Mat frame = cameraFrame();
    handOver.publish(frame);
    cv::Mat taken;
    for (auto _ : state) {
        handOver.takeNewest(taken);
        benchmark::DoNotOptimize(taken.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 240 * 320 * 3);
}
BENCHMARK(takeNewest);

// The capture thread's side: an exchange of buffers, no copy.
void publish(benchmark::State& state) {
    FrameHandOver handOver;
    cv::Mat frames[2] = {cameraFrame(), cameraFrame()};
    handOver.publish(frames[0]);
    cv::Mat& frame = frames[1];
    for (auto _ : state) {
        handOver.publish(frame);
        benchmark::DoNotOptimize(frame.data);
    }
}
BENCHMARK(publish);

// BGR to RGB of a captured frame, the capture thread's per-frame work.
void convertCaptured(benchmark::State& state) {
    CapturedFrameConverter converter(cv::Size(320, 240), true);
    const cv::Mat captured = cameraFrame();
    cv::Mat delivered;
    for (auto _ : state) {
        converter.convert(captured, delivered);
        benchmark::DoNotOptimize(delivered.data);
    }
}
BENCHMARK(convertCaptured);

} // namespace
