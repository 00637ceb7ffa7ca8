/*
 * Drives the main loop one pass at a time through OffscreenApp and checks what each pass does and
 * in what order: setup once on start, then mouse events, key events, update, the background clear
 * and draw, with the application served before listeners added later. RecordingApp and
 * LateListener write into a CallLog owned by the fixture, so the record outlives the runner
 * deleting the application. Further tests end the loop by Escape, a termination signal or ofExit
 * and check that exit and deletion follow at finish. Others read pixels of the rendered frame and
 * time the frame-rate estimate, the frame limiter and allocations once warmed up. ExitStatusTest
 * runs ofRunApp in death-test child processes to check the status and the last lines printed.
 */
#include "AllocationCounter.h"
#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofTerminationSignals.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The full-screen test needs kWidth to differ from the desktop's width so that the switch can be
// seen.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

using CallLog = std::vector<std::string>;

// Writes every call it receives into a log the test keeps, since the runner deletes the app.
class RecordingApp : public ofBaseApp {
  public:
    // Keeps a reference, so the log must outlive the application; the fixture's log member does.
    explicit RecordingApp(CallLog& log) : log_(log) {}
    // Its entry shows when the runner deleted the application, relative to exit and the exit
    // listeners.
    ~RecordingApp() override { log_.push_back("deleted"); }

    void setup() override { log_.push_back("setup"); }
    void update() override { log_.push_back("update"); }
    void draw() override { log_.push_back("draw"); }
    void exit() override { log_.push_back("exit"); }
    void keyPressed(int key) override { log_.push_back("keyPressed " + std::to_string(key)); }
    void keyReleased(int key) override { log_.push_back("keyReleased " + std::to_string(key)); }
    void mouseMoved(int x, int y) override { mouse("mouseMoved", x, y, -1); }
    void mouseDragged(int x, int y, int button) override { mouse("mouseDragged", x, y, button); }
    void mousePressed(int x, int y, int button) override { mouse("mousePressed", x, y, button); }
    void mouseReleased(int x, int y, int button) override { mouse("mouseReleased", x, y, button); }
    void windowResized(int w, int h) override {
        log_.push_back("windowResized " + std::to_string(w) + "x" + std::to_string(h));
    }

  private:
    // Builds e.g. "mousePressed 10,20 button 0 at 10,20"; mouseMoved passes button -1, so its line
    // has no button part. The part after "at" is ofBaseApp's mouseX and mouseY, so the tests see
    // whether the app's last position was set before the handler ran.
    void mouse(const char* what, int x, int y, int button) {
        std::string line = std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
        if (button >= 0)
            line += " button " + std::to_string(button);
        line += " at " + std::to_string(mouseX) + "," + std::to_string(mouseY);
        log_.push_back(line);
    }

    CallLog& log_;
};

// A listener after the application, as the program's mode machine is.
struct LateListener {
    CallLog* log;
    void update(ofEventArgs&) { log->push_back("late update"); }
    void draw(ofEventArgs&) { log->push_back("late draw"); }
    void keyPressed(ofKeyEventArgs& key) { log->push_back("late keyPressed " + std::to_string(key.key)); }
    void mousePressed(ofMouseEventArgs&) { log->push_back("late mousePressed"); }
    void exit(ofEventArgs&) { log->push_back("late exit"); }

    // Called after OffscreenApp::start has set up the application, so in these tests each entry of
    // this listener comes right after the application's matching one.
    void listen() {
        ofAddListener(ofEvents().update, this, &LateListener::update);
        ofAddListener(ofEvents().draw, this, &LateListener::draw);
        ofAddListener(ofEvents().keyPressed, this, &LateListener::keyPressed);
        ofAddListener(ofEvents().mousePressed, this, &LateListener::mousePressed);
        ofAddListener(ofEvents().exit, this, &LateListener::exit);
    }
};

class MainLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { OffscreenApp::open(kWidth, kHeight); }
    // finish ends the app a test left running; the clock and log level are reset for the tests
    // that changed them.
    void TearDown() override {
        OffscreenApp::finish();
        OffscreenApp::useRealClock();
        ofSetLogLevel(OF_LOG_NOTICE);
    }

    // start runs setup, which RecordingApp records; clearing the log leaves only what the passes
    // do.
    void startRecording() {
        OffscreenApp::start(new RecordingApp(log));
        log.clear();
    }

    // Declared before late, which is built holding its address.
    CallLog log;
    LateListener late{&log};
};

TEST_F(MainLoopTest, SetupRunsOnceWhenStartedThenEachPassUpdatesAndDraws) {
    OffscreenApp::start(new RecordingApp(log));
    EXPECT_EQ(log, (CallLog{"setup"}));
    // runFrames returns how many passes ran; every requested one runs while nothing ends the loop.
    EXPECT_EQ(OffscreenApp::runFrames(2), 2);
    EXPECT_EQ(log, (CallLog{"setup", "update", "draw", "update", "draw"}));
    EXPECT_EQ(ofGetFrameNum(), 2u);
}

TEST_F(MainLoopTest, MouseEventsThenKeyEventsThenUpdateThenDrawWithTheAppBeforeLaterListeners) {
    startRecording();
    late.listen();
    // The 'k' (107) from pushKey arrives as a press and a release and is queued before the mouse
    // press, yet the mouse event comes first: a pass takes mouse events before key events whatever
    // order they were queued in. The late listener never registered for releases, so keyReleased
    // has no late entry.
    OffscreenApp::pushKey('k');
    OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, 10, 20, 0);
    OffscreenApp::runFrames(1);

    EXPECT_EQ(log, (CallLog{"mousePressed 10,20 button 0 at 10,20", "late mousePressed", "keyPressed 107",
                            "late keyPressed 107", "keyReleased 107", "update", "late update", "draw",
                            "late draw"}));
}

TEST_F(MainLoopTest, MouseEventsReachTheAppWithPositionButtonAndTheAppsLastPosition) {
    struct Case {
        ofMouseEventArgs::Type type;
        float x, y;
        int button;
        std::string expected;
    };
    // Each expected "at" equals the event's own position, so mouseX and mouseY are updated before
    // the handler runs. Moved cases still give button 0, but mouseMoved records none.
    const Case cases[] = {
        {ofMouseEventArgs::Moved, 5, 6, 0, "mouseMoved 5,6 at 5,6"},
        {ofMouseEventArgs::Pressed, 30, 40, 0, "mousePressed 30,40 button 0 at 30,40"},
        {ofMouseEventArgs::Pressed, 31, 41, 1, "mousePressed 31,41 button 1 at 31,41"},
        {ofMouseEventArgs::Pressed, 32, 42, 2, "mousePressed 32,42 button 2 at 32,42"},
        {ofMouseEventArgs::Dragged, 50, 12, 0, "mouseDragged 50,12 button 0 at 50,12"},
        {ofMouseEventArgs::Dragged, 51, 13, 2, "mouseDragged 51,13 button 2 at 51,13"},
        {ofMouseEventArgs::Released, 95, 63, 0, "mouseReleased 95,63 button 0 at 95,63"},
    };
    startRecording();
    for (const Case& c : cases) {
        log.clear();
        OffscreenApp::pushMouse(c.type, c.x, c.y, c.button);
        OffscreenApp::runFrames(1);
        ASSERT_FALSE(log.empty());
        // Only the first entry is the event; update and draw follow it.
        EXPECT_EQ(log.front(), c.expected);
    }
}

TEST_F(MainLoopTest, KeysArriveAsPlatformKeyCodes) {
    // Plain characters, control codes and OF_KEY_ constants all arrive unchanged. pushKeyPressed
    // queues only the press, unlike pushKey.
    const int keys[] = {'a', 'Z', '1', '+', '-', ' ', 13, 8, OF_KEY_LEFT, OF_KEY_DOWN, OF_KEY_F1, OF_KEY_F12};
    startRecording();
    for (int key : keys) {
        log.clear();
        OffscreenApp::pushKeyPressed(key);
        OffscreenApp::runFrames(1);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "keyPressed " + std::to_string(key));
    }
}

