#include "BenchSupport.h"
#include "testApp.h"

#include "ofGL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {


// testApp::setup with the real data folder: fonts, shape pictures, the players file and its
// portraits, the camera and microphone opened (neither exists here), and the seven modes set up.
// Taking the application down again is not counted.
void startUp(benchmark::State& state) {
    Quiet quiet;
    openBenchWindow();
    for (auto _ : state) {
        auto app = std::make_unique<testApp>();
        app->setup();
        glFinish();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(startUp)->Unit(benchmark::kMillisecond);

} // namespace
