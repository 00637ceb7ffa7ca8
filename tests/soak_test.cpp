#include "CRState.h"
#include "OffscreenApp.h"
#include "SanitizerBuild.h"
#include "SharedData.h"
#include "testApp.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// RtAudio's PulseAudio device listing never frees its queries to the server; the leak sanitizer
// reads this list in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}

// The picture decoders' own locks and the software renderer's worker threads are theirs and
// invisible to ThreadSanitizer; the hand-overs from the device threads are ours.
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libgdal.so\nrace:libtbb.so\nrace:swrast_dri.so\n";
}

// Sanitizers keep freed memory in quarantine and run many times slower (ThreadSanitizer slowest),
// so under them the run is shorter and resident memory says nothing about leaks.
#if QUILLMERE_THREAD_SANITIZER
#define UNDER_SANITIZER 1
constexpr int defaultFramesPerMode = 200;
#elif QUILLMERE_ADDRESS_SANITIZER
#define UNDER_SANITIZER 1
constexpr int defaultFramesPerMode = 1000;
#else
#define UNDER_SANITIZER 0
constexpr int defaultFramesPerMode = 10000;
#endif

namespace {

constexpr int W = 160;
constexpr int H = 120;
[[maybe_unused]] constexpr long MiB = 1024 * 1024; // the bound holds only without sanitizers

// Frames each mode runs in the soak; QUILLMERE_SOAK_FRAMES changes it (a short run for slow builds).
int framesPerMode() {
    if (const char* text = std::getenv("QUILLMERE_SOAK_FRAMES")) {
        const int frames = std::atoi(text);
        if (frames > 0) {
            return frames;
        }
    }
    return defaultFramesPerMode;
}

// Resident memory once the allocator has handed its free pages back, so a high-water mark left by
// freed blocks does not count as growth.
long residentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, residentPages = 0;
    statm >> pages >> residentPages;
    return residentPages * sysconf(_SC_PAGESIZE);
}

// Standard output goes nowhere while the program runs: "space" prints a line on every update, and
// keeping them would grow memory by itself.
class DiscardedOutput {
  public:
    DiscardedOutput() : old(std::cout.rdbuf(&nowhere)) {}
    ~DiscardedOutput() { std::cout.rdbuf(old); }

  private:
    struct Nowhere : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } nowhere;
    std::streambuf* old;
};

// Plays a device's own thread: delivers item 0, 1, 2, ... at a fixed rate of the test clock, all
// that are due each time the main thread moves the clock on, as a camera or a microphone would.
class DeviceThread {
  public:
    // `perSecond` items per `per` seconds of the test clock.
    DeviceThread(uint64_t perSecond, uint64_t per, std::function<void(uint64_t)> deliver)
        : perSecond(perSecond), per(per), deliver(std::move(deliver)), thread([this] { run(); }) {}

