/*
 * Tests StateMachine<Board> by registering RecordingModes that write everything they are asked to
 * do into one journal. The tests then fire openFrameworks core events directly with ofNotifyEvent
 * and compare the journal and the captured console output with what is expected. The fixture
 * builds a machine that listens for keys and the mouse before each test and destroys it
 * afterwards, so no listeners are left over for the next test. Board's destructor and the modes'
 * destructors also write to the journal, which lets the tests check the order of teardown. In
 * these tests, warnings arrive on standard output and unknown-name errors on standard error.
 */
#include "OutputCapture.h"
#include "StateMachine.h"
#include "ofEvents.h"
#include "ofLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// What happened, in order, across the modes and the shared state of one test.
std::vector<std::string> journal;

// Stands in for the shared state: it records its own destruction so the exit order can be seen.
struct Board {
    // This entry, compared with the modes' "destroy" entries, shows whether the modes were
    // destroyed before the shared state.
    ~Board() { journal.push_back("board destroyed"); }
    int value = 0;
};

// A mode that only records what the machine asks of it.
class RecordingMode : public State<Board> {
  public:
    explicit RecordingMode(std::string name) : name(std::move(name)) {}
    ~RecordingMode() override { journal.push_back("destroy " + name); }

    const std::string getName() override { return name; }
    void setup() override {
        journal.push_back("setup " + name);
        // The pointer is kept so a test can show that sharedState was already set when setup ran.
        sawBoardAtSetup = sharedState;
    }
    void stateEnter() override {
        journal.push_back("enter " + name + " value " + std::to_string(sharedState->value));
    }
    void stateExit() override { journal.push_back("exit " + name); }
    void update() override {
        journal.push_back("update " + name + " value " + std::to_string(sharedState->value));
    }
    void draw() override { journal.push_back("draw " + name); }
    // When the key matches, this switches first and writes second. The new mode's enter sees the
    // old value, and its next update sees the written one.
    void keyPressed(int key) override {
        journal.push_back("key " + name + " " + std::to_string(key));
        if (key == switchKey) {
            changeState(switchTarget);
            sharedState->value = valueWrittenAfterSwitch;
        }
    }
    void keyReleased(int key) override { journal.push_back("keyup " + name + " " + std::to_string(key)); }
    // A mouse move carries no button, so -1 is recorded in its place.
    void mouseMoved(int x, int y) override { recordMouse("moved", x, y, -1); }
    void mouseDragged(int x, int y, int button) override { recordMouse("dragged", x, y, button); }
    void mousePressed(int x, int y, int button) override { recordMouse("pressed", x, y, button); }
    void mouseReleased(int x, int y, int button) override { recordMouse("released", x, y, button); }
    // The touch handlers keep the address, so a test can show that the very object fired is the
    // one that arrives.
    void touchDown(ofTouchEventArgs& args) override { touched.push_back(&args); }
    void touchMoved(ofTouchEventArgs& args) override { touched.push_back(&args); }
    void touchUp(ofTouchEventArgs& args) override { touched.push_back(&args); }
    void touchDoubleTap(ofTouchEventArgs& args) override { touched.push_back(&args); }
    void touchCancelled(ofTouchEventArgs& args) override { touched.push_back(&args); }

    // With -1, no key that the tests fire triggers a switch.
    int switchKey = -1;
    std::string switchTarget;
    int valueWrittenAfterSwitch = 0;
    Board* sawBoardAtSetup = nullptr;
    std::vector<ofTouchEventArgs*> touched;

  private:
    void recordMouse(const char* what, int x, int y, int button) {
        journal.push_back(std::string("mouse ") + what + " " + name + " " + std::to_string(x) + " " +
                          std::to_string(y) + " " + std::to_string(button));
    }

    std::string name;
};

// A mode that overrides nothing but its name.
class InertMode : public State<Board> {
  public:
    // Every handler keeps the base class's behaviour, so firing any event at this mode must leave
    // the journal alone.
    const std::string getName() override { return "inert"; }
};

// This notifies the core event directly, without a running main loop.
void fireUpdate() {
    ofEventArgs args;
    ofNotifyEvent(ofEvents().update, args);
}

void fireDraw() {
    ofEventArgs args;
    ofNotifyEvent(ofEvents().draw, args);
}

// The type is always Pressed. Which handler runs depends on the event that is notified, as the
// keyReleased cases show.
void fireKey(ofEvent<ofKeyEventArgs>& event, int key) {
    ofKeyEventArgs args;
    args.type = ofKeyEventArgs::Pressed;
    args.key = key;
    ofNotifyEvent(event, args);
}