TEST_F(MainLoopTest, ShiftedKeysArriveAsTheCharacterTheyType) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        int expected;
    };
    const Case cases[] = {
        {SDLK_EQUALS, KMOD_LSHIFT, '+'}, {SDLK_1, KMOD_RSHIFT, '!'}, {SDLK_m, KMOD_LSHIFT, 'M'},
        {SDLK_m, KMOD_CAPS, 'M'},        {SDLK_m, KMOD_NONE, 'm'},   {SDLK_KP_PLUS, KMOD_NONE, '+'},
        {SDLK_KP_4, KMOD_NONE, '4'},
    };
    startRecording();
    for (const Case& c : cases) {
        log.clear();
        // A raw SDL event lets the test set the modifier state: left or right shift and caps lock
        // turn the keycode into the character typed, e.g. shift with '1' gives '!', and keypad
        // keys give their characters.
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = c.sym;
        event.key.keysym.mod = c.mod;
        SDL_PushEvent(&event);
        OffscreenApp::runFrames(1);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "keyPressed " + std::to_string(c.expected));
    }
}

TEST_F(MainLoopTest, EscapeIsDeliveredCompletelyThenEndsTheLoopWithExitAndDeletion) {
    startRecording();
    late.listen();
    // Escape ends the loop in the pass that delivers it, after every keyPressed handler has seen
    // it. The queued 'x' is never delivered, and that pass runs no update or draw. exit, its
    // listener and deletion come only with finish.
    OffscreenApp::pushKeyPressed(27);
    OffscreenApp::pushKeyPressed('x');
    OffscreenApp::runFrames(3);

    EXPECT_TRUE(OffscreenApp::ended());
    EXPECT_EQ(log, (CallLog{"keyPressed 27", "late keyPressed 27"}));
    EXPECT_EQ(OffscreenApp::finish(), 0);
    EXPECT_EQ(log, (CallLog{"keyPressed 27", "late keyPressed 27", "exit", "late exit", "deleted"}));
}

TEST_F(MainLoopTest, ATerminationSignalEndsTheLoopAndIsLoggedVerbose) {
    ofSetLogLevel(OF_LOG_VERBOSE);
    std::string printed;
    {
        OutputCapture output;
        startRecording();
        OffscreenApp::runFrames(1);
        // Raised between passes; the next pass ends the loop without update or draw, so only the
        // first pass's entries stay. The catch is logged at verbose, which is why the level is
        // raised above.
        std::raise(SIGTERM);
        OffscreenApp::runFrames(5);
        // Copied out inside the block, since the capture lasts only until the block ends.
        printed = output.out();
    }

    EXPECT_TRUE(OffscreenApp::ended());
    EXPECT_EQ(log, (CallLog{"update", "draw"}));
    EXPECT_NE(printed.find("[verbose] ofAppRunner: sighandler caught: 15\n"), std::string::npos) << printed;
    EXPECT_EQ(OffscreenApp::finish(), 0);
    // No listener was added here, so exit has no late entry.
    EXPECT_EQ(log, (CallLog{"update", "draw", "exit", "deleted"}));
}

// Start-up can take seconds; a signal during it ends the program as soon as the loop can act: its
// first pass does nothing, and the exit event follows.
TEST_F(MainLoopTest, ASignalDuringSetupEndsTheLoopAtItsFirstPassWithTheExitEvent) {
    struct SignalledDuringSetup : RecordingApp {
        using RecordingApp::RecordingApp;
        void setup() override {
            RecordingApp::setup();
            std::raise(SIGTERM);
        }
    };
    ofSetLogLevel(OF_LOG_VERBOSE);
    std::string printed;
    {
        OutputCapture output;
        OffscreenApp::start(new SignalledDuringSetup(log));
        // Returns 1: the first pass counts but runs neither update nor draw, as the record at the
        // end shows.
        EXPECT_EQ(OffscreenApp::runFrames(3), 1);
        printed = output.out();
    }

    EXPECT_TRUE(OffscreenApp::ended());
    EXPECT_NE(printed.find("[verbose] ofAppRunner: sighandler caught: 15\n"), std::string::npos) << printed;
    EXPECT_EQ(OffscreenApp::finish(), 0);
    EXPECT_EQ(log, (CallLog{"setup", "exit", "deleted"}));
}

