/*
 * Tests NameOverlay by itself, with the three timings it is built with for space, flow and mirror.
 * One SharedData with the name font loaded serves the whole suite. Each test sets three players,
 * switches names on and sets a test clock. The random source is pinned around reset and toggle so
 * the starting player is known. Draw calls advance the fade when more than the period has passed
 * since the last step. Layouts are compared pixel for pixel with the same names drawn directly
 * with the same font.
 */
#include "NameOverlay.h"

#include "OffscreenApp.h"
#include "SharedData.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

const int W = 1280;
const int H = 720;
const uint64_t startMs = 10000;

// period is the ms a step must exceed, alphaStep is the alpha lost per step, stepLimit is the
// steps before the player changes, and stride is how far the player index moves.
struct Timing {
    const char* mode;
    const NameOverlayTiming& timing;
    int period, alphaStep, stepLimit, stride;
};

const Timing timings[] = {
    {"space", NameOverlay::space, 78, 6, 78, 2},
    {"flow", NameOverlay::flow, 78, 6, 78, 1},
    {"mirror", NameOverlay::mirror, 352, 1, 255, 1},
};

// Counts every pixel that is not pure black.
int inkIn(const std::vector<ofColor>& region) {
    int lit = 0;
    for (const ofColor& c : region) {
        lit += c.r > 0 || c.g > 0 || c.b > 0;
    }
    return lit;
}

// Only the common length is compared, so a size mismatch alone adds nothing.
int differingPixels(const std::vector<ofColor>& a, const std::vector<ofColor>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += a[i] != b[i];
    }
    return count;
}

class PlayerNames : public ::testing::Test {
  protected:
    // The font is loaded once for the suite; SetUp asserts it loaded, so a missing font fails each
    // test clearly.
    static void SetUpTestSuite() {
        OffscreenApp::open(W, H);
        shared = new SharedData;
        shared->nameFont.loadFont("Futura.ttc", 128, true, false, false, 0.3f, 0);
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(shared->nameFont.isLoaded());
        OffscreenApp::setClock(startMs);
        setPlayers({"Ada", "Bruno", "Chiara"});
        shared->showNames = true;
    }
    void TearDown() override {
        // Restores the library's random source and the real clock for the tests that follow.
        ofSetRandomSourceForTests(nullptr);
        OffscreenApp::useRealClock();
    }

    static void setPlayers(const std::vector<std::string>& names) {
        shared->users.clear();
        for (const std::string& name : names) {
            SharedData::User user;
            user.name = name;
            shared->users.push_back(user);
        }
    }

    // The reset draws ofRandom(n): a unit value u gives player (int)(u * n).
    static void resetAt(NameOverlay& overlay, float unit) {
        // For example u = 0.7 with 3 players gives 2.1, so player 2.
        ofSetRandomSourceForTests([unit] { return unit; });
        overlay.reset(*shared);
        ofSetRandomSourceForTests(nullptr);
    }

    // A draw late enough to take one fade step.
    static void stepOnce(NameOverlay& overlay, const Timing& t) {
        // One ms past the period, since a step needs strictly more than the period.
        OffscreenApp::advanceClock(uint64_t(t.period) + 1);
        overlay.draw(*shared);
    }

    // What a draw that takes no step puts on a black window.
    static std::vector<ofColor> drawn(NameOverlay& overlay) {
        // The clock is not moved, so this draw takes no step.
        ofBackground(0);
        overlay.draw(*shared);
        return OffscreenApp::readRegion(0, 0, W, H);
    }

    // The names as they should look: white at full alpha, centred, on the given baselines.
    static std::vector<ofColor> expected(const std::vector<std::pair<std::string, int>>& namesAndBaselines) {
        ofBackground(0);
        ofSetColor(255);
        for (const auto& [name, baseline] : namesAndBaselines) {
            const float width = shared->nameFont.getStringBoundingBox(name, 0, 0).width;
            shared->nameFont.drawString(name, float(W / 2) - 0.5f * width, float(baseline));
        }
        return OffscreenApp::readRegion(0, 0, W, H);
    }

    static SharedData* shared;
};

SharedData* PlayerNames::shared = nullptr;

