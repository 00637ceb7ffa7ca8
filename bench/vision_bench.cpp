#include "ofxCv.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

namespace {

// The mirrored camera step of the flow and space modes, on consecutive moving frames.
void cameraStep(benchmark::State& state) {
    const cv::Mat frames[2] = {cameraFrame(0), cameraFrame(2)};
    cv::Mat mirrored, small;
    ofxCv::FlowFarneback flow;
    int next = 0;
    for (auto _ : state) {
        const cv::Mat& frame = frames[next];
        next ^= 1;
        cv::flip(frame, mirrored, 1);
        cv::resize(mirrored, small, cv::Size(48, 36), 0, 0, cv::INTER_LINEAR);
        flow.calcOpticalFlow(small);
        benchmark::DoNotOptimize(flow.getTotalFlow());
    }
}
BENCHMARK(cameraStep);

// What the flow mode asks of the field each update: the total, and one cell under each particle.
void flowQueries(benchmark::State& state) {
    ofxCv::FlowFarneback flow;
    flow.getFlow() = cv::Mat(36, 48, CV_32FC2, cv::Scalar(0.5, -0.25));
    for (auto _ : state) {
        ofVec2f sum = flow.getTotalFlow();
        for (int particle = 0; particle < 150; ++particle) {
            sum += flow.getAverageFlowInRegion(ofRectangle(float(particle % 48), float(particle % 36), 1, 1));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(flowQueries);

// A background-subtraction difference with a few players' worth of blobs and some noise.
cv::Mat difference() {
    cv::Mat diff(240, 320, CV_8UC1, cv::Scalar(0));
    cv::RNG random(5);
    random.fill(diff, cv::RNG::UNIFORM, 0, 16);
    cv::ellipse(diff, cv::Point(80, 140), cv::Size(30, 90), 0, 0, 360, cv::Scalar(120), cv::FILLED);
    cv::ellipse(diff, cv::Point(200, 120), cv::Size(40, 80), 10, 0, 360, cv::Scalar(90), cv::FILLED);
    cv::circle(diff, cv::Point(280, 40), 15, cv::Scalar(60), cv::FILLED);
    cv::circle(diff, cv::Point(20, 20), 3, cv::Scalar(200), cv::FILLED);
    return diff;
}

void contourSearch(benchmark::State& state) {
    const cv::Mat diff = difference();
    ofxCv::ContourFinder finder;
    finder.setMinAreaRadius(10);
    finder.setMaxAreaRadius(160);
    finder.setThreshold(20);
    for (auto _ : state) {
        finder.findContours(diff);
        benchmark::DoNotOptimize(finder.size());
    }
}
BENCHMARK(contourSearch);

} // namespace
