#include "SpaceState.h"

#include "BenchSupport.h"
#include "SharedData.h"
#include "StateMachine.h"
#include "ofAppRunner.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <iostream>
#include <memory>
#include <streambuf>

namespace {

// Swallows the flow length each update prints, so the measurement is not the terminal's speed.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

class QuietStdout {
  public:
    QuietStdout() : saved(std::cout.rdbuf(&sink)) {}
    ~QuietStdout() { std::cout.rdbuf(saved); }

  private:
    NullBuffer sink;
    std::streambuf* saved;
};

struct Grid {
    Grid() {
        // The grid is laid out from the window, so there has to be one.
        openBenchWindow(1920, 1080);
        SharedData& shared = machine.getSharedData();
        shared.camWidth = 320;
        shared.camHeight = 240;
        space = std::static_pointer_cast<SpaceState>(machine.addState<SpaceState>());
    }

    StateMachine<SharedData> machine;
    std::shared_ptr<SpaceState> space;
};

// The tile step alone: no new camera frame, 400 tiles judged on a field of lively vectors.
void spaceUpdateOnAField(benchmark::State& state) {
    Grid grid;
    cv::Mat field(36, 48, CV_32FC2);
    cv::RNG random(9);
    random.fill(field, cv::RNG::UNIFORM, -1.0, 1.0);
    grid.space->flow.getFlow() = field;
    QuietStdout quiet;
    for (auto _ : state) {
        grid.space->update();
    }
}
BENCHMARK(spaceUpdateOnAField);

// A whole update as the camera drives it: a new frame each time, mirrored, scaled, the flow
// computed, then the 400 tiles.
void spaceUpdateWithCameraFrames(benchmark::State& state) {
    Grid grid;
    const cv::Mat frames[2] = {cameraFrame(0), cameraFrame(3)};
    cv::Mat delivery;
    int next = 0;
    QuietStdout quiet;
    for (auto _ : state) {
        frames[next].copyTo(delivery);
        next ^= 1;
        grid.machine.getSharedData().cam.handOver().publish(delivery);
        grid.space->update();
    }
}
BENCHMARK(spaceUpdateWithCameraFrames);

} // namespace
