// The real program as a person starts and ends it: from the start of the process to its first menu
// frame on the screen, and from Escape or a termination signal to the end of the process. A small
// library preloaded into the program (probe/FrameProbe.c) reports the first swap and presses Escape.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string besideThisProgram(const char* name) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return name;
    self[length] = '\0';
    return (std::filesystem::path(self).parent_path() / name).string();
}

class ProbedProgram {
  public:
    // Starts bin/quillmere on SDL's offscreen driver, with no sound device and no sound server.
    bool start() {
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
            const std::string program = besideThisProgram("quillmere");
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

    // The time from the process's start to its first swap; negative if none came within a minute.
    double secondsToFirstFrame() {
        pollfd shown{report_, POLLIN, 0};
        char frame;
        if (poll(&shown, 1, 60000) != 1 || read(report_, &frame, 1) != 1)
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
        const bool waited = waitpid(child_, &status, 0) == child_;
        child_ = 0;
        return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t child_ = 0;
    int report_ = -1;
    int commands_ = -1;
    Clock::time_point started_;
};

void startUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        ProbedProgram program;
        if (!program.start()) {
            state.SkipWithError("the program did not start");
            break;
        }
        const double seconds = program.secondsToFirstFrame();
        if (seconds < 0) {
            state.SkipWithError("no frame came");
            break;
        }
        state.SetIterationTime(seconds);
        program.signal(SIGTERM);
        program.endedWell();
    }
}
BENCHMARK(startUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