// The coordinates are floats, so a test can show how the machine turns them into whole pixels.
void fireMouse(ofEvent<ofMouseEventArgs>& event, float x, float y, int button) {
    ofMouseEventArgs args;
    args.type = ofMouseEventArgs::Pressed;
    args.x = x;
    args.y = y;
    args.button = button;
    ofNotifyEvent(event, args);
}

// This must match the machine's error text exactly, including the double space between the
// sentences.
const std::string unknownNameError(const std::string& name) {
    return "[ error ] No state with name: " + name +
           ".  Make sure you have added it to the state machine and you have set the state's name correctly. "
           " "
           "Set the name by implementing \"const string getName()\" in your state class\n";
}

class StateMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // At notice level both warnings and errors are printed, so OutputCapture sees them.
        ofSetLogLevel(OF_LOG_NOTICE);
        journal.clear();
        machine = std::make_unique<StateMachine<Board>>();
        machine->addKeyListeners();
        machine->addMouseListeners();
    }
    void TearDown() override {
        // The machine is reset before the journal is cleared, so its destruction entries cannot
        // spill into the next test.
        machine.reset();
        journal.clear();
    }

    // Registering runs the mode's setup at once. The mode is returned so the test can configure it
    // or compare it.
    std::shared_ptr<RecordingMode> add(const std::string& name) {
        auto mode = std::make_shared<RecordingMode>(name);
        machine->addState(mode);
        return mode;
    }

    // Returns "none" while no mode is current, for example before the first changeState.
    std::string currentName() {
        auto current = machine->getCurrentState();
        return current ? current->getName() : "none";
    }

    std::unique_ptr<StateMachine<Board>> machine;
    OutputCapture output;
};

// Before any changeState, update, draw and key events each print a warning, while mouse and touch
// events print nothing. The journal shows only the setup done at registration.
TEST_F(StateMachineTest, BeforeTheFirstSwitchFrameAndKeyEventsWarnAndMouseAndTouchAreSilent) {
    add("a");
    fireUpdate();
    fireDraw();
    fireKey(ofEvents().keyPressed, 'x');
    fireKey(ofEvents().keyReleased, 'x');
    EXPECT_EQ(output.takeOut(), "[warning] State machine update called with no state set\n"
                                "[warning] State machine draw called with no state set\n"
                                "[warning] State machine keyPressed called with no state set\n"
                                "[warning] State machine keyReleased called with no state set\n");

    fireMouse(ofEvents().mouseMoved, 1, 2, 0);
    fireMouse(ofEvents().mouseDragged, 1, 2, 0);
    fireMouse(ofEvents().mousePressed, 1, 2, 0);
    fireMouse(ofEvents().mouseReleased, 1, 2, 0);
    ofTouchEventArgs touch;
    ofNotifyEvent(ofEvents().touchDown, touch);
    ofNotifyEvent(ofEvents().touchUp, touch);
    EXPECT_EQ(output.takeOut(), "");
    EXPECT_EQ(output.takeErr(), "");
    EXPECT_EQ(journal, std::vector<std::string>{"setup a"});
}

// Setup already sees the machine's own shared data, and registering a mode does not make it
// current.
TEST_F(StateMachineTest, RegisteringHandsOverTheSharedStateBeforeSetup) {
    auto a = add("a");
    EXPECT_EQ(a->sawBoardAtSetup, &machine->getSharedData());
    EXPECT_EQ(currentName(), "none");
}

// Each step clears the journal, switches, and checks both what ran and which mode is current
// afterwards.
TEST_F(StateMachineTest, SwitchesRunExitAndEnterInPairs) {
    add("a");
    add("b");
    journal.clear();

    struct Step {
        const char* target;
        std::vector<std::string> expected;
        const char* currentAfter;
    };
    const Step steps[] = {
        {"a", {"enter a value 0"}, "a"},           // the first switch leaves nothing
        {"a", {}, "a"},                            // its own name does nothing
        {"b", {"exit a", "enter b value 0"}, "b"}, // A to B
        {"a", {"exit b", "enter a value 0"}, "a"}, // and back
        {"b", {"exit a", "enter b value 0"}, "b"}, // B is entered again each time
    };
    // SCOPED_TRACE tags any failure with the target name, since the same target appears more than
    // once.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.target);
        journal.clear();
        machine->changeState(step.target);
        EXPECT_EQ(journal, step.expected);
        EXPECT_EQ(currentName(), step.currentAfter);
    }
    EXPECT_EQ(output.takeErr(), "");
}

