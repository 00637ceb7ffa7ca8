#include "Tile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const ofColor update1(10, 20, 30);

TEST(Tile, NewTileNeverActivatedStaysAsBuilt) {
    Tile tile(48, 27, 96, 54);
    for (int i = 0; i < 5; ++i) {
        tile.update(update1);
    }
    EXPECT_EQ(tile.w, 96);
    EXPECT_FLOAT_EQ(tile.angle, 0);
    EXPECT_EQ(tile.col, ofColor(0, 0, 0, 0));
}

TEST(Tile, ActiveTileTurnsAndTakesTheColourWhenItPassesEdgeOn) {
    Tile tile(48, 27, 96, 54);
    tile.activate();
    tile.update(update1);
    EXPECT_EQ(tile.w, 96);
    EXPECT_FLOAT_EQ(tile.angle, 0.15f);
    EXPECT_EQ(tile.col, ofColor(0, 0, 0, 0));

    for (int step = 2; step <= 10; ++step) {
        tile.update(update1);
    }
    const ofColor twelfth(200, 100, 50);
    tile.update(update1);  // the 11th step: angle 1.5 before its increment
    EXPECT_EQ(tile.w, 6);
    EXPECT_EQ(tile.col, ofColor(0, 0, 0, 0));
    tile.update(twelfth);  // the 12th: past a quarter turn, the width goes negative
    EXPECT_EQ(tile.w, -7);
    EXPECT_NEAR(tile.angle, 1.8f, 1e-5);
    EXPECT_EQ(tile.col, twelfth);
}

struct RestCase {
    const char* what;
    int fullW;
    int w;
    bool active;
    int expectedW;
    bool turns;  // angle moved
};

TEST(Tile, RestingAndFinishing) {
    const RestCase cases[] = {
        {"inactive past the threshold snaps to the back face", 96, -95, false, -96, false},
        {"inactive past the threshold snaps to the front face", 96, 95, false, 96, false},
        {"width 50 rests exactly at its threshold of 49", 50, 49, false, 49, false},
        {"and on the back face too", 50, -49, false, -49, false},
        {"inactive within the threshold keeps turning", 96, 60, false, 96, true},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tile tile(0, 0, c.fullW, 10);
        tile.w = c.w;
        if (c.active) {
            tile.activate();
        }
        tile.update(update1);
        EXPECT_EQ(tile.w, c.expectedW);
        EXPECT_EQ(tile.angle != 0, c.turns);
    }
}

// Drives the width through a given sequence by choosing angles whose cosine gives it.
int coloursTakenAlong(const std::vector<int>& widths) {
    const int fullW = 96;
    Tile tile(0, 0, fullW, 10);
    tile.activate();
    tile.w = widths.front();
    int taken = 0;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        // Aim half a pixel beyond the wanted width, so truncation lands on it exactly.
        const float aim = widths[i] == 0 ? 0.0f : widths[i] + (widths[i] > 0 ? 0.5f : -0.5f);
        tile.angle = std::acos(aim / fullW);
        tile.col = ofColor(0, 0, 0, 0);
        tile.update(ofColor(1, 2, 3));
        if (tile.w != widths[i]) {
            ADD_FAILURE() << "width " << tile.w << " instead of " << widths[i];
        }
        if (tile.col == ofColor(1, 2, 3)) {
            ++taken;
        }
    }
    return taken;
}

TEST(Tile, ZeroWidthCountsAsTheFrontFace) {
    EXPECT_EQ(coloursTakenAlong({5, 0, -7}), 1);
    EXPECT_EQ(coloursTakenAlong({-5, 0, 7}), 0);
}

} // namespace
