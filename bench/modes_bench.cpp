#include "BenchProgram.h"
#include "BenchSupport.h"
#include "SharedData.h"
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofEvents.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofTexture.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int W = benchProgramWidth;
constexpr int H = benchProgramHeight;

// Draw calls and texture uploads over the timed iterations, shown per iteration.
class DrawWork {
  public:
    DrawWork() : drawCalls(ofGetDrawCallCount()), uploads(ofGetTextureUploadCount()) {}
    void report(benchmark::State& state) const {
        state.counters["drawCalls"] =
            benchmark::Counter(double(ofGetDrawCallCount() - drawCalls), benchmark::Counter::kAvgIterations);
        state.counters["texUploads"] = benchmark::Counter(double(ofGetTextureUploadCount() - uploads),
                                                          benchmark::Counter::kAvgIterations);
    }

  private:
    uint64_t drawCalls;
    uint64_t uploads;
};

// The mode's update with a new frame waiting, as when the camera keeps pace with the loop.
void modeUpdate(benchmark::State& state, const std::string& name) {
    Quiet quiet;
    Program& program = Program::get();
    program.enter(name);
    DrawWork work;
    for (auto _ : state) {
        state.PauseTiming();
        program.deliverNext();
        state.ResumeTiming();
        program.mode().update();
    }
    work.report(state);
}

// The mode's draw into the 1280 x 720 frame, starting from black as the application leaves it;
// glFinish so the software renderer's own work is counted.
void modeDraw(benchmark::State& state, const std::string& name) {
    Quiet quiet;
    Program& program = Program::get();
    program.enter(name);
    ofSetupScreen();
    DrawWork work;
    for (auto _ : state) {
        program.application().draw();
        program.mode().draw();
        ofFlushDrawing();
        glFinish();
    }
    work.report(state);
}

// A whole pass of the main loop: events, update, clear, draw, swap; until the renderer is done.
void modeFrame(benchmark::State& state, const std::string& name) {
    Quiet quiet;
    Program& program = Program::get();
    program.enter(name);
    DrawWork work;
    for (auto _ : state) {
        state.PauseTiming();
        program.deliverNext();
        state.ResumeTiming();
        ofMainLoop::runPass();
        glFinish();
    }
    work.report(state);
}

// Where each mode shows the camera picture: a row of points across it.
struct PictureRow {
    const char* mode;
    float y, fromX, toX;
};

const PictureRow pictureRows[] = {
    {"flow", 0.5f * H, 0.1f * W, 0.9f * W},
    {"space", 0.5f * H, 0.1f * W, 0.9f * W},
    {"mirror", 0.5f * H, 0.5f * W - 0.3f * H, 0.5f * W + 0.3f * H},
    {"options", 0.75f * H, 0.05f * W, 0.45f * W},
};

// Reads the row right before each swap: how much redder than blue each point is.
class RowWatcher {
  public:
    static constexpr int points = 16;
    using Reading = std::array<int, points>;

    explicit RowWatcher(const PictureRow& row) : row(row) {
        ofMainLoop::setBeforeSwap([this] { look(); });
    }
    ~RowWatcher() { ofMainLoop::setBeforeSwap(nullptr); }

    const Reading& last() const { return reading; }

    // Most points have moved far toward red (or blue) since `before`. Relative, because the tiles of
    // "space" tint the picture with colours of their own.
    bool turned(const Reading& before, bool towardRed) const {
        int moved = 0;
        for (int i = 0; i < points; ++i) {
            const int change = reading[i] - before[i];
            moved += (towardRed ? change : -change) > 60 ? 1 : 0;
        }
        return 2 * moved > points;
    }

  private:
    void look() {
        unsigned char rgba[4];
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int i = 0; i < points; ++i) {
            const int x = int(row.fromX + (row.toX - row.fromX) * (i + 0.5f) / points);
            glReadPixels(x, H - 1 - int(row.y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            reading[i] = int(rgba[0]) - int(rgba[2]);
        }
    }

    PictureRow row;
    Reading reading{};
};

// From the camera thread's hand-over to the swap that shows the frame: frames alternately red and
// blue, loop passes until the picture has turned. "passes" is how many it took.
void cameraToScreen(benchmark::State& state, const PictureRow& row) {
    Quiet quiet;
    Program& program = Program::get();
    program.enter(row.mode);
    const cv::Mat red(240, 320, CV_8UC3, cv::Scalar(230, 30, 30));
    const cv::Mat blue(240, 320, CV_8UC3, cv::Scalar(30, 30, 230));
    RowWatcher watcher(row);
    program.deliver(blue);
    ofMainLoop::runPass();
    const int givingUp = 5;
    long passes = 0;
    bool wantRed = true;
    for (auto _ : state) {
        const RowWatcher::Reading before = watcher.last();
        program.deliver(wantRed ? red : blue);
        int n = 0;
        do {
            ofMainLoop::runPass();
            ++n;
        } while (!watcher.turned(before, wantRed) && n < givingUp);
        passes += n;
        wantRed = !wantRed;
    }
    state.counters["passes"] = benchmark::Counter(double(passes), benchmark::Counter::kAvgIterations);
}

const char* const registeredModes[] = {"splash", "options", "flow", "cr", "space", "soundWheel", "mirror"};

bool registerAll() {
    for (const char* name : registeredModes) {
        benchmark::RegisterBenchmark((std::string("modeUpdate/") + name).c_str(), modeUpdate, name)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* name : registeredModes) {
        benchmark::RegisterBenchmark((std::string("modeDraw/") + name).c_str(), modeDraw, name)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* name : registeredModes) {
        benchmark::RegisterBenchmark((std::string("modeFrame/") + name).c_str(), modeFrame, name)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const PictureRow& row : pictureRows) {
        benchmark::RegisterBenchmark((std::string("cameraToScreen/") + row.mode).c_str(), cameraToScreen, row)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}

const bool registered = registerAll();

} // namespace