    ~DeviceThread() {
        {
            std::lock_guard<std::mutex> lock(guard);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    void advanceTo(uint64_t millis) {
        {
            std::lock_guard<std::mutex> lock(guard);
            clockMillis = millis;
        }
        changed.notify_all();
    }

    void pause() {
        std::lock_guard<std::mutex> lock(guard);
        paused = true;
    }

    void resume() {
        {
            std::lock_guard<std::mutex> lock(guard);
            paused = false;
        }
        changed.notify_all();
    }

    // Waits until every item due by the clock has been delivered (the device may lag the loop).
    void waitUntilCaughtUp() {
        std::unique_lock<std::mutex> lock(guard);
        changed.wait(lock, [this] { return paused || deliveredCount == dueBy(clockMillis); });
    }

    uint64_t delivered() const {
        std::lock_guard<std::mutex> lock(guard);
        return deliveredCount;
    }

  private:
    uint64_t dueBy(uint64_t millis) const { return millis * perSecond / (1000 * per); }

    void run() {
        std::unique_lock<std::mutex> lock(guard);
        for (;;) {
            changed.wait(lock,
                         [this] { return stopping || (!paused && deliveredCount < dueBy(clockMillis)); });
            if (stopping) {
                return;
            }
            const uint64_t from = deliveredCount;
            const uint64_t to = dueBy(clockMillis);
            lock.unlock();
            for (uint64_t item = from; item < to; ++item) {
                deliver(item);
            }
            lock.lock();
            deliveredCount = to;
            changed.notify_all();
        }
    }

    const uint64_t perSecond;
    const uint64_t per;
    std::function<void(uint64_t)> deliver;
    mutable std::mutex guard;
    std::condition_variable changed;
    uint64_t clockMillis = 0;
    uint64_t deliveredCount = 0;
    bool paused = false;
    bool stopping = false;
    std::thread thread;
};

// Camera frames: a soft texture sliding sideways, so the flow modes always have motion to follow.
// Each delivered frame carries its number in its first bytes.
class CameraFrames {
  public:
    static constexpr int count = 8;

    CameraFrames() {
        cv::Mat wide(240, 320 + 4 * count, CV_8UC3);
        cv::RNG(11).fill(wide, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(wide, wide, cv::Size(0, 0), 10.0);
        cv::normalize(wide, wide, 0, 255, cv::NORM_MINMAX);
        for (int i = 0; i < count; ++i) {
            frames[i] = wide(cv::Rect(4 * i, 0, 320, 240)).clone();
        }
    }

    // The capture thread's side: the buffer published last comes back for the next frame.
    void publish(FrameHandOver& handOver, uint64_t number) {
        frames[number % count].copyTo(pending);
        std::memcpy(pending.data, &number, sizeof number);
        handOver.publish(pending);
    }

    static uint64_t numberOf(const cv::Mat& frame) {
        uint64_t number = 0;
        std::memcpy(&number, frame.data, sizeof number);
        return number;
    }

  private:
    cv::Mat frames[count];
    cv::Mat pending;
};

// Microphone blocks: quiet room noise, with a clap every 40 blocks (about 0.46 s, longer than the
// detector's dead time).
class MicrophoneBlocks {
  public:
    static constexpr int blocksBetweenClaps = 40;
    static constexpr uint64_t millisBetweenClaps =
        1000 * blocksBetweenClaps * CRState::blockSize / CRState::sampleRate + 1;

    MicrophoneBlocks() : quiet(CRState::blockSize), clap(CRState::blockSize) {
        std::mt19937 generator(5);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (float& sample : quiet) {
            sample = noise(generator);
        }
        clap = quiet;
        for (int i = 100; i < 140; ++i) {
            clap[i] = i % 2 ? 0.95f : -0.95f;
        }
    }

    // The stream's receiver path, on the microphone's thread.
    void deliver(ofSoundStream& stream, uint64_t number) {
        std::vector<float>& block = number % blocksBetweenClaps == 0 ? clap : quiet;
        stream.deliverInput(block.data(), CRState::blockSize, 1);
    }

  private:
    std::vector<float> quiet;
    std::vector<float> clap;
};

// One input on the way through the modes, and the mode it leads to.
struct Step {
    enum Kind { Key, Click } kind;
    int key;
    float x, y; // a click's place, as fractions of the window
    const char* mode;
};

Step key(int k, const char* mode) {
    return {Step::Key, k, 0, 0, mode};
}
Step click(float x, float y, const char* mode) {
    return {Step::Click, 0, x, y, mode};
}

// A round through every registered mode by the keys and clicks a person would use: the menu's
// digits and buttons, 's' and a click to go back, 'p' for the names and 'd' for the debug overlay
// (so every second round draws it).
const std::vector<Step> route = {
    key('3', "space"),           key('p', "space"),  key('4', "flow"),
    click(0.5f, 0.5f, "splash"), key('2', "mirror"), key('p', "mirror"),
    key('1', "soundWheel"),      key('s', "splash"), click(0.125f, 0.0625f, "options"),
    key('d', "options"),         key('s', "splash"), click(0.75f, 0.625f, "cr"),
    click(0.5f, 0.5f, "splash"),
};

bool takesCameraFrames(const std::string& mode) {
    return mode == "flow" || mode == "space" || mode == "mirror" || mode == "options";
}

class Soak : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // No sound server: the microphone stays closed and this test's blocks are the only ones.
        setenv("PULSE_SERVER",
               ("unix:" + (std::filesystem::temp_directory_path() / "quillmere-no-sound-server").string())
                   .c_str(),
               1);
        OffscreenApp::open(W, H);
    }

    void SetUp() override {
        OffscreenApp::setClock(0);
        testing::internal::CaptureStderr();
        app = new testApp;
        OffscreenApp::start(app);
        testing::internal::GetCapturedStderr();

        // Only this test's devices deliver, even where a camera is plugged in.
        shared().cam.close();
        app->modeMachine.changeState("cr");
        cr = std::dynamic_pointer_cast<CRState>(app->modeMachine.getCurrentState());
        ASSERT_TRUE(cr);
        cr->soundStream.close();
        app->modeMachine.changeState("splash");

        FrameHandOver& handOver = shared().cam.handOver();
        camera = std::make_unique<DeviceThread>(
            30, 1, [this, &handOver](uint64_t n) { cameraFrames.publish(handOver, n); });
        microphone =
            std::make_unique<DeviceThread>(CRState::sampleRate, CRState::blockSize, [this](uint64_t n) {
                microphoneBlocks.deliver(cr->soundStream, n);
            });
    }

    void TearDown() override {
        camera.reset();
        microphone.reset();
        OffscreenApp::finish();
        OffscreenApp::useRealClock();
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }

    // One pass of the loop, a 60th of a second of the test clock later.
    void pass() {
        moveClockOn();
        ASSERT_EQ(OffscreenApp::runFrames(1), 1) << "the loop ended in \"" << current() << "\"";
    }

    // A pass that starts only once both devices have delivered everything due by then.
    void passWithDevicesCaughtUp() {
        moveClockOn();
        camera->waitUntilCaughtUp();
        microphone->waitUntilCaughtUp();
        ASSERT_EQ(OffscreenApp::runFrames(1), 1) << "the loop ended in \"" << current() << "\"";
    }

    void moveClockOn() {
        ++passes;
        const uint64_t millis = passes * 1000 / 60;
        OffscreenApp::advanceClock(millis - clockMillis);
        clockMillis = millis;
        camera->advanceTo(millis);
        microphone->advanceTo(millis);
    }

    // The software renderer makes a texture's own storage when it first draws it; which portrait or
    // shape a mode shows next is up to the claps and chance.
    void drawEveryPictureOnce() {
        for (const SharedData::User& user : shared().users) {
            user.portrait.draw(0, 0, 8, 8);
        }
        for (int i = 0; i < SharedData::shapeCount; ++i) {
            shared().shapes[i].draw(0, 0, 8, 8);
            shared().shapesRev[i].draw(0, 0, 8, 8);
        }
        pass();
    }

    void run(int frames) {
        for (int i = 0; i < frames && !HasFatalFailure(); ++i) {
            pass();
        }
    }

    void give(const Step& step) {
        if (step.kind == Step::Key) {
            OffscreenApp::pushKey(step.key);
        } else {
            OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, step.x * W, step.y * H);
            OffscreenApp::pushMouse(ofMouseEventArgs::Released, step.x * W, step.y * H);
        }
    }