TEST_F(MainLoopTest, OfExitEndsTheLoopAfterTheCurrentPass) {
    struct ExitingApp : ofBaseApp {
        CallLog* log;
        void update() override {
            log->push_back("update");
            // The pass still draws after ofExit, and runFrames(4) then returns 1.
            ofExit();
        }
        void draw() override { log->push_back("draw"); }
    };
    auto* app = new ExitingApp;
    app->log = &log;
    OffscreenApp::start(app);
    EXPECT_EQ(OffscreenApp::runFrames(4), 1);
    EXPECT_EQ(log, (CallLog{"update", "draw"}));
}

TEST_F(MainLoopTest, EachFrameIsClearedToTheBackgroundAfterUpdateAndBeforeDraw) {
    struct PaintingApp : ofBaseApp {
        void setup() override { ofBackground(0, 0, 255); }
        void update() override { ofBackground(255, 0, 0); } // cleared over before the draw
        void draw() override {
            ofSetColor(0, 255, 0);
            ofRect(10, 10, 20, 20);
        }
    };
    OffscreenApp::start(new PaintingApp);
    OffscreenApp::runFrames(1);
    // Inside the rectangle from 10 to 30 is the draw's green; (50,50) and the corner (0,0) show
    // the red set in update, not setup's blue.
    EXPECT_EQ(OffscreenApp::framePixel(15, 15), ofColor(0, 255, 0));
    EXPECT_EQ(OffscreenApp::framePixel(50, 50), ofColor(255, 0, 0));
    EXPECT_EQ(OffscreenApp::framePixel(0, 0), ofColor(255, 0, 0));
}

TEST_F(MainLoopTest, TheCursorIsDrawnAtTheMouseWhileShown) {
    struct BlackApp : ofBaseApp {
        void setup() override { ofBackground(0); }
    };
    OffscreenApp::start(new BlackApp);
    OffscreenApp::pushMouse(ofMouseEventArgs::Moved, 40, 20);
    OffscreenApp::runFrames(1);
    EXPECT_EQ(OffscreenApp::framePixel(42, 28), ofColor(0, 0, 0)); // hidden by the fixture

    ofShowCursor();
    OffscreenApp::runFrames(1);
    // (42,28) lies inside the cursor drawn at the mouse position (40,20), while (30,28), left of
    // it, stays black.
    EXPECT_EQ(OffscreenApp::framePixel(42, 28), ofColor(255, 255, 255));
    EXPECT_EQ(OffscreenApp::framePixel(30, 28), ofColor(0, 0, 0));

    ofHideCursor();
    OffscreenApp::runFrames(1);
    EXPECT_EQ(OffscreenApp::framePixel(42, 28), ofColor(0, 0, 0));
}

TEST_F(MainLoopTest, FullScreenSwitchesFromTheNextPassOnAndBackToTheWindowedSize) {
    SDL_DisplayMode display;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0);
    // Without a different desktop width, the widths recorded below could not tell the two modes
    // apart.
    ASSERT_NE(display.w, kWidth);

    struct TogglingApp : ofBaseApp {
        std::vector<int> widths;
        std::vector<std::string>* resizes;
        void keyPressed(int key) override {
            if (key == 'f')
                ofToggleFullscreen();
        }
        void update() override { widths.push_back(ofGetWidth()); }
        void windowResized(int w, int h) override {
            resizes->push_back(std::to_string(w) + "x" + std::to_string(h));
        }
    };
    auto* app = new TogglingApp;
    std::vector<std::string> resizes;
    app->resizes = &resizes;
    OffscreenApp::start(app);

    OffscreenApp::pushKey('f');
    OffscreenApp::runFrames(2);
    OffscreenApp::pushKey('f');
    OffscreenApp::runFrames(2);
    // A toggle inside a pass's keyPressed takes effect from the next pass: the first update after
    // each 'f' still sees the old width, and the second sees the new one. windowResized runs once
    // for each switch, first with the desktop's size and then with the windowed one.
    EXPECT_EQ(app->widths, (std::vector<int>{kWidth, display.w, display.w, kWidth}));
    EXPECT_EQ(ofGetHeight(), kHeight);
    EXPECT_EQ(resizes, (std::vector<std::string>{std::to_string(display.w) + "x" + std::to_string(display.h),
                                                 std::to_string(kWidth) + "x" + std::to_string(kHeight)}));
}

