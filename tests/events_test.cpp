/*
 * Tests the listener registry of ofEvent: calls go in ascending priority and then order of
 * addition. The tests also cover how repeated or differing registrations and removals match, and
 * that listeners share and may change the caller's argument. Further tests cover additions,
 * removals and re-firing during a delivery, the exception that ends a delivery, other exceptions,
 * deliveries from several threads and the shared set of core events. Recorder writes "name:text"
 * into a log shared within each test, so the expected log shows both order and argument.
 */
#include "ofEvents.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using CallLog = std::vector<std::string>;

// Holds a pointer to a log that each test keeps on its stack for as long as the listeners are
// used.
struct Recorder {
    std::string name;
    CallLog* log;
    void onText(std::string& text) { log->push_back(name + ":" + text); }
    void onOther(std::string& text) { log->push_back(name + " other:" + text); }
};

// Passes a local copy of `text` by reference and returns it after delivery, so listeners' changes
// become visible.
std::string fire(ofEvent<std::string>& event, std::string text = "x") {
    ofNotifyEvent(event, text);
    return text;
}

} // namespace

TEST(EventOrder, AscendingPriorityThenOrderOfAddition) {
    CallLog log;
    Recorder late{"late", &log}, appA{"appA", &log}, appB{"appB", &log}, early{"early", &log};
    ofEvent<std::string> event;
    // Added first with default priority, yet expected last: the default comes after
    // OF_EVENT_ORDER_APP.
    ofAddListener(event, &late, &Recorder::onText);
    ofAddListener(event, &appA, &Recorder::onText, OF_EVENT_ORDER_APP);
    ofAddListener(event, &early, &Recorder::onText, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(event, &appB, &Recorder::onText, OF_EVENT_ORDER_APP);

    fire(event);
    EXPECT_EQ(log, (CallLog{"early:x", "appA:x", "appB:x", "late:x"}));
}

TEST(EventOrder, DefaultPriorityComesAfterTheApplication) {
    CallLog log;
    Recorder machine{"machine", &log}, app{"app", &log};
    ofEvent<std::string> event;
    ofAddListener(event, &machine, &Recorder::onText);
    ofAddListener(event, &app, &Recorder::onText, OF_EVENT_ORDER_APP);
    fire(event);
    EXPECT_EQ(log, (CallLog{"app:x", "machine:x"}));
}

TEST(EventRegistration, AddingAnEqualRegistrationAgainLeavesOne) {
    CallLog log;
    Recorder a{"a", &log}, b{"b", &log};
    ofEvent<std::string> event;
    ofAddListener(event, &a, &Recorder::onText);
    ofAddListener(event, &b, &Recorder::onText);
    ofAddListener(event, &a, &Recorder::onText);

    fire(event);
    // The repeated addition replaced the first, so `a` now comes after `b`.
    EXPECT_EQ(log, (CallLog{"b:x", "a:x"}));
}

TEST(EventRegistration, RegistrationsDifferingInMethodOrPriorityAreDistinct) {
    CallLog log;
    Recorder a{"a", &log};
    ofEvent<std::string> event;
    // The same object and method at priorities 100 and 200 count as two registrations, and a
    // different method at 200 as a third.
    ofAddListener(event, &a, &Recorder::onText, 100);
    ofAddListener(event, &a, &Recorder::onText, 200);
    ofAddListener(event, &a, &Recorder::onOther, 200);
    fire(event);
    EXPECT_EQ(log, (CallLog{"a:x", "a:x", "a other:x"}));
}

TEST(EventRegistration, RemovingTakesOnlyTheMatchingRegistration) {
    CallLog log;
    Recorder a{"a", &log};
    ofEvent<std::string> event;
    ofAddListener(event, &a, &Recorder::onText, 100);
    ofAddListener(event, &a, &Recorder::onOther, 100);
    // Priority 200 matches none of the registrations, so this removal leaves all of them.
    ofRemoveListener(event, &a, &Recorder::onText, 200); // no such registration
    ofRemoveListener(event, &a, &Recorder::onText, 100);
    fire(event);
    EXPECT_EQ(log, (CallLog{"a other:x"}));
}

TEST(EventDelivery, ListenersReceiveTheCallersArgumentAndMayChangeIt) {
    struct Appender {
        void onText(std::string& text) { text += "!"; }
    } appender;
    ofEvent<std::string> event;
    ofAddListener(event, &appender, &Appender::onText);
    // Default priority and 0 differ, so both registrations stay and "hi" gains two marks.
    ofAddListener(event, &appender, &Appender::onText, 0);
    EXPECT_EQ(fire(event, "hi"), "hi!!");
}

TEST(EventDelivery, AnEventWithoutListenersDoesNothing) {
    ofEvent<std::string> event;
    EXPECT_EQ(fire(event, "same"), "same");
}

TEST(EventDelivery, ASenderIsAccepted) {
    CallLog log;
    Recorder a{"a", &log};
    ofEvent<std::string> event;
    ofAddListener(event, &a, &Recorder::onText);
    std::string name = "flow";
    // Passing a sender does not change what the listener receives.
    ofNotifyEvent(event, name, &a);
    EXPECT_EQ(log, (CallLog{"a:flow"}));
}

namespace {

// Adds a second listener while the event is being delivered, once.
struct Recruiter {
    ofEvent<std::string>* event;
    Recorder* recruit;
    bool recruited = false;
    void onText(std::string&) {
        if (!recruited)
            ofAddListener(*event, recruit, &Recorder::onText, OF_EVENT_ORDER_AFTER_APP);
        recruited = true;
    }
};

struct Remover {
    ofEvent<std::string>* event;
    Recorder* victim;
    // Removes with default priority, the priority the victim was added with, so the removal
    // matches.
    void onText(std::string&) { ofRemoveListener(*event, victim, &Recorder::onText); }
};

struct Attender {
    void onText(std::string&) { throw ofEventAttendedException(); }
};

// Fires the same event again while depth is 0 or 1. The Recorder comes after the Refirer, so the
// innermost delivery ("x++") is logged first and the outermost ("x") last.
struct Refirer {
    ofEvent<std::string>* event;
    int depth = 0;
    void onText(std::string& text) {
        if (depth++ < 2)
            fire(*event, text + "+");
    }
};

} // namespace

TEST(EventDelivery, AListenerAddedDuringADeliveryIsFirstCalledAtTheNext) {
    CallLog log;
    ofEvent<std::string> event;
    Recorder recruit{"recruit", &log};
    Recruiter recruiter{&event, &recruit};
    ofAddListener(event, &recruiter, &Recruiter::onText, OF_EVENT_ORDER_BEFORE_APP);

    fire(event, "first");
    EXPECT_TRUE(log.empty());
    fire(event, "second");
    EXPECT_EQ(log, (CallLog{"recruit:second"}));
}

TEST(EventDelivery, AListenerRemovedDuringADeliveryIsNotCalledAfterwards) {
    CallLog log;
    ofEvent<std::string> event;
    Recorder victim{"victim", &log};
    Remover remover{&event, &victim};
    ofAddListener(event, &remover, &Remover::onText, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(event, &victim, &Recorder::onText);
    fire(event);
    fire(event);
    EXPECT_TRUE(log.empty());
}

TEST(EventDelivery, TheAttendedExceptionEndsTheDeliveryNormally) {
    CallLog log;
    ofEvent<std::string> event;
    Recorder before{"before", &log}, after{"after", &log};
    Attender attender;
    ofAddListener(event, &before, &Recorder::onText, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(event, &attender, &Attender::onText, OF_EVENT_ORDER_APP);
    ofAddListener(event, &after, &Recorder::onText, OF_EVENT_ORDER_AFTER_APP);

    // The attended exception stops each delivery at `attender`, so `after` is never called and
    // fire() returns normally.
    EXPECT_NO_THROW(fire(event, "one"));
    EXPECT_NO_THROW(fire(event, "two"));
    EXPECT_EQ(log, (CallLog{"before:one", "before:two"}));
}

TEST(EventDelivery, OtherExceptionsReachTheNotifierAndLeaveTheEventUsable) {
    struct Thrower {
        void onText(std::string&) { throw std::runtime_error("broken"); }
    } thrower;
    CallLog log;
    Recorder a{"a", &log};
    ofEvent<std::string> event;
    ofAddListener(event, &thrower, &Thrower::onText, 0);
    // Any other exception escapes fire(); after removing the thrower, the same event still
    // delivers.
    EXPECT_THROW(fire(event), std::runtime_error);
    ofRemoveListener(event, &thrower, &Thrower::onText, 0);
    ofAddListener(event, &a, &Recorder::onText);
    fire(event);
    EXPECT_EQ(log, (CallLog{"a:x"}));
}

TEST(EventDelivery, AListenerMayFireTheSameEventAgainFromInsideItsCall) {
    CallLog log;
    ofEvent<std::string> event;
    Refirer refirer{&event};
    Recorder recorder{"r", &log};
    ofAddListener(event, &refirer, &Refirer::onText, 0);
    ofAddListener(event, &recorder, &Recorder::onText);
    fire(event, "x");
    EXPECT_EQ(log, (CallLog{"r:x++", "r:x+", "r:x"}));
}

TEST(EventDelivery, DeliveriesFromSeveralThreadsEachReachEveryListener) {
    struct Counter {
        std::atomic<int> calls{0};
        void onText(std::string&) { ++calls; }
    } first, second;
    ofEvent<std::string> event;
    ofAddListener(event, &first, &Counter::onText);
    ofAddListener(event, &second, &Counter::onText, 0);
    std::vector<std::thread> threads;
    // 4 threads fire 500 times each, so each listener should count 2000; atomic counters keep the
    // tally exact.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                fire(event);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(first.calls.load(), 2000);
    EXPECT_EQ(second.calls.load(), 2000);
}

TEST(CoreEvents, OneSetSharedByEveryoneWithTouchEventsDeliverable) {
    // ofEvents() must return the same object on every call.
    EXPECT_EQ(&ofEvents(), &ofEvents());
    struct TouchRecorder {
        std::vector<int> ids;
        void onTouch(ofTouchEventArgs& touch) { ids.push_back(touch.id); }
    } recorder;
    ofEvent<ofTouchEventArgs>* touches[] = {&ofEvents().touchDown, &ofEvents().touchUp,
                                            &ofEvents().touchMoved, &ofEvents().touchDoubleTap,
                                            &ofEvents().touchCancelled};
    int id = 0;
    for (ofEvent<ofTouchEventArgs>* touch : touches) {
        ofAddListener(*touch, &recorder, &TouchRecorder::onTouch);
        ofTouchEventArgs args;
        args.id = id++;
        // Each touch event is fired once with the next id and its listener is removed afterwards,
        // so ids 0 to 4 are recorded once each, in order.
        ofNotifyEvent(*touch, args);
        ofRemoveListener(*touch, &recorder, &TouchRecorder::onTouch);
    }
    EXPECT_EQ(recorder.ids, (std::vector<int>{0, 1, 2, 3, 4}));
}