// After stepLimit steps alpha is 255 − alphaStep·stepLimit (flow: 255 − 6·78 = −213). One more
// step restarts at 255 and moves the player by stride modulo 3: 2 for space and 1 for the others.
TEST_F(PlayerNames, EachStepFadesByTheModesAmountAndThePlayerChangesPastTheLimit) {
    for (const Timing& t : timings) {
        SCOPED_TRACE(t.mode);
        NameOverlay overlay(t.timing);
        resetAt(overlay, 0.0f);
        ASSERT_EQ(overlay.overlayAlpha, 255);
        ASSERT_EQ(overlay.overlayStep, 0);
        ASSERT_EQ(overlay.overlayUser, 0);
        for (int k = 1; k <= t.stepLimit; ++k) {
            stepOnce(overlay, t);
            ASSERT_EQ(overlay.overlayStep, k);
            ASSERT_EQ(overlay.overlayAlpha, 255 - t.alphaStep * k);
            ASSERT_EQ(overlay.overlayUser, 0);
        }
        stepOnce(overlay, t);
        EXPECT_EQ(overlay.overlayStep, 0);
        EXPECT_EQ(overlay.overlayAlpha, 255);
        EXPECT_EQ(overlay.overlayUser, t.stride % 3);
        EXPECT_EQ(overlay.overlayLastMs, int(ofGetElapsedTimeMillis()));
    }
}

// Flow loses 6 per step: 42 steps leave 3, still drawn, and 43 give −3, which draws nothing rather
// than wrapping to a bright value. Mirror reaches 1 after 254 steps and 0 after 255.
TEST_F(PlayerNames, TheNameIsVisibleDownToAlphaThreeAndNeverWrapsBelowZero) {
    struct Visibility {
        const Timing& t;
        int steps;
        int alpha;
        bool visible;
    };
    const Visibility cases[] = {
        {timings[1], 0, 255, true},    {timings[1], 42, 3, true},   {timings[1], 43, -3, false},
        {timings[1], 78, -213, false}, {timings[0], 43, -3, false}, {timings[2], 254, 1, true},
        {timings[2], 255, 0, false},
    };
    for (const Visibility& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t.mode << " after " << c.steps << " steps");
        NameOverlay overlay(c.t.timing);
        resetAt(overlay, 0.5f);
        for (int k = 0; k < c.steps; ++k) {
            stepOnce(overlay, c.t);
        }
        ASSERT_EQ(overlay.overlayAlpha, c.alpha);
        const int ink = inkIn(drawn(overlay));
        if (c.visible) {
            EXPECT_GT(ink, 500);
        } else {
            EXPECT_EQ(ink, 0);
        }
        EXPECT_EQ(overlay.overlayStep, c.steps) << "a draw without time passing takes no step";
    }
}

TEST_F(PlayerNames, AStepNeedsStrictlyMoreThanThePeriod) {
    for (const Timing& t : timings) {
        SCOPED_TRACE(t.mode);
        NameOverlay overlay(t.timing);
        resetAt(overlay, 0.0f);
        OffscreenApp::advanceClock(uint64_t(t.period));
        overlay.draw(*shared);
        EXPECT_EQ(overlay.overlayStep, 0);
        OffscreenApp::advanceClock(1);
        overlay.draw(*shared);
        EXPECT_EQ(overlay.overlayStep, 1);
        // However long the wait, one draw takes one step.
        OffscreenApp::advanceClock(uint64_t(t.period) * 10);
        overlay.draw(*shared);
        EXPECT_EQ(overlay.overlayStep, 2);
    }
}

// While off, the stored step and alpha stay put even as 5000 ms pass. The first draw after
// switching back steps once.
TEST_F(PlayerNames, SwitchedOffItDrawsNothingAndFreezesThenGoesOnWhereItStopped) {
    NameOverlay overlay(NameOverlay::flow);
    resetAt(overlay, 0.0f);
    stepOnce(overlay, timings[1]);
    shared->showNames = false;
    OffscreenApp::advanceClock(5000);
    EXPECT_EQ(inkIn(drawn(overlay)), 0);
    EXPECT_EQ(overlay.overlayStep, 1);
    EXPECT_EQ(overlay.overlayAlpha, 249);

    shared->showNames = true;
    EXPECT_GT(inkIn(drawn(overlay)), 500);
    EXPECT_EQ(overlay.overlayStep, 2) << "more than the period has passed, so the first draw steps at once";
}

// Space draws the current player at H/4 and the next one, wrapping, at 3H/4, then moves on by two.
// With three players that gives 0, 2, 1, 0; with four it gives 0, 2, 0, 2. Each change takes 79
// steps: the 78-step limit plus one.
TEST_F(PlayerNames, SpaceShowsPairsAndMovesOnByTwo) {
    struct PairCase {
        std::vector<std::string> players;
        std::vector<int> upperPlayers; // after 0, 1, 2, ... changes
    };
    const PairCase cases[] = {
        {{"Ada", "Bruno", "Chiara"}, {0, 2, 1, 0}},
        {{"Ada", "Bruno", "Chiara", "Dev"}, {0, 2, 0, 2}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.players.size());
        setPlayers(c.players);
        NameOverlay overlay(NameOverlay::space);
        resetAt(overlay, 0.0f);
        for (std::size_t change = 0; change < c.upperPlayers.size(); ++change) {
            ASSERT_EQ(overlay.overlayUser, c.upperPlayers[change]) << "after " << change << " changes";
            const std::size_t n = c.players.size();
            const std::string& upper = c.players[std::size_t(overlay.overlayUser)];
            const std::string& lower = c.players[(std::size_t(overlay.overlayUser) + 1) % n];
            EXPECT_EQ(differingPixels(drawn(overlay), expected({{upper, H / 4}, {lower, (3 * H) / 4}})), 0)
                << upper << " above " << lower;
            for (int k = 0; k < 79; ++k) {
                stepOnce(overlay, timings[0]);
            }
        }
    }
}

