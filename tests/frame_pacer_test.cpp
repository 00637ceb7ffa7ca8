#include "ofFramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = ofFramePacer::Clock;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Runs frames that each take the given work, sleeping the holds the pacer asks for, on a clock of
// the test's own; returns the holds.
std::vector<Clock::duration> holdsFor(ofFramePacer& pacer, const std::vector<Clock::duration>& work) {
    std::vector<Clock::duration> holds;
    Clock::time_point now{};
    for (Clock::duration frame : work) {
        now += frame;
        const Clock::duration hold = pacer.holdAfter(now);
        holds.push_back(hold);
        now += hold;
    }
    return holds;
}

TEST(FramePacer, TheRefreshRateSetsThePeriodWithSixtyHertzWhenUnknown) {
    struct Case {
        int hertz;
        Clock::duration period;
    };
    for (const Case& c : {Case{60, 16667us}, Case{50, 20ms}, Case{0, 16667us}, Case{-1, 16667us}}) {
        ofFramePacer pacer;
        pacer.setRefreshRate(c.hertz);
        EXPECT_NEAR(microseconds(pacer.period()), microseconds(c.period), 1) << c.hertz << " Hz";
    }
}

TEST(FramePacer, QuickFramesAreHeldToOnePeriodEach) {
    ofFramePacer pacer;
    pacer.setRefreshRate(50);
    // The first frame only starts the count; each later one ends 3 ms into its 20 ms.
    const std::vector<Clock::duration> holds = holdsFor(pacer, {3ms, 3ms, 3ms, 3ms});
    EXPECT_EQ(holds, (std::vector<Clock::duration>{0ms, 17ms, 17ms, 17ms}));
}

TEST(FramePacer, FramesThatTakeThePeriodAreNeverHeld) {
    // A swap that waits for the display, with its jitter, and frames heavier than the period.
    ofFramePacer pacer;
    pacer.setRefreshRate(50);
    for (Clock::duration hold : holdsFor(pacer, {20ms, 20ms, 19800us, 20200us, 19500us, 35ms, 50ms, 20ms}))
        EXPECT_EQ(hold, Clock::duration::zero());
}

TEST(FramePacer, AFrameLateOnceCausesNoBurstAfterIt) {
    ofFramePacer pacer;
    pacer.setRefreshRate(50);
    // After the 45 ms frame, quick frames are held to a full period again, not run to catch up.
    const std::vector<Clock::duration> holds = holdsFor(pacer, {3ms, 3ms, 45ms, 3ms, 3ms});
    EXPECT_EQ(holds, (std::vector<Clock::duration>{0ms, 17ms, 0ms, 17ms, 17ms}));
}

TEST(FramePacer, ARestartForgetsTheLastFrame) {
    ofFramePacer pacer;
    pacer.setRefreshRate(50);
    holdsFor(pacer, {3ms, 3ms});
    pacer.restart();
    EXPECT_EQ(pacer.holdAfter(Clock::time_point{} + 1ms), Clock::duration::zero());
}

} // namespace
