#include "CRState.h"
#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "SanitizerBuild.h"
#include "SharedData.h"
#include "State.h"
#include "ofGL.h"
#include "ofUtils.h"
#include "testApp.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const modeNames[] = {"splash", "options", "flow", "cr", "space", "soundWheel", "mirror"};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::size_t entriesIn(const char* folder) {
    std::error_code ignored;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder, ignored), fs::directory_iterator()));
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card ALSA prints its configuration errors itself at every start-up,
// hundreds of lines over this suite; its library is loaded with the audio library.
void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))) {
        set(ignoreAlsaError);
    }
}

// The data folder beside the tests with every picture shrunk to a few pixels: start-up takes all
// its steps, textures included, at a fraction of the cost.
class SmallDataFolder {
  public:
    SmallDataFolder() : original(ofToDataPath("")) {
        char pattern[] = "/tmp/lifecycle-data-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(original)) {
            const fs::path target = folder / fs::relative(entry.path(), original);
            const std::string extension = entry.path().extension().string();
            if (entry.is_directory()) {
                fs::create_directories(target);
            } else if (extension == ".png") {
                cv::imwrite(target.string(), cv::Mat(12, 12, CV_8UC4, cv::Scalar(40, 80, 120, 255)));
            } else if (extension == ".jpg") {
                cv::imwrite(target.string(), cv::Mat(12, 12, CV_8UC3, cv::Scalar(40, 80, 120)));
            } else {
                fs::copy_file(entry.path(), target);
            }
        }
        ofSetDataPathRoot(folder.string());
    }

    ~SmallDataFolder() {
        ofSetDataPathRoot(original.string());
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

  private:
    fs::path original;
    fs::path folder;
};

// GL textures alive in the context: names from 1 up to the next one the context would hand out.
std::size_t liveTextures() {
    GLuint probe = 0;
    glGenTextures(1, &probe);
    glDeleteTextures(1, &probe);
    std::size_t live = 0;
    for (GLuint name = 1; name < probe; ++name) {
        live += glIsTexture(name) ? 1 : 0;
    }
    return live;
}

class Lifecycle : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // No sound server either: the microphone fails to open at once, the same on every machine.
        const fs::path nowhere = fs::temp_directory_path() / "quillmere-no-sound-server";
        setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
        quietAlsa();
        OffscreenApp::open(640, 360);
    }
};

// Every start-up takes the fonts, pictures, players, camera and microphone anew and every stop gives
// them back; one that kept a texture, a thread or a file would pile up a hundred of them.
TEST_F(Lifecycle, StartsAndStopsAHundredTimesInOneProcess) {
    const SmallDataFolder data;
    const int runs = 100;
    std::size_t texturesAfterFirst = 0;
    std::size_t threadsAfterFirst = 0;
    std::size_t filesAfterFirst = 0;
    for (int run = 1; run <= runs; ++run) {
        // Each run stops from another mode.
        const std::string mode = modeNames[run % std::size(modeNames)];
        std::string current;
        int framesRan = 0;
        std::size_t texturesWhileRunning = 0;
        int status = -1;
        std::string printed;
        {
            OutputCapture output(OutputCapture::Streams::Together);
            testApp* app = new testApp();
            OffscreenApp::start(app);
            app->modeMachine.changeState(mode);
            current = app->modeMachine.getCurrentState()->getName();
            framesRan = OffscreenApp::runFrames(2);
            texturesWhileRunning = liveTextures();
            status = OffscreenApp::finish();
            printed = output.text();
        }
        ASSERT_EQ(current, mode) << "run " << run;
        ASSERT_EQ(framesRan, 2) << "run " << run << ":\n" << printed;
        ASSERT_EQ(status, 0) << "run " << run;
        ASSERT_EQ(occurrences(printed, "stopping\n"), 1u) << "run " << run << ":\n" << printed;
        ASSERT_TRUE(endsWith(printed, "\nstopping\n")) << "run " << run << " wrote after stopping:\n"
                                                       << printed;
        if (run == 1) {
            ASSERT_GT(texturesWhileRunning, 0u) << "pictures and fonts live on the GPU while it runs";
            texturesAfterFirst = liveTextures();
            threadsAfterFirst = entriesIn("/proc/self/task");
            filesAfterFirst = entriesIn("/proc/self/fd");
        }
    }
    EXPECT_EQ(liveTextures(), texturesAfterFirst);
    // A little room for threads that libraries start lazily and keep.
    EXPECT_LE(entriesIn("/proc/self/task"), threadsAfterFirst + 4);
    EXPECT_LE(entriesIn("/proc/self/fd"), filesAfterFirst + 4);
}

