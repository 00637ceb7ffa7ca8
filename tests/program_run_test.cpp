// The real program started as a person would: on an X server without a window manager, without any
// display, signalled while it starts, and beside a sound server that has no speaker. Each test starts
// processes and servers of its own, so it runs in a process of its own.
#include "PrivateSoundServer.h"
#include "ProgramCopy.h"
#include "ProgramProcess.h"
#include "SanitizerBuild.h"
#include "ThreadLoad.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const ofColor kBackground(195, 229, 239);
const ofColor kBlack(0, 0, 0);
const char* const kTitle = "Quillmere";
const std::string kMenuPress = "Mouse Pressed in Splash State!\n";

// No sound device and no sound server, whatever the machine has, so the program never waits for one.
ProgramProcess::Environment quietSound() {
    return {{"SDL_AUDIODRIVER", "dummy"},
            {"ALSOFT_DRIVERS", "null"},
            {"PULSE_SERVER", "unix:" + (fs::temp_directory_path() / "quillmere-no-sound-server").string()}};
}

ProgramProcess::Environment with(ProgramProcess::Environment base, const ProgramProcess::Environment& more) {
    for (const auto& [name, value] : more)
        base[name] = value;
    return base;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Sends the signal and waits for the program to end: the time from the signal sent to the end seen,
// polled every few milliseconds; a minute when it never ends.
std::chrono::milliseconds timeToEndAfter(int signal, ProgramProcess& program) {
    const auto sent = std::chrono::steady_clock::now();
    program.signal(signal);
    while (program.running() && std::chrono::steady_clock::now() - sent < std::chrono::minutes(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
}

// For a program whose end is timed: Mesa's shader cache keeps a thread of its own at the lowest
// priority, and the process has not ended until that thread has; on a machine busy with other work
// it may wait a second for the processor. The thread is the driver's, not a wait of the program's.
// Under AddressSanitizer the leak check at exit scans every live block, the portraits' pixels among
// them, for most of a second on a busy machine: the sanitizer's work, checked in the untimed runs.
ProgramProcess::Environment endTimed() {
    ProgramProcess::Environment environment = {{"MESA_SHADER_CACHE_DISABLE", "true"}};
    if (QUILLMERE_ADDRESS_SANITIZER) {
        const char* options = std::getenv("LSAN_OPTIONS");
        environment["LSAN_OPTIONS"] = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
    }
    return environment;
}

// The bound on an end's time as stated for the program, and five times that in an AddressSanitizer
// build, whose every allocation and free costs several times as much: the stated bound is held by the
// plain builds, which the test command runs too.
std::chrono::milliseconds endBound(std::chrono::milliseconds stated) {
    return QUILLMERE_ADDRESS_SANITIZER ? 5 * stated : stated;
}

// A busy machine only ever adds to the time the program takes to end (the kernel needs the processor
// to end each of its threads), so a bound on that time is held against the quickest of up to three
// runs: a wait of the program's own that is too long shows in every one. `run` starts the program,
// signals it and returns timeToEndAfter's time, checking what else it must.
void expectAnEndWithin(std::chrono::milliseconds bound,
                       const std::function<std::chrono::milliseconds()>& run) {
    std::string times;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::chrono::milliseconds took = run();
        if (::testing::Test::HasFatalFailure() || took < bound)
            return;
        times += (times.empty() ? "" : ", ") + std::to_string(took.count()) + " ms";
    }
    ADD_FAILURE() << "ended " << times << " after the signal, never within " << bound.count() << " ms";
}

// Ended of itself with status 0, "stopping" the last line it printed.
void expectEndedAsUsual(const std::optional<int>& status, const ProgramProcess& program) {
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.output() << program.errors();
    EXPECT_EQ(ProgramProcess::lastOwnLine(program.output()), "stopping");
}

template <class Value>
bool waitUntil(const std::function<Value()>& look, const std::function<bool(const Value&)>& good, Value& last,
               std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        last = look();
        if (good(last))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The menu's buttons as it lays them out for a window of w x h.
struct MenuLayout {
    int w, h, margin, buttonWidth, buttonHeight;
    MenuLayout(int w, int h) : w(w), h(h), margin(w / 100), buttonWidth(w / 2 - 2 * (w / 100)) {
        buttonHeight = h / 4 - 2 * margin;
    }
    int flowCentreX() const { return margin + buttonWidth / 2; }
    int flowCentreY() const { return h / 2 - margin + buttonHeight / 2; }
    // Spots that only the background covers: right of the sound wheel button, the top right and the
    // bottom right corners.
    std::vector<std::pair<int, int>> emptySpots() const {
        return {{3 * w / 4, h / 4 - margin + buttonHeight / 2}, {w - 1, 0}, {w - 1, h - 1}};
    }
    // The whole screen shows the menu laid out for this size: the flow picture inside its button (away
    // from its label and from the mouse arrow a click leaves at its centre), the background where no
    // button is, up to the screen's far corner.
    bool shownOn(const VirtualDisplay::Screenshot& shot) const {
        if (shot.empty())
            return false;
        const ofColor flow = shot.at(margin + buttonWidth / 4, flowCentreY() + buttonHeight / 4);
        if (flow == kBackground || flow == kBlack)
            return false;
        for (const auto& [x, y] : emptySpots())
            if (shot.at(x, y) != kBackground)
                return false;
        return true;
    }
};

class ProgramOnBareXServer : public ::testing::TestWithParam<std::pair<int, int>> {
  protected:
    void SetUp() override {
        display = std::make_unique<VirtualDisplay>(GetParam().first, GetParam().second);
        if (display->name().empty())
            GTEST_SKIP() << "no Xvfb here (scripts/install-deps installs it)";
        ASSERT_TRUE(
            program.start(with(quietSound(), {{"DISPLAY", display->name()}, {"SDL_VIDEODRIVER", {}}})));
    }
    void TearDown() override {
        if (!program.running())
            return;
        program.signal(SIGTERM);
        const std::optional<int> status = program.waitForEnd();
        ASSERT_TRUE(status.has_value()) << "still running after a termination signal";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.errors();
        EXPECT_EQ(ProgramProcess::lastOwnLine(program.output()), "stopping");
    }

    VirtualDisplay::Screenshot
    waitForScreen(const std::function<bool(const VirtualDisplay::Screenshot&)>& good,
                  const std::string& what) {
        VirtualDisplay::Screenshot shot;
        EXPECT_TRUE(
            waitUntil<VirtualDisplay::Screenshot>([this] { return display->screenshot(); }, good, shot))
            << "the screen never showed " << what << "\n"
            << program.output() << program.errors();
        return shot;
    }

    void expectWindowAt(const VirtualDisplay::Geometry& expected, const std::string& what) {
        std::optional<VirtualDisplay::Geometry> seen;
        const bool there = waitUntil<std::optional<VirtualDisplay::Geometry>>(
            [this] { return display->windowGeometry(kTitle); },
            [&expected](const std::optional<VirtualDisplay::Geometry>& g) { return g && *g == expected; },
            seen);
        EXPECT_TRUE(there) << what << ": the X server has the window "
                           << (seen ? std::to_string(seen->width) + " x " + std::to_string(seen->height) +
                                          " at " + std::to_string(seen->x) + ", " + std::to_string(seen->y)
                                    : std::string("nowhere"))
                           << ", not " << expected.width << " x " << expected.height << " at " << expected.x
                           << ", " << expected.y;
    }

    // A click on the menu's "Flow" button; the menu takes it, and the screen then shows a mode that
    // stays still without a camera.
    VirtualDisplay::Screenshot clickFlow(const MenuLayout& menu) {
        const int pressesBefore = occurrences(program.output(), kMenuPress);
        EXPECT_TRUE(display->click(menu.flowCentreX(), menu.flowCentreY()));
        EXPECT_TRUE(program.waitForOutput([&](const std::string& printed) {
            return occurrences(printed, kMenuPress) > pressesBefore;
        })) << "the menu never saw the click";
        VirtualDisplay::Screenshot previous;
        return waitForScreen(
            [&](const VirtualDisplay::Screenshot& shot) {
                const bool settled = !menu.shownOn(shot) && shot == previous;
                previous = shot;
                return settled;
            },
            "a still mode after the click");
    }

    std::unique_ptr<VirtualDisplay> display;
    ProgramProcess program;
};

// Without a window manager nobody acts on SDL's full-screen wish; the window must cover the display
// all the same, and the size the program lays out for, draws at and reads clicks in must be the
// window's real one.
TEST_P(ProgramOnBareXServer, CoversTheScreenAndAClickOnFlowOpensFlow) {
    const int w = display->width(), h = display->height();
    const MenuLayout menu(w, h);
    expectWindowAt({0, 0, w, h}, "at start-up");
    waitForScreen([&menu](const VirtualDisplay::Screenshot& shot) { return menu.shownOn(shot); },
                  "the menu laid out for the whole screen");

    const VirtualDisplay::Screenshot clicked = clickFlow(menu);
    // The same mode through its key: back to the menu with 's', then '4' opens "flow".
    ASSERT_TRUE(display->key("s"));
    waitForScreen([&menu](const VirtualDisplay::Screenshot& shot) { return menu.shownOn(shot); },
                  "the menu again after 's'");
    ASSERT_TRUE(display->key("4"));
    waitForScreen([&clicked](const VirtualDisplay::Screenshot& shot) { return shot == clicked; },
                  "after '4' the same frame the click on Flow brought");
}

// 'f' (in the mirror mode, which passes keys to the full-screen switch) makes it the 1280 x 720
// window centred on the screen, and a second 'f' covers the screen again, with the click on Flow
// landing on Flow as before.
TEST_P(ProgramOnBareXServer, FullScreenOffAndOnAgainRestoresTheAgreement) {
    const int w = display->width(), h = display->height();
    const MenuLayout menu(w, h);
    waitForScreen([&menu](const VirtualDisplay::Screenshot& shot) { return menu.shownOn(shot); },
                  "the menu laid out for the whole screen");
    const VirtualDisplay::Screenshot flow = clickFlow(menu);

    ASSERT_TRUE(display->key("2"));
    ASSERT_TRUE(display->key("f"));
    expectWindowAt({(w - 1280) / 2, (h - 720) / 2, 1280, 720}, "after 'f'");
    ASSERT_TRUE(display->key("f"));
    expectWindowAt({0, 0, w, h}, "after 'f' twice");

    ASSERT_TRUE(display->key("s"));
    waitForScreen([&menu](const VirtualDisplay::Screenshot& shot) { return menu.shownOn(shot); },
                  "the menu over the whole screen again");
    EXPECT_TRUE(clickFlow(menu) == flow) << "the click on Flow did not bring the flow mode's frame";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramOnBareXServer,
                         ::testing::Values(std::make_pair(1920, 1080), std::make_pair(1366, 768)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// A display number no X server has.
std::string unusedDisplay() {
    for (int number = 1999;; --number) {
        const std::string n = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + n) && !fs::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
}

// In a sanitizer build the leak checker lists the suppressions it used on standard error; the
// program's own lines are what these tests read there.
std::optional<std::string> leakCheckWithoutItsTable() {
    const char* options = std::getenv("LSAN_OPTIONS");
    if (options == nullptr)
        return std::nullopt;
    return std::string(options) + ":print_suppressions=0";
}

// The offscreen and dummy drivers are for tests; asked for nothing, the program does not fall back on
// them, and without a display it says why on one line and ends with status 1.
TEST(ProgramWithoutDisplay, EndsWithOneFatalLineAndStatusOne) {
    for (const char* card : {"/dev/dri/card0", "/dev/dri/card1"})
        if (fs::exists(card))
            GTEST_SKIP() << card << " is a display the console driver could open";
    // An empty runtime folder: no Wayland compositor is found either.
    char runtime[] = "/tmp/quillmere-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    struct Case {
        const char* title;
        std::optional<std::string> display;
        std::string reason;
        // Set but empty, SDL would try every driver it has, the unseen ones too.
        std::optional<std::string> videoDriver = std::nullopt;
    };
    const std::string nowhere = unusedDisplay();
    for (const Case& c :
         {Case{"DISPLAY unset", std::nullopt, "(DISPLAY is not set)"},
          Case{"DISPLAY empty", std::string(), "(DISPLAY is empty)"},
          Case{"DISPLAY naming no server", nowhere, "(DISPLAY is " + nowhere + ")"},
          Case{"SDL_VIDEODRIVER empty", std::nullopt, "(DISPLAY is not set)", std::string()}}) {
        SCOPED_TRACE(c.title);
        ProgramProcess program;
        ASSERT_TRUE(program.start(with(quietSound(), {{"DISPLAY", c.display},
                                                      {"SDL_VIDEODRIVER", c.videoDriver},
                                                      {"WAYLAND_DISPLAY", std::nullopt},
                                                      {"XDG_RUNTIME_DIR", std::string(runtime)},
                                                      {"LSAN_OPTIONS", leakCheckWithoutItsTable()}})));
        const std::optional<int> status = program.waitForEnd();
        ASSERT_TRUE(status.has_value()) << "still running:\n" << program.output() << program.errors();
        ASSERT_TRUE(WIFEXITED(*status)) << program.errors();
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        const std::string errors = program.errors();
        EXPECT_EQ(occurrences(errors, "\n"), 1) << errors;
        EXPECT_EQ(errors.rfind("[ fatal ] ofAppRunner: no display, the video system did not start with ", 0),
                  0u)
            << errors;
        EXPECT_NE(errors.find(c.reason + "\n"), std::string::npos) << errors;
    }
    fs::remove_all(runtime);
}

// A termination signal at any moment of start-up ends the program as one at any later moment does:
// logged, "stopping" last, status 0.
TEST(ProgramSignalledWhileStarting, EndsWithStoppingLastAndStatusZero) {
    struct Moment {
        const char* title;
        const char* sign; // the output that shows the program has got there
    };
    for (const Moment& moment :
         {Moment{"as it opens its window", "[notice ] ofAppRunner: DISPLAY is "},
          Moment{"while testApp::setup loads its fonts", "ofTrueTypeFont: loadFont(): \"Futura.ttc\""}}) {
        SCOPED_TRACE(moment.title);
        ProgramProcess program;
        // The offscreen driver reads no DISPLAY; the program only reports it.
        ASSERT_TRUE(program.start(with(quietSound(), {{"SDL_VIDEODRIVER", "offscreen"}, {"DISPLAY", ":0"}})));
        ASSERT_TRUE(program.waitForOutput(moment.sign)) << program.output() << program.errors();
        program.signal(SIGTERM);
        const std::optional<int> status = program.waitForEnd();
        ASSERT_TRUE(status.has_value()) << "still running after the signal";
        const std::string printed = program.output();
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by the signal itself\n" << printed << program.errors();
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_EQ(occurrences(printed, "[verbose] ofAppRunner: sighandler caught: 15\n"), 1) << printed;
        EXPECT_EQ(ProgramProcess::lastOwnLine(printed), "stopping") << printed;
    }
}

// A players file of `count` players, each with the shipped portrait of Ada, so each costs start-up a
// picture's decoding: a few thousand make it last several seconds.
std::string playersWithPortraits(int count) {
    std::string text = "{\"Users\": [";
    for (int i = 0; i < count; ++i)
        text += std::string(i == 0 ? "" : ",") + R"({"name": "Ada", "shape": "heart", "color": "green"})";
    return text + "]}";
}

// Start-up's long steps (each player, each picture, each device) look for a signal before they begin:
// one midway through a long players file ends the program within a second, as at any other moment.
TEST(ProgramSignalledWhileStarting, MidwayThroughALongPlayersFileEndsWithinASecond) {
    ProgramCopy copy;
    ASSERT_TRUE(copy.made());
    copy.writeData("Users.json", playersWithPortraits(2000));
    expectAnEndWithin(endBound(std::chrono::milliseconds(1000)), [&] {
        ProgramProcess program;
        program.setProgram(copy.program());
        EXPECT_TRUE(program.start(with(with(quietSound(), {{"SDL_VIDEODRIVER", "offscreen"}}), endTimed())));
        const std::string loaded = "portrait for Ada loaded successfully\n";
        EXPECT_TRUE(program.waitForOutput([&](const std::string& printed) {
            return occurrences(printed, loaded) >= 200;
        })) << program.output().substr(0, 2000)
            << program.errors();
        const std::chrono::milliseconds took = timeToEndAfter(SIGTERM, program);
        expectEndedAsUsual(program.waitForEnd(), program);
        const std::string printed = program.output();
        EXPECT_LT(occurrences(printed, loaded), 1000) << "start-up went on reading portraits";
        EXPECT_EQ(occurrences(printed, "unable to load portrait for Ada"), 0)
            << "start-up went on reading players";
        EXPECT_EQ(occurrences(printed, "[verbose] ofAppRunner: sighandler caught: 15\n"), 1);
        return took;
    });
}

// Started with a standard stream closed (`quillmere 2>&-`, as some launchers do), the program keeps
// its number for /dev/null: otherwise the X connection takes it, and the log's lines written there
// break the connection and hang the program beyond a termination signal's reach.
TEST(ProgramWithAStandardStreamClosed, ShowsTheMenuAndEndsOnATerminationSignal) {
    for (const int closed : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
        SCOPED_TRACE("started with descriptor " + std::to_string(closed) + " closed");
        VirtualDisplay display(1280, 720);
        if (display.name().empty())
            GTEST_SKIP() << "no Xvfb here (scripts/install-deps installs it)";
        ProgramProcess program;
        ASSERT_TRUE(program.start(with(quietSound(), {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", {}}}),
                                  {closed}));
        const MenuLayout menu(display.width(), display.height());
        VirtualDisplay::Screenshot shot;
        EXPECT_TRUE(waitUntil<VirtualDisplay::Screenshot>(
            [&display] { return display.screenshot(); },
            [&menu](const VirtualDisplay::Screenshot& s) { return menu.shownOn(s); }, shot))
            << "the menu never showed\n"
            << program.output() << program.errors();
        std::error_code unreadable;
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(program.pid()) + "/fd/" + std::to_string(closed),
                                   unreadable),
                  "/dev/null");

        program.signal(SIGTERM);
        const std::optional<int> status = program.waitForEnd(std::chrono::seconds(5));
        ASSERT_TRUE(status.has_value()) << "still running 5 s after a termination signal\n"
                                        << program.output() << program.errors();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.errors();
        if (closed != STDOUT_FILENO) {
            EXPECT_EQ(ProgramProcess::lastOwnLine(program.output()), "stopping");
        }
    }
}

// Without a camera the program never loads the camera's device libraries (OpenCV's video input and
// the media libraries behind it): they would cost start-up a large share of its second.
TEST(ProgramWithoutCamera, StartsWithoutTheCamerasLibraries) {
    if (fs::exists("/dev/video0"))
        GTEST_SKIP() << "this machine has a camera";
    ProgramProcess program;
    ASSERT_TRUE(program.start(with(quietSound(), {{"SDL_VIDEODRIVER", "offscreen"}})));
    // The microphone is tried after the camera, once every mode is set up.
    ASSERT_TRUE(program.waitForErrors("[ error ] ofSoundStream: no microphone"))
        << program.output() << program.errors();
    std::ifstream mapsFile("/proc/" + std::to_string(program.pid()) + "/maps");
    const std::string maps((std::istreambuf_iterator<char>(mapsFile)), std::istreambuf_iterator<char>());
    ASSERT_NE(maps.find("libopencv_core"), std::string::npos) << "the maps of a running program are readable";
    EXPECT_EQ(maps.find("libopencv_videoio"), std::string::npos);
    EXPECT_EQ(maps.find("quillmere_capture"), std::string::npos);
    EXPECT_EQ(occurrences(program.errors(), "[ error ] ofxCvPiCam: no camera at /dev/video0\n"), 1)
        << program.errors();
    program.signal(SIGTERM);
    const std::optional<int> status = program.waitForEnd();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.output() << program.errors();
}

// A sound server with a microphone but no speaker: RtAudio would crash listing its devices. The
// program says once that there is no microphone and goes on.
TEST(ProgramBesideSoundServerWithoutSpeaker, StartsAndEndsNormally) {
    PrivateSoundServer server({"module-pipe-source source_name=microphone file={folder}/microphone"});
    if (server.address().empty())
        GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
    ProgramProcess program;
    ASSERT_TRUE(program.start(
        with(quietSound(), {{"SDL_VIDEODRIVER", "offscreen"}, {"PULSE_SERVER", server.address()}})));
    ASSERT_TRUE(program.waitForErrors("PulseAudio: the sound server has no default sink\n"))
        << program.output() << program.errors();
    program.signal(SIGTERM);
    const std::optional<int> status = program.waitForEnd();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << program.output() << program.errors();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(ProgramProcess::lastOwnLine(program.output()), "stopping");
    EXPECT_EQ(
        occurrences(program.errors(), "[ error ] ofSoundStream: no microphone, going on without it; tried "),
        1)
        << program.errors();
}

// Starts the program on the offscreen driver beside `server`.
bool startBeside(ProgramProcess& program, const PrivateSoundServer& server,
                 const ProgramProcess::Environment& more = {}) {
    return program.start(with(
        with(quietSound(), {{"SDL_VIDEODRIVER", "offscreen"}, {"PULSE_SERVER", server.address()}}), more));
}

// Starts it there and waits until its microphone records.
testing::AssertionResult startWithMicrophoneOn(ProgramProcess& program, const PrivateSoundServer& server,
                                               const ProgramProcess::Environment& more = {}) {
    if (!startBeside(program, server, more))
        return testing::AssertionFailure() << "the program did not start";
    if (!server.waitForRecordingStreams(1, 60000))
        return testing::AssertionFailure() << "its microphone never recorded\n"
                                           << program.output() << program.errors();
    return testing::AssertionSuccess();
}

// A microphone that delivers nothing (a pipe source nobody writes to) keeps the audio system's thread
// in its read for good. The exit leaves that stream behind instead of waiting for it: the program is
// gone within 200 ms of the signal.
TEST(ProgramBesideStalledMicrophone, EndsWithin200MillisecondsOfTheSignal) {
    PrivateSoundServer server({"module-null-sink sink_name=speaker",
                               "module-pipe-source source_name=microphone file={folder}/microphone "
                               "format=float32le rate=44100 channels=1"});
    if (server.address().empty())
        GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
    expectAnEndWithin(endBound(std::chrono::milliseconds(200)), [&] {
        ProgramProcess program;
        EXPECT_TRUE(startWithMicrophoneOn(program, server, endTimed()));
        // Past its first frames, whose drawing the GL driver compiles for a few hundred milliseconds
        // on a busy machine: the time measured is the end's own.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::chrono::milliseconds took = timeToEndAfter(SIGTERM, program);
        expectEndedAsUsual(program.waitForEnd(), program);
        EXPECT_EQ(occurrences(program.output(), "[verbose] ofAppRunner: sighandler caught: 15\n"), 1)
            << program.output();
        EXPECT_EQ(
            occurrences(program.output(), "[warning] ofSoundStream: the microphone did not close within "), 1)
            << program.output();
        return took;
    });
}

// The sound server is killed under the running program: the program says once that the microphone
// was lost, no thread of it spins on the dead connection, and it ends as usual.
TEST(ProgramWhoseSoundServerDies, SaysTheMicrophoneWasLostAndEndsNormally) {
    PrivateSoundServer server(
        {"module-null-sink sink_name=speaker", "module-sine sink=speaker frequency=440"});
    if (server.address().empty())
        GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
    ProgramProcess program;
    ASSERT_TRUE(startWithMicrophoneOn(program, server));
    server.crash();
    const std::string lost = "[ error ] ofSoundStream: the microphone was lost, going on without it: ";
    ASSERT_TRUE(program.waitForErrors(lost)) << program.output() << program.errors();
    // The main thread may still be starting up or drawing; the audio system's threads must rest.
    EXPECT_LT(busiestThreadLoad(program.pid(), std::chrono::seconds(1), Threads::BesidesMain), 0.5);

    program.signal(SIGTERM);
    expectEndedAsUsual(program.waitForEnd(), program);
    EXPECT_EQ(occurrences(program.errors(), lost), 1) << program.errors();
    EXPECT_EQ(occurrences(program.output(), "[warning] ofSoundStream:"), 0) << program.output();
}

// A sound server that hangs (stopped, its socket still taking connections) before the program starts:
// opening the microphone would wait for it for ever, in ALSA's default device or in PulseAudio, and
// start-up waits for it only a few seconds. A signal during that wait cuts it short: the program is
// gone within a second of the signal, having said the audio system did not answer.
TEST(ProgramBesideHungSoundServer, EndsAtASignalDuringStartUp) {
    PrivateSoundServer server({"module-null-sink sink_name=speaker"});
    if (server.address().empty())
        GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
    server.freeze();
    expectAnEndWithin(endBound(std::chrono::milliseconds(1000)), [&] {
        ProgramProcess program;
        EXPECT_TRUE(startBeside(program, server, endTimed()));
        // The last player is read just before the modes are set up; the microphone's wait, of several
        // seconds, begins a few tens of milliseconds later.
        EXPECT_TRUE(program.waitForOutput("portrait for Dev loaded successfully"))
            << program.output() << program.errors();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_TRUE(program.running()) << program.output() << program.errors();
        const std::chrono::milliseconds took = timeToEndAfter(SIGTERM, program);
        expectEndedAsUsual(program.waitForEnd(), program);
        EXPECT_EQ(occurrences(program.errors(),
                              "[ error ] ofSoundStream: no microphone, going on without it; the "
                              "audio system did not answer\n"),
                  1)
            << program.errors();
        return took;
    });
}

// The most address space the program maps (VmSize, sampled every few milliseconds) from its start
// until it has drawn its menu for a second: start-up's pictures and players, the GL driver's threads
// and frames. Not VmPeak, which counts the program's own brief probes for room. 0 when unknown.
std::size_t peakAddressSpace(ProgramProcess& program) {
    std::size_t peak = 0;
    const auto sample = [&] {
        std::ifstream status("/proc/" + std::to_string(program.pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                peak = std::max(peak, std::size_t(std::stoull(line.substr(7))) * 1024);
    };
    if (!program.waitForOutput([&](const std::string&) {
            sample();
            return program.errors().find("[ error ] ofSoundStream: no microphone") != std::string::npos;
        }))
        return 0;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
         std::chrono::steady_clock::now() < end;) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return peak;
}

// Short of memory anywhere in start-up, the program either runs without what it had no room for, and
// ends as usual on a signal, or ends at once with one fatal line and status 1. It never dies by a
// signal, never hangs. The limits are fractions of its own peak, measured here first, so they hold
// on any machine, whatever number of processors the GL driver starts threads for. Beside the
// shipped data, a data folder with far more players than the memory holds: their reading stops with
// one line, and the program runs on the players read.
TEST(ProgramShortOfMemory, RunsWithoutWhatItHasNoRoomForOrEndsWithOneFatalLine) {
    if (QUILLMERE_ADDRESS_SANITIZER)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not run under an address-space limit";
    std::size_t peak = 0;
    {
        ProgramProcess normal;
        ASSERT_TRUE(normal.start(with(quietSound(), {{"SDL_VIDEODRIVER", "offscreen"}})));
        peak = peakAddressSpace(normal);
        ASSERT_GT(peak, 0u) << normal.output() << normal.errors();
        normal.signal(SIGTERM);
        expectEndedAsUsual(normal.waitForEnd(), normal);
    }
    ProgramCopy manyPlayers;
    ASSERT_TRUE(manyPlayers.made());
    manyPlayers.writeData("Users.json", playersWithPortraits(5000));
    struct Row {
        double fractionOfPeak;
        bool manyPlayers;
    };
    // Finer steps near the peak, where what start-up can go without is given up.
    for (const Row& row : {Row{0.5, false}, Row{0.7, false}, Row{0.9, false}, Row{0.95, false},
                           Row{1.0, false}, Row{1.05, false}, Row{1.1, false}, Row{1.2, false},
                           Row{1.5, false}, Row{1.5, true}, Row{2.0, true}}) {
        const std::size_t limit = std::size_t(double(peak) * row.fractionOfPeak);
        SCOPED_TRACE(std::to_string(row.fractionOfPeak) + " of the peak of " + std::to_string(peak >> 20) +
                     " MiB" + (row.manyPlayers ? ", with 5000 players" : ""));
        ProgramProcess program;
        if (row.manyPlayers)
            program.setProgram(manyPlayers.program());
        program.setAddressSpaceLimit(limit);
        ASSERT_TRUE(program.start(with(quietSound(), {{"SDL_VIDEODRIVER", "offscreen"}})));
        // Start-up's last line, or the program's end.
        program.waitForErrors("[ error ] ofSoundStream: no microphone");
        if (!program.running()) {
            const std::optional<int> status = program.waitForEnd();
            ASSERT_TRUE(status.has_value());
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                            << program.output().substr(0, 2000) << program.errors();
            EXPECT_EQ(WEXITSTATUS(*status), 1) << program.errors();
            const std::string errors = program.errors();
            EXPECT_EQ(occurrences(errors, "[ fatal ] "), 1) << errors;
            EXPECT_EQ(errors.substr(errors.rfind("[ fatal ] ")).find('\n'),
                      errors.size() - errors.rfind("[ fatal ] ") - 1)
                << "the fatal line is the last\n"
                << errors;
            continue;
        }
        // A second of frames within the limit.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        program.signal(SIGTERM);
        const std::optional<int> status = program.waitForEnd(std::chrono::seconds(10));
        ASSERT_TRUE(status.has_value()) << "still running 10 s after a termination signal\n"
                                        << program.output().substr(0, 2000) << program.errors();
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                        << program.errors();
        EXPECT_EQ(WEXITSTATUS(*status), 0) << program.errors();
        EXPECT_EQ(ProgramProcess::lastOwnLine(program.output()), "stopping");
        if (row.manyPlayers) {
            EXPECT_EQ(occurrences(program.errors(), ": it and the entries after it are not read\n"), 1)
                << program.errors();
        }
    }
}

} // namespace
