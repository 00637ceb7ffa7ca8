#include "Tile.h"

#include "OffscreenApp.h"
#include "ofGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// The tiles as drawn, over white so that the half-transparent rectangle shows where it covers.
class TileDrawn : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(400, 200); }
    void SetUp() override { ofBackground(255); }
};

// The columns of row y that something covers: the first, and how many from there on.
struct Covered {
    int first = -1;
    int width = 0;
};
Covered coveredAlong(int y) {
    Covered covered;
    const std::vector<ofColor> row = OffscreenApp::readRegion(0, y, 400, 1);
    for (int x = 0; x < int(row.size()); ++x) {
        if (row[std::size_t(x)] != ofColor(255, 255, 255)) {
            if (covered.first < 0) {
                covered.first = x;
            }
            covered.width = x - covered.first + 1;
        }
    }
    return covered;
}

TEST_F(TileDrawn, MidTurnItShowsItsNarrowedWidthOnEitherFaceCentredOnItsPlace) {
    const ofColor blue(0, 0, 255);
    struct TurnCase {
        int steps;
        int w;
        ofColor seen; // its colour at alpha 127 over white
    };
    // Black until the first turn past edge-on, then the colour of that update.
    const ofColor blackSeen(128, 128, 128), blueSeen(128, 128, 255);
    const TurnCase cases[] = {
        {0, 96, blackSeen}, {8, 47, blackSeen}, {11, 6, blackSeen}, {12, -7, blueSeen}, {15, -48, blueSeen},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.steps << " steps");
        Tile tile(200, 100, 96, 54);
        tile.activate();
        for (int i = 0; i < c.steps; ++i) {
            tile.update(blue);
        }
        ASSERT_EQ(tile.w, c.w);
        ofClearToBackground();
        tile.display();

        // The back face (a negative width) covers the same span as the front.
        const Covered covered = coveredAlong(100);
        const float halfWidth = std::abs(c.w) / 2.0f;
        EXPECT_NEAR(covered.width, std::abs(c.w), 1);
        EXPECT_NEAR(covered.first, 200 - halfWidth, 1);
        const ofColor centre = OffscreenApp::readPixel(200, 100);
        EXPECT_NEAR(centre.r, c.seen.r, 1);
        EXPECT_NEAR(centre.b, c.seen.b, 1);
    }
}

} // namespace