// What the feeder saw when its mode was released.
struct Release {
    std::vector<std::string> playerNames;
    int loudSounds = -1;
    long blocksFed = 0;
};

// Plays the microphone's part from inside the machine: a mode that owns a thread handing samples to
// the detector of "cr", the way a sound stream's thread runs until its stream is closed. When it is
// released, the shared state must still be whole: the players' names are read from their own memory.
class SampleFeeder : public State<SharedData> {
  public:
    SampleFeeder(std::shared_ptr<CRState> cr, Release& release) : cr(std::move(cr)), release(release) {}

    ~SampleFeeder() override {
        feeding = false;
        thread.join();
        for (const SharedData::User& user : sharedState->users) {
            release.playerNames.push_back(user.name);
        }
        release.loudSounds = sharedState->counter.load();
        release.blocksFed = blocksFed.load();
    }

    const std::string getName() override { return "feeder"; }

    void setup() override {
        feeding = true;
        thread = std::thread([this] { feed(); });
    }

    long blocks() const { return blocksFed.load(); }

  private:
    // A full-scale square wave: a loud sound every time the detector's minimum gap has passed. The
    // blocks come twenty times faster than a microphone's, not as fast as the thread can go: the sound
    // wheel's draw reads the count again before each shape, so sounds arriving faster than it draws
    // shapes would keep it drawing one frame for ever.
    void feed() {
        using Clock = std::chrono::steady_clock;
        const auto blockTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(CRState::blockSize) / CRState::sampleRate / 20));
        std::vector<float> block(CRState::blockSize);
        long index = 0;
        Clock::time_point next = Clock::now();
        while (feeding.load()) {
            for (float& sample : block) {
                sample = (index++ / 50) % 2 == 0 ? 1.0f : -1.0f;
            }
            cr->soundStream.deliverInput(block.data(), CRState::blockSize, 1);
            blocksFed.fetch_add(1);
            next = std::max(next + blockTime, Clock::now());
            std::this_thread::sleep_until(next);
        }
    }

    std::shared_ptr<CRState> cr;
    Release& release;
    std::atomic<bool> feeding{false};
    std::atomic<long> blocksFed{0};
    std::thread thread;
};

// The machine releases its modes, and with them every stream whose thread writes into the shared
// state, before that state goes. Under AddressSanitizer any write or read after it shows.
TEST_F(Lifecycle, AFeederOnTheMicrophoneUpToTheEndFindsTheSharedStateWhole) {
    Release release;
    std::vector<std::string> players;
    std::string printed;
    {
        OutputCapture output(OutputCapture::Streams::Together);
        testApp* app = new testApp();
        OffscreenApp::start(app);
        StateMachine<SharedData>& machine = app->modeMachine;
        for (const SharedData::User& user : machine.getSharedData().users) {
            players.push_back(user.name);
        }
        machine.changeState("cr");
        auto cr = std::dynamic_pointer_cast<CRState>(machine.getCurrentState());
        ASSERT_TRUE(cr) << "\"cr\" is not a CRState";
        auto feeder = std::make_shared<SampleFeeder>(cr, release);
        cr.reset();
        machine.addState(feeder);

        for (const char* mode : {"cr", "soundWheel", "mirror", "cr", "splash"}) {
            machine.changeState(mode);
            OffscreenApp::runFrames(2);
        }
        // Well past one gap of samples since the sound wheel last reset the count.
        const long target = feeder->blocks() + 4 * CRState::startMinGapSamples / CRState::blockSize;
        while (feeder->blocks() < target) {
            std::this_thread::yield();
        }
        feeder.reset();
        OffscreenApp::finish();
        printed = output.text();
    }
    ASSERT_FALSE(players.empty()) << "the data folder beside the tests has players";
    EXPECT_EQ(release.playerNames, players);
    EXPECT_GT(release.blocksFed, 0);
    EXPECT_GT(release.loudSounds, 0) << "the feeder's sounds reached the shared count";
    EXPECT_TRUE(endsWith(printed, "\nstopping\n")) << printed;
}

