// The real program as a person starts and ends it: from the start of the process to its first menu
// frame on the screen, and from Escape or a termination signal to the end of the process. A small
// library preloaded into the program (probe/FrameProbe.c) reports the first swap and presses Escape.
// Start-up is also measured with one picture of the data folder replaced by a file whose header
// claims far more than the file holds: the time and memory that one picture can add.
#include "PictureClaims.h"
#include "ProgramCopy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class ProbedProgram {
  public:
    // Starts bin/quillmere, or the program given, on SDL's offscreen driver, with no sound device and
    // no sound server.
    bool start(const std::string& program = besideThisProgram("quillmere")) {
        int report[2], commands[2];
        if (pipe(report) != 0 || pipe(commands) != 0)
            return false;
        started_ = Clock::now();
        child_ = fork();
        if (child_ == 0) {
            close(report[0]);
            close(commands[1]);
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("PULSE_SERVER", "unix:/nonexistent/quillmere-bench", 1);
            setenv("LD_PRELOAD", QUILLMERE_FRAME_PROBE, 1);
            setenv("QUILLMERE_PROBE_REPORT_FD", std::to_string(report[1]).c_str(), 1);
            setenv("QUILLMERE_PROBE_COMMAND_FD", std::to_string(commands[0]).c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(report[1]);
        close(commands[0]);
        report_ = report[0];
        commands_ = commands[1];
        return child_ > 0;
    }

    ~ProbedProgram() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (report_ >= 0)
            close(report_);
        if (commands_ >= 0)
            close(commands_);
    }

    // The time from the process's start to its first swap; negative if none came within two minutes.
    double secondsToFirstFrame() {
        pollfd shown{report_, POLLIN, 0};
        char frame;
        if (poll(&shown, 1, 120000) != 1 || read(report_, &frame, 1) != 1)
            return -1;
        return std::chrono::duration<double>(Clock::now() - started_).count();
    }

    void pressEscape() const {
        const char escape = 'E';
        (void)!write(commands_, &escape, 1);
    }
    void signal(int number) const { kill(child_, number); }

    // Waits for the end; whether it ended by itself with status 0.
    bool endedWell() {
        int status = 0;
        rusage usage{};
        const bool waited = wait4(child_, &status, 0, &usage) == child_;
        child_ = 0;
        peakResidentKiB_ = waited ? usage.ru_maxrss : 0;
        return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The ended process's largest resident memory.
    double peakResidentMiB() const { return peakResidentKiB_ / 1024.0; }

  private:
    pid_t child_ = 0;
    int report_ = -1;
    int commands_ = -1;
    long peakResidentKiB_ = 0;
    Clock::time_point started_;
};

// The program from its start to its first frame, then ended by a termination signal; its peak
// resident memory over the run goes in the counter "peak_MiB" (the largest of the iterations).
void measureStartUp(benchmark::State& state, const std::string& program) {
    double peak = 0;
    for (auto _ : state) {
        ProbedProgram probed;
        if (!probed.start(program)) {
            state.SkipWithError("the program did not start");
            break;
        }
        const double seconds = probed.secondsToFirstFrame();
        if (seconds < 0) {
            state.SkipWithError("no frame came");
            break;
        }
        state.SetIterationTime(seconds);
        probed.signal(SIGTERM);
        probed.endedWell();
        peak = std::max(peak, probed.peakResidentMiB());
    }
    state.counters["peak_MiB"] = peak;
}

void startUpToFirstFrame(benchmark::State& state) {
    measureStartUp(state, besideThisProgram("quillmere"));
}
BENCHMARK(startUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with one picture replaced by a few hundred bytes that claim a huge picture: a baseline
// JPEG of 25000 x 25000 pixels, or a progressive one of 12000 x 12000 (whose decoder keeps every
// coefficient of the whole picture), saved as a portrait, a shape or a menu picture; and the most a
// picture may cost, a portrait of 5280 x 5280 that is read whole, just within the memory limit.
void startUpWithAHugeClaim(benchmark::State& state, const char* name, unsigned side, bool progressive) {
    ProgramCopy copy;
    if (!copy.made()) {
        state.SkipWithError("no copy of the program");
        return;
    }
    copy.writeData(name, pictureClaims::jpegClaiming(side, side, progressive));
    measureStartUp(state, copy.program());
}
BENCHMARK_CAPTURE(startUpWithAHugeClaim, baseline25000AsPortrait, "portraits/Ada.jpg", 25000, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(startUpWithAHugeClaim, baseline25000AsShape, "Circle.png", 25000, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(startUpWithAHugeClaim, progressive12000AsMenuPicture, "flowSplash.png", 12000, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(startUpWithAHugeClaim, largestReadWhole5280AsPortrait, "portraits/Ada.jpg", 5280, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// From the key or the signal to the end of the process, once the menu is on the screen.
void exitBy(benchmark::State& state, bool escape) {
    for (auto _ : state) {
        ProbedProgram program;
        if (!program.start() || program.secondsToFirstFrame() < 0) {
            state.SkipWithError("the program did not show its menu");
            break;
        }
        const Clock::time_point asked = Clock::now();
        if (escape)
            program.pressEscape();
        else
            program.signal(SIGTERM);
        if (!program.endedWell()) {
            state.SkipWithError("the program did not end with status 0");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - asked).count());
    }
}
BENCHMARK_CAPTURE(exitBy, escape, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(exitBy, terminationSignal, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