TEST_F(MainLoopTest, FrameRateIsSixtyUntilASecondOfFramesGivesAnEstimate) {
    OffscreenApp::setClock(1000);
    OffscreenApp::start(new ofBaseApp);
    for (int frame = 0; frame < 39; ++frame) {
        OffscreenApp::advanceClock(25);
        OffscreenApp::runFrames(1);
    }
    // Thirty-nine passes of 25 ms make 975 ms, less than the second of frames the estimate needs,
    // so the rate is still 60.
    EXPECT_FLOAT_EQ(ofGetFrameRate(), 60.0f);
    OffscreenApp::advanceClock(25);
    OffscreenApp::runFrames(1);
    // The fortieth pass reaches 1000 ms, and one second of 40 frames gives 40.
    EXPECT_FLOAT_EQ(ofGetFrameRate(), 40.0f);
}

// The offscreen swap waits for no display, so without the limiter these frames would take a few
// milliseconds; with it each takes one period of the display's rate, 60 Hz at most. The pass that
// ends the loop is never held, so the program ends at once.
TEST_F(MainLoopTest, WithTheFrameLimiterOnTheLoopKeepsToTheDisplayRateButNeverHoldsItsLastPass) {
    // The destructor turns the limiter off again for the tests that follow.
    struct LimiterOnForTheTest {
        LimiterOnForTheTest() { ofMainLoop::setFrameLimiter(true); }
        ~LimiterOnForTheTest() { ofMainLoop::setFrameLimiter(false); }
    } limiter;
    using Seconds = std::chrono::duration<double>;
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(0, &mode);
    // 60 is used when the display reports no rate.
    const double rate = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    OffscreenApp::start(new ofBaseApp);
    OffscreenApp::runFrames(1);
    const auto start = std::chrono::steady_clock::now();
    const int frames = 20;
    OffscreenApp::runFrames(frames);
    const Seconds took = std::chrono::steady_clock::now() - start;
    // At 60 Hz the 20 passes must take at least 0.95 * 19 / 60, about 0.30 seconds.
    EXPECT_GE(took.count(), 0.95 * (frames - 1) / rate);
    OffscreenApp::finish();

    // Each ending pass follows a held one, so a hold would cost it nearly a whole period; the median
    // of a few runs is what a busy machine leaves of an unheld one.
    struct EndingOnRequest : ofBaseApp {
        bool endNow = false;
        void update() override {
            if (endNow)
                ofExit();
        }
    };
    std::vector<double> endingPasses;
    for (int run = 0; run < 9; ++run) {
        auto* app = new EndingOnRequest;
        OffscreenApp::start(app);
        OffscreenApp::runFrames(2);
        app->endNow = true;
        const auto began = std::chrono::steady_clock::now();
        OffscreenApp::runFrames(1);
        endingPasses.push_back(Seconds(std::chrono::steady_clock::now() - began).count());
        EXPECT_TRUE(OffscreenApp::ended());
        OffscreenApp::finish();
    }
    std::sort(endingPasses.begin(), endingPasses.end());
    // The median of the nine runs must stay under half a period, which is about 8.3 ms at 60 Hz.
    EXPECT_LT(endingPasses[endingPasses.size() / 2], 0.5 / rate);
}