TEST_F(PlayerNames, OneNameCentredAtHalfHeightInFlowAndMirror) {
    for (const Timing& t : {timings[1], timings[2]}) {
        SCOPED_TRACE(t.mode);
        NameOverlay overlay(t.timing);
        // 0.7·3 = 2.1, so player 2.
        resetAt(overlay, 0.7f); // player 2 of 3
        ASSERT_EQ(overlay.overlayUser, 2);
        EXPECT_EQ(differingPixels(drawn(overlay), expected({{"Chiara", H / 2}})), 0);
    }
}

TEST_F(PlayerNames, FlowWithThreePlayersFromTheLastComesBackToTheFirst) {
    NameOverlay overlay(NameOverlay::flow);
    // 0.9·3 = 2.7, so player 2; one change later (2 + 1) mod 3 = 0.
    resetAt(overlay, 0.9f);
    ASSERT_EQ(overlay.overlayUser, 2);
    for (int k = 0; k < 79; ++k) {
        stepOnce(overlay, timings[1]);
    }
    EXPECT_EQ(overlay.overlayUser, 0);
    EXPECT_EQ(overlay.overlayAlpha, 255);
}

TEST_F(PlayerNames, TheKeyTogglesTheSwitchAndRestartsWithARandomPlayer) {
    NameOverlay overlay(NameOverlay::flow);
    resetAt(overlay, 0.0f);
    // Ten steps and 30 ms more leave state the toggle has to clear.
    for (int k = 0; k < 10; ++k) {
        stepOnce(overlay, timings[1]);
    }
    OffscreenApp::advanceClock(30);

    struct Press {
        float unit;
        bool switchAfter;
        int player;
    };
    // A unit value of exactly 1 makes ofRandom(n) return n itself; the index stays inside the list.
    const Press presses[] = {{0.4f, false, 1}, {0.99f, true, 2}, {1.0f, false, 2}};
    for (const Press& p : presses) {
        ofSetRandomSourceForTests([unit = p.unit] { return unit; });
        overlay.toggle(*shared);
        ofSetRandomSourceForTests(nullptr);
        EXPECT_EQ(shared->showNames, p.switchAfter);
        EXPECT_EQ(overlay.overlayAlpha, 255);
        EXPECT_EQ(overlay.overlayStep, 0);
        EXPECT_EQ(overlay.overlayUser, p.player);
        EXPECT_EQ(overlay.overlayLastMs, int(ofGetElapsedTimeMillis()));
        OffscreenApp::advanceClock(500);
    }
}

// With no players the reset and every step keep user 0, and no draw adds ink.
TEST_F(PlayerNames, WithoutPlayersNothingIsDrawnAndNothingMoves) {
    setPlayers({});
    for (const Timing& t : timings) {
        SCOPED_TRACE(t.mode);
        NameOverlay overlay(t.timing);
        resetAt(overlay, 1.0f);
        EXPECT_EQ(overlay.overlayUser, 0);
        for (int k = 0; k < 300; ++k) {
            stepOnce(overlay, t);
        }
        EXPECT_EQ(inkIn(drawn(overlay)), 0);
        EXPECT_EQ(overlay.overlayUser, 0);
        overlay.toggle(*shared);
        EXPECT_EQ(overlay.overlayUser, 0);
    }
}

TEST_F(PlayerNames, KeepsFadingWhenTheMillisecondClockPassesThirtyTwoBits) {
    // The stored time is the clock's low 32 bits: it turns negative after 24.8 days and wraps
    // to 0 after 49.7.
    const uint64_t nearWraps[] = {(uint64_t(1) << 31) - 40, (uint64_t(1) << 32) - 40};
    for (uint64_t start : nearWraps) {
        SCOPED_TRACE(start);
        OffscreenApp::setClock(start);
        NameOverlay overlay(NameOverlay::flow);
        resetAt(overlay, 0.0f);
        for (int k = 1; k <= 5; ++k) {
            stepOnce(overlay, timings[1]);
            EXPECT_EQ(overlay.overlayStep, k);
            OffscreenApp::advanceClock(10);
            overlay.draw(*shared);
            EXPECT_EQ(overlay.overlayStep, k) << "no step " << 10 << " ms after one";
        }
    }
}

} // namespace