// Names must match exactly: a different case, a trailing space or the empty string each fail with
// the same error, and nothing is exited or entered.
TEST_F(StateMachineTest, AnUnknownNameLogsTheErrorAndKeepsTheCurrentMode) {
    add("splash");
    machine->changeState("splash");
    journal.clear();

    for (const char* name : {"options", "Splash", "splash ", ""}) {
        SCOPED_TRACE(name);
        machine->changeState(name);
        EXPECT_EQ(output.takeErr(), unknownNameError(name));
        EXPECT_EQ(currentName(), "splash");
    }
    EXPECT_TRUE(journal.empty());
}

// With no mode found at start, the machine stays empty, and the no-state warnings continue on
// later frames.
TEST_F(StateMachineTest, AnUnknownNameAtStartLeavesNoModeAndTheWarningsFollow) {
    machine->changeState("splash");
    EXPECT_EQ(output.takeErr(), unknownNameError("splash"));
    fireUpdate();
    EXPECT_EQ(output.takeOut(), "[warning] State machine update called with no state set\n");
}

// Both modes named "a" are set up, but changeState("a") picks the first one registered.
TEST_F(StateMachineTest, ARepeatedNameIsSetUpAndHeardButTheFirstModeStays) {
    auto first = add("a");
    add("b");
    auto second = add("a");
    EXPECT_EQ(journal, (std::vector<std::string>{"setup a", "setup b", "setup a"}));

    machine->changeState("a");
    EXPECT_EQ(machine->getCurrentState(), first);

    // The second one's requests still reach the machine while someone keeps it.
    second->changeState("b");
    EXPECT_EQ(currentName(), "b");
    EXPECT_EQ(output.takeErr(), "");
}

// The template overload builds the mode itself, hands it the shared data and returns it.
TEST_F(StateMachineTest, TheTemplateFormCreatesSetsUpAndStores) {
    auto mode = machine->addState<InertMode>();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->sharedState, &machine->getSharedData());
    machine->changeState("inert");
    EXPECT_EQ(machine->getCurrentState(), mode);
}

// Events reach the current mode even though it ignores them, and leaving it still works.
TEST_F(StateMachineTest, AnInertModeIgnoresEveryEventAndCanBeLeft) {
    machine->addState<InertMode>();
    add("a");
    machine->changeState("inert");
    journal.clear();
    fireUpdate();
    fireDraw();
    fireKey(ofEvents().keyPressed, 'a');
    fireMouse(ofEvents().mousePressed, 3, 4, 0);
    ofTouchEventArgs touch;
    ofNotifyEvent(ofEvents().touchDoubleTap, touch);
    EXPECT_TRUE(journal.empty());
    machine->changeState("a");
    EXPECT_EQ(currentName(), "a");
    EXPECT_EQ(output.takeOut(), "");
}

// 's' is key 115. A's handler logs first, and then the switch exits a and enters b, all inside the
// same key event.
TEST_F(StateMachineTest, AHandlerThatSwitchesThenWritesWritesAfterTheNewModeEntered) {
    auto a = add("a");
    add("b");
    a->switchKey = 's';
    a->switchTarget = "b";
    a->valueWrittenAfterSwitch = 7;
    machine->changeState("a");
    journal.clear();

    fireKey(ofEvents().keyPressed, 's');
    fireUpdate();
    // B entered before the write, and did not get the key that caused the switch.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"key a 115", "exit a", "enter b value 0", "update b value 7"}));
}

TEST_F(StateMachineTest, EventsReachTheCurrentModeWithWholePixelsAndTheSameTouchObject) {
    auto a = add("a");
    machine->changeState("a");
    journal.clear();

    fireUpdate();
    fireDraw();
    fireKey(ofEvents().keyPressed, 27);
    fireKey(ofEvents().keyReleased, 356);
    fireMouse(ofEvents().mouseMoved, 10.9f, 20.5f, 0);
    fireMouse(ofEvents().mouseDragged, -3.7f, -0.2f, 1);
    fireMouse(ofEvents().mousePressed, 0.99f, 719.999f, 2);
    fireMouse(ofEvents().mouseReleased, 1279.5f, 3.0f, 7);
    EXPECT_EQ(journal, (std::vector<std::string>{"update a value 0", "draw a", "key a 27", "keyup a 356",
                                                 "mouse moved a 10 20 -1", "mouse dragged a -3 0 1",
                                                 "mouse pressed a 0 719 2", "mouse released a 1279 3 7"}));

    ofTouchEventArgs touch;
    ofCoreEvents& events = ofEvents();
    // One of each of the five touch events, all sent with the same object.
    for (ofEvent<ofTouchEventArgs>* event : {&events.touchDown, &events.touchMoved, &events.touchUp,
                                             &events.touchDoubleTap, &events.touchCancelled}) {
        ofNotifyEvent(*event, touch);
    }
    EXPECT_EQ(a->touched, std::vector<ofTouchEventArgs*>(5, &touch));
}