// ThreadSanitizer runs a handler only when the thread the signal landed on next enters a call it
// intercepts; a library's worker asleep in a raw futex call never does, and a signal sent to the
// whole process can land there. So under it the signal goes to the main thread.
void sendSignal(pid_t process, int number) {
#if QUILLMERE_THREAD_SANITIZER
    syscall(SYS_tgkill, process, process, number);
#else
    kill(process, number);
#endif
}

// The real program, started as a person would, with its output in files.
class ProgramRun {
  public:
    ProgramRun() {
        char pattern[] = "/tmp/lifecycle-run-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder = pattern;
        }
    }

    ~ProgramRun() {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    bool start(const std::string& program) {
        if (folder.empty()) {
            return false;
        }
        const std::string out = (folder / "out").string(), err = (folder / "err").string();
        child = fork();
        if (child == 0) {
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) {
                _exit(126);
            }
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return child > 0;
    }

    // Start-up is over once the text font, its last step that reports, has logged: the signal
    // handlers are in place long before. The bound only catches a start-up that never ends, so it is
    // far above a slow one: several at once under ThreadSanitizer on two busy cores.
    bool waitForStartUp() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string printed = output();
            const std::size_t first = printed.find("Futura.ttc");
            if (first != std::string::npos && printed.find("Futura.ttc", first + 1) != std::string::npos) {
                return true;
            }
            if (waitpid(child, &status, WNOHANG) == child) {
                child = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The program is held stopped while the signals are sent, so they all arrive together when it
    // goes on: none can come after the first has already ended the loop, however late the handler
    // runs (ThreadSanitizer runs it only at the thread's next intercepted call).
    void signalTogether(const std::vector<int>& numbers) {
        kill(child, SIGSTOP);
        for (int number : numbers) {
            sendSignal(child, number);
        }
        kill(child, SIGCONT);
    }

    // The wait status once the program has ended; ended() tells whether it has. The bound only
    // catches a program that never ends.
    int waitForEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (child > 0 && std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) {
                child = 0;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return status;
    }

    bool ended() const { return child == 0; }

    std::string output() const { return readFile(folder / "out"); }
    std::string errors() const { return readFile(folder / "err"); }

  private:
    static std::string readFile(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    pid_t child = 0;
    int status = -1;
};

std::string programPath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        return "";
    }
    self[length] = '\0';
    return (fs::path(self).parent_path() / "quillmere").string();
}

struct SignalCase {
    const char* title;
    std::vector<int> signals; // sent back to back
};

// Interrupt, hang-up and terminate all end the program the same way; a second signal on the heels of
// the first is only logged. The runs share the time: they start together.
TEST_F(Lifecycle, TerminationSignalsEndTheProgramWithStoppingLast) {
    const std::string program = programPath();
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    const std::vector<SignalCase> cases = {
        {"terminate", {SIGTERM}},
        {"interrupt", {SIGINT}},
        {"hang-up", {SIGHUP}},
        {"terminate, then interrupt", {SIGTERM, SIGINT}},
    };
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        runs.push_back(std::make_unique<ProgramRun>());
        ASSERT_TRUE(runs.back()->start(program)) << cases[i].title;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(runs[i]->waitForStartUp()) << cases[i].title << ":\n"
                                               << runs[i]->output() << runs[i]->errors();
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        runs[i]->signalTogether(cases[i].signals);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        const int status = runs[i]->waitForEnd();
        const std::string printed = runs[i]->output();
        ASSERT_TRUE(runs[i]->ended()) << "still running after the signals:\n" << printed;
        ASSERT_TRUE(WIFEXITED(status)) << printed << runs[i]->errors();
        EXPECT_EQ(WEXITSTATUS(status), 0) << runs[i]->errors();
        for (int number : cases[i].signals) {
            EXPECT_EQ(occurrences(printed, "[verbose] ofAppRunner: sighandler caught: " +
                                               std::to_string(number) + "\n"),
                      1u)
                << printed;
        }
        EXPECT_EQ(occurrences(printed, "stopping\n"), 1u) << printed;
        EXPECT_TRUE(endsWith(printed, "\nstopping\n")) << "written after stopping:\n" << printed;
    }
}

} // namespace