TEST_F(MainLoopTest, PassesAllocateNothingOnceWarmedUp) {
    struct DrawingApp : ofBaseApp {
        int keys = 0;
        void setup() override { ofBackground(10, 20, 30); }
        void keyPressed(int) override { ++keys; }
        void draw() override {
            ofSetColor(200, 100, 50);
            ofRect(4, 4, 30, 20);
        }
    };
    struct CountingListener {
        int calls = 0;
        void onEvent(ofEventArgs&) { ++calls; }
        void onMouse(ofMouseEventArgs&) { ++calls; }
    } counter;
    // With these counting listeners on update, draw and mouseMoved, each pass calls the counter
    // three times, which the final count checks.
    ofAddListener(ofEvents().update, &counter, &CountingListener::onEvent);
    ofAddListener(ofEvents().draw, &counter, &CountingListener::onEvent);
    ofAddListener(ofEvents().mouseMoved, &counter, &CountingListener::onMouse);
    auto* app = new DrawingApp;
    OffscreenApp::start(app);
    ofShowCursor();
    // Each pass moves the mouse to a new x and presses 'a', so the shown cursor and the mouse and
    // key paths all run while counting.
    auto pass = [](int frame) {
        OffscreenApp::pushMouse(ofMouseEventArgs::Moved, float(frame), 4);
        OffscreenApp::pushKeyPressed('a');
        OffscreenApp::runFrames(1);
    };
    // Warm-up passes go first, so that what is allocated on first use is already in place before
    // counting.
    for (int warmUp = 0; warmUp < 5; ++warmUp)
        pass(warmUp);

    AllocationCounter::start();
    for (int frame = 0; frame < 50; ++frame)
        pass(frame);
    const long allocations = AllocationCounter::stop();
    ofHideCursor();
    // Read before finish, which deletes the application.
    int keysSeen = app->keys;
    OffscreenApp::finish();

    EXPECT_EQ(allocations, 0);
    // 55 is 5 warm-up passes plus 50 counted ones, one 'a' each, and each of those passes calls
    // the counter three times.
    EXPECT_EQ(keysSeen, 55);
    EXPECT_EQ(counter.calls, 3 * 55);
}

// The program's own road: ofRunApp in a process of its own, ended by Escape or by a signal.
class ExitStatusTest : public ::testing::Test {
  protected:
    // Threadsafe death tests start the child as a fresh run of the test program instead of forking
    // the current one.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// How a run of the program's own road ends, and the signals that come on the way.
struct Ending {
    const char* title;
    int signalInUpdate;   // raised in the first update; 0: Escape is pressed instead
    int signalOnEscape;   // raised while Escape is delivered, in the pass that ends the loop
    int signalAtTearDown; // raised again from the exit event and as the application is deleted
    std::string printed;  // what standard output and error end with, together
};

struct StoppingApp : ofBaseApp {
    explicit StoppingApp(const Ending& ending) : ending(ending) {}
    // Raises the tear-down signal a second time as the application is deleted.
    ~StoppingApp() override { raiseIfAny(ending.signalAtTearDown); }
    void setup() override {
        // With no signal set for update, Escape is queued in setup, so the first pass ends the
        // loop.
        if (!ending.signalInUpdate)
            OffscreenApp::pushKey(27);
    }
    void update() override { raiseIfAny(ending.signalInUpdate); }
    void keyPressed(int key) override {
        if (key == 27)
            raiseIfAny(ending.signalOnEscape);
    }
    void exit() override {
        // endl flushes, so "stopping" is written before any signal raised next.
        std::cout << "stopping" << std::endl;
        raiseIfAny(ending.signalAtTearDown);
    }
    static void raiseIfAny(int signal) {
        if (signal)
            std::raise(signal);
    }
    Ending ending;
};

// Standard output goes where standard error does, so the two keep their order for the test to read.
[[noreturn]] void runToTheEnd(const Ending& ending) {
    // EXPECT_EXIT matches its pattern against standard error, so standard output is pointed there
    // too.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    ofSetLogLevel(OF_LOG_VERBOSE);
    OffscreenApp::open(32, 32);
    // ofRunApp's result becomes the exit status, and std::exit keeps the function from returning.
    std::exit(ofRunApp(new StoppingApp(ending)));
}

TEST_F(ExitStatusTest, EscapeAndEveryTerminationSignalEndTheProgramWithStoppingLastAndStatusZero) {
    const auto caughtThenStopping = [](int signal) {
        // Matches the caught line, at most one other line, then "stopping" as the last line.
        return "sighandler caught: " + std::to_string(signal) + "\n(.*\n)?stopping\n$";
    };
    std::vector<Ending> endings = {
        {"Escape", 0, 0, 0, "(^|\n)stopping\n$"},
        // Held until the loop looks again, it is logged before the exit event all the same.
        {"a signal in the pass Escape ends", 0, SIGTERM, 0, caughtThenStopping(SIGTERM)},
        // Ctrl+C pressed again while the program ends: recorded, not the signal's default action.
        {"interrupt twice", SIGINT, 0, SIGINT, caughtThenStopping(SIGINT)},
    };
    for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGABRT})
        endings.push_back({"a signal", signal, 0, 0, caughtThenStopping(signal)});
    for (const Ending& ending : endings) {
        SCOPED_TRACE(std::string(ending.title) + ", signal " +
                     std::to_string(ending.signalInUpdate + ending.signalOnEscape));
        // Every ending runs in a child of its own and must exit with status 0, whatever signal
        // came.
        EXPECT_EXIT(runToTheEnd(ending), ::testing::ExitedWithCode(0), ending.printed);
    }
}