// Stands in for the application object's handlers at the platform's app priority.
struct AppListener {
    // Each handler only records that the app-priority listener ran.
    void onUpdate(ofEventArgs&) { journal.push_back("app update"); }
    void onKey(ofKeyEventArgs&) { journal.push_back("app key"); }
    void onMouse(ofMouseEventArgs&) { journal.push_back("app mouse"); }
};

// The key and mouse listeners are added a second time here, yet 'k' (107) and the press each
// arrive only once. In every pair the app's entry comes first.
TEST_F(StateMachineTest, TheMachineHearsAfterTheAppAndOnlyOnceHoweverOftenItListens) {
    add("a");
    machine->changeState("a");
    machine->addKeyListeners();
    machine->addMouseListeners();

    AppListener app;
    ofAddListener(ofEvents().update, &app, &AppListener::onUpdate, OF_EVENT_ORDER_APP);
    ofAddListener(ofEvents().keyPressed, &app, &AppListener::onKey, OF_EVENT_ORDER_APP);
    ofAddListener(ofEvents().mousePressed, &app, &AppListener::onMouse, OF_EVENT_ORDER_APP);
    journal.clear();

    fireUpdate();
    fireKey(ofEvents().keyPressed, 'k');
    fireMouse(ofEvents().mousePressed, 5, 6, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"app update", "update a value 0", "app key", "key a 107",
                                                 "app mouse", "mouse pressed a 5 6 0"}));

    // The listeners must be removed, because the app object goes away when the test ends.
    ofRemoveListener(ofEvents().update, &app, &AppListener::onUpdate, OF_EVENT_ORDER_APP);
    ofRemoveListener(ofEvents().keyPressed, &app, &AppListener::onKey, OF_EVENT_ORDER_APP);
    ofRemoveListener(ofEvents().mousePressed, &app, &AppListener::onMouse, OF_EVENT_ORDER_APP);
}

// A machine built without addKeyListeners or addMouseListeners still gets update, but not keys or
// the mouse.
TEST_F(StateMachineTest, KeysAndMouseReachNoModeUntilTheMachineListensForThem) {
    machine.reset();
    machine = std::make_unique<StateMachine<Board>>();
    add("a");
    machine->changeState("a");
    journal.clear();
    fireKey(ofEvents().keyPressed, 'k');
    fireMouse(ofEvents().mousePressed, 5, 6, 0);
    fireUpdate();
    EXPECT_EQ(journal, std::vector<std::string>{"update a value 0"});
}

// Destroying the machine destroys the three modes before Board, and afterwards firing events
// reaches no one.
TEST_F(StateMachineTest, OnExitEveryModeGoesWhileTheSharedStateStillExists) {
    add("a");
    add("b");
    add("c");
    machine->changeState("b");
    journal.clear();

    machine.reset();
    // The registry's modes go first (in no particular order), the current one last, then the shared state.
    ASSERT_EQ(journal.size(), 4u);
    // Only the first two entries are sorted, because those two modes may be destroyed in either
    // order.
    std::sort(journal.begin(), journal.begin() + 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"destroy a", "destroy c", "destroy b", "board destroyed"}));

    // Nothing is left listening for a machine that is gone.
    journal.clear();
    fireUpdate();
    fireKey(ofEvents().keyPressed, 'k');
    EXPECT_TRUE(journal.empty());
}

// The machine is gone but the mode still holds its pointer. Calling changeState on it writes
// nothing to standard error.
TEST_F(StateMachineTest, AModeKeptAliveAfterTheMachineNoLongerReachesIt) {
    auto a = add("a");
    machine.reset();
    a->changeState("a");
    EXPECT_EQ(output.takeErr(), "");
}

} // namespace