    // The route once, `framesInMode` frames split among the steps that end in each mode.
    void round(int framesInMode) {
        std::map<std::string, int> stepsEndingIn;
        for (const Step& step : route) {
            ++stepsEndingIn[step.mode];
        }
        for (const Step& step : route) {
            give(step);
            pass();
            ASSERT_EQ(current(), step.mode) << "after " << (step.kind == Step::Key ? "a key" : "a click");
            const int counterBefore = shared().counter.load();
            const uint64_t visitStart = clockMillis;
            run(framesInMode / stepsEndingIn[step.mode] - 2);
            passWithDevicesCaughtUp();
            if (takesCameraFrames(step.mode)) {
                // Frames keep flowing: the mode holds the newest frame the camera delivered.
                ASSERT_TRUE(shared().hasFrame());
                EXPECT_EQ(CameraFrames::numberOf(shared().frame), camera->delivered() - 1) << step.mode;
            }
            if (step.mode == std::string("cr") &&
                clockMillis - visitStart > 2 * MicrophoneBlocks::millisBetweenClaps) {
                EXPECT_GT(shared().counter.load(), counterBefore) << "no clap reached the detector";
            }
        }
    }

    testApp* app = nullptr;
    std::shared_ptr<CRState> cr;
    CameraFrames cameraFrames;
    MicrophoneBlocks microphoneBlocks;
    std::unique_ptr<DeviceThread> camera;
    std::unique_ptr<DeviceThread> microphone;
    uint64_t passes = 0;
    uint64_t clockMillis = 0;
};

// Every registered mode runs its frames, reached and left by keys and clicks, with the camera at 30
// frames and the microphone at 44,100 samples per second of the test clock. Once every mode has run,
// memory stays put.
TEST_F(Soak, EveryModeRunsItsFramesWithoutGrowingMemory) {
    DiscardedOutput quiet;
    const int rounds = 4; // even, so the debug overlay ends as it started

    // Warm-up: every picture, every mode, every overlay, both ways of the debug switch.
    drawEveryPictureOnce();
    round(2 * 60);
    round(2 * 60);
    ASSERT_FALSE(HasFailure());
    const long warm = residentBytes();

    for (int r = 0; r < rounds && !HasFatalFailure(); ++r) {
        round(framesPerMode() / rounds);
    }
    const long grown = residentBytes() - warm;

    camera->waitUntilCaughtUp();
    EXPECT_EQ(shared().cam.handOver().framesPublished(), clockMillis * 30 / 1000);
    std::cerr << passes << " frames; resident memory " << warm / 1024 << " KiB after warm-up, "
              << (warm + grown) / 1024 << " KiB at the end" << std::endl;
#if !UNDER_SANITIZER
    EXPECT_LE(grown, 1 * MiB);
#endif
}

// The main thread takes whatever frame is newest and never waits for another: with the camera
// paused the loop runs on the last frame, and once it resumes the next take has the newest again.
TEST_F(Soak, TheFrameTakeNeverWaitsForTheCamera) {
    DiscardedOutput quiet;
    for (const char* const mode : {"flow", "space", "mirror", "options"}) {
        SCOPED_TRACE(mode);
        app->modeMachine.changeState(mode);
        run(30);
        passWithDevicesCaughtUp();
        const uint64_t held = CameraFrames::numberOf(shared().frame);
        const uint64_t published = shared().cam.handOver().framesPublished();

        camera->pause();
        for (int i = 0; i < 120; ++i) {
            ASSERT_EQ(OffscreenApp::runFrames(1), 1);
        }
        run(120);
        EXPECT_EQ(shared().cam.handOver().framesPublished(), published);
        EXPECT_EQ(CameraFrames::numberOf(shared().frame), held);
        EXPECT_EQ(current(), mode);

        camera->resume();
        passWithDevicesCaughtUp();
        EXPECT_EQ(shared().cam.handOver().framesPublished(), clockMillis * 30 / 1000);
        EXPECT_EQ(CameraFrames::numberOf(shared().frame), camera->delivered() - 1);
    }
}

} // namespace