// The loop puts its handlers back when it ends; the program's own keep theirs to the very end, so a
// signal while the process ends is recorded rather than ending it by the signal's default action.
TEST_F(ExitStatusTest, ALateSignalAfterTheLoopIsCaughtNotFatal) {
    // Both calls come before the signal: after restore, the handlers keepToTheEnd kept still catch
    // SIGTERM, so the child goes on to print "still here".
    EXPECT_EXIT(
        {
            ofTerminationSignals::keepToTheEnd();
            ofTerminationSignals::restore();
            std::raise(SIGTERM);
            std::cerr << "still here" << std::endl;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "still here");
}

// What no step caught on the main thread (memory that ran out where nothing expected it, a library
// that threw) ends the program with one fatal line and status 1, not by the abort signal.
TEST_F(ExitStatusTest, WhatNoStepCaughtIsOneFatalLineAndStatusOne) {
    struct Throwing : ofBaseApp {
        explicit Throwing(std::function<void()> toThrow) : toThrow(std::move(toThrow)) {}
        void update() override { toThrow(); }
        std::function<void()> toThrow;
    };
    struct Case {
        const char* title;
        std::function<void()> toThrow;
        const char* line;
    };
    // bad_alloc gives the "no memory left" line, and any other exception gives "cannot go on:"
    // followed by its what(). The anchors require that line to be all that was printed on standard
    // error.
    for (const Case& c : {Case{"memory ran out", [] { throw std::bad_alloc(); },
                               "^\\[ fatal \\] ofAppRunner: no memory left to go on\n$"},
                          Case{"a library threw", [] { throw std::runtime_error("Insufficient memory"); },
                               "^\\[ fatal \\] ofAppRunner: cannot go on: Insufficient memory\n$"}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EXIT(
            {
                OffscreenApp::open(32, 32);
                ofRunApp(new Throwing(c.toThrow));
            },
            ::testing::ExitedWithCode(1), c.line);
    }
}

TEST_F(ExitStatusTest, WithoutADisplayOneFatalLineNamesTheReasonAndTheStatusIsOne) {
    // An unknown video driver makes the display fail to open; the fatal line starts with "no
    // display" and goes on with the reason.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-display", 1);
            ofSetupOpenGL(1280, 720, OF_FULLSCREEN);
        },
        ::testing::ExitedWithCode(1), "^\\[ fatal \\] ofAppRunner: no display[^\n]*\n$");
}

} // namespace
