#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// Start-up prints the players file, the portraits and the audio system's complaints; none of it
// belongs in the benchmark's table.
class Quiet {
  public:
    Quiet()
        : oldOut(std::cout.rdbuf(discarded.rdbuf())), oldErr(std::cerr.rdbuf(discarded.rdbuf())),
          savedStderr(dup(STDERR_FILENO)) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    ~Quiet() {
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
    }

  private:
    std::ostringstream discarded;
    std::streambuf* oldOut;
    std::streambuf* oldErr;
    int savedStderr;
};

void openWindow() {
    static bool open = false;
    if (open) {
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    open = true;
}

// testApp::setup with the real data folder: fonts, shape pictures, the players file and its
// portraits, the camera and microphone opened (neither exists here), and the seven modes set up.
// Taking the application down again is not counted.
void startUp(benchmark::State& state) {
    Quiet quiet;
    openWindow();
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
