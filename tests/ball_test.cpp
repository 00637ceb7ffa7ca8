/*
 * Drives Ball by hand through update, checkEdges and checkContour, then compares its position,
 * velocity and framesSinceSound with traced values. The checks cover edge bounces, the gap kept
 * between bounce sounds, and bounces off outlines given in the contour space set by setFrame. All
 * tests share one 1280 x 720 offscreen window, opened once per suite.
 */
#include "Ball.h"

#include "OffscreenApp.h"
#include "ofAppRunner.h"

#include <gtest/gtest.h>

namespace {

class BallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(1280, 720); }
};

TEST_F(BallTest, BouncesOffTheEdgesWithTheSoundAtMostEveryElevenUpdates) {
    Ball ball;
    EXPECT_EQ(ball.pos, ofVec2f(640, 360));
    EXPECT_EQ(ball.vel, ofVec2f(10, -5));

    // From x 640 at 10 a step, 59 updates reach at most 1230, and y falls from 360 to 65, so no
    // edge is crossed.
    for (int i = 1; i <= 59; ++i) {
        ball.update();
        ball.checkEdges();
    }
    EXPECT_EQ(ball.vel, ofVec2f(10, -5)) << "no bounce before the 60th update";

    ball.update();  // 60th: x 1240 passes 1230
    ball.checkEdges();
    EXPECT_EQ(ball.pos.x, 1230);
    EXPECT_EQ(ball.vel.x, -10);
    EXPECT_EQ(ball.framesSinceSound, 0) << "the sound started";

    ball.update();  // 61st
    ball.checkEdges();
    ball.update();  // 62nd: y exactly 50 does not bounce
    ball.checkEdges();
    EXPECT_EQ(ball.pos.y, 50);
    EXPECT_EQ(ball.vel.y, -5);

    // The y is 45 here, so it is clamped back to 50, and only three updates have passed since the
    // sound.
    ball.update();  // 63rd: y 45 bounces off the top, silently
    ball.checkEdges();
    EXPECT_EQ(ball.pos.y, 50);
    EXPECT_EQ(ball.vel.y, 5);
    EXPECT_EQ(ball.framesSinceSound, 3) << "too soon after the last sound";
}

TEST_F(BallTest, SoundGapAllowsTheEleventhUpdate) {
    Ball ball;
    ball.bounceSound.unloadSound();  // never playing, so only the gap decides
    struct Case {
        int framesSinceSound;
        bool sounds;
    };
    const Case cases[] = {{10, false}, {11, true}, {0, false}};
    for (const Case& c : cases) {
        ball.pos = ofVec2f(2000, 360);  // past the right edge
        ball.vel = ofVec2f(10, 0);
        ball.framesSinceSound = c.framesSinceSound;
        ball.checkEdges();
        // A bounce that plays the sound resets framesSinceSound to 0, so a case starting at 0
        // reads 0 whether or not it sounded.
        EXPECT_EQ(ball.framesSinceSound == 0, c.sounds || c.framesSinceSound == 0) << c.framesSinceSound;
        EXPECT_EQ(ball.vel.x, -10);
    }
}

// The rectangle's opposite corners are (x0, y0) and (x1, y1), in contour space.
ofPolyline square(float x0, float y0, float x1, float y1) {
    ofPolyline line;
    line.addVertex(x0, y0);
    line.addVertex(x1, y0);
    line.addVertex(x1, y1);
    line.addVertex(x0, y1);
    line.close();
    return line;
}

TEST_F(BallTest, OutlineBounceReversesAndPushesAwayFromTheCentroid) {
    Ball ball;
    ball.setFrame(160, 120);
    ball.framesSinceSound = 0;
    // Window centre (640, 360) is (80, 60) in contour space; the outline's centroid lies left of it.
    ball.pos = ofVec2f(640, 360);
    ball.vel = ofVec2f(10, 0);
    ball.checkContour(square(40, 40, 100, 80));  // centroid (70, 60)
    EXPECT_EQ(ball.vel, ofVec2f(-10, 0));
    // The centroid lies 10 contour units left of the centre, so the push of one speed, 10, goes
    // right: 640 + 10 = 650.
    EXPECT_NEAR(ball.pos.x, 650, 1e-3) << "moved one speed away from the centroid";
    EXPECT_NEAR(ball.pos.y, 360, 1e-3);
}

TEST_F(BallTest, CentreOnTheCentroidOnlyReverses) {
    Ball ball;
    ball.setFrame(160, 120);
    ball.pos = ofVec2f(640, 360);
    ball.checkContour(square(60, 40, 100, 80));  // centroid (80, 60)
    EXPECT_EQ(ball.pos, ofVec2f(640, 360));
    EXPECT_EQ(ball.vel, ofVec2f(-10, 5));
}

TEST_F(BallTest, OnlyTheCentreCounts) {
    Ball ball;
    ball.setFrame(160, 120);
    ball.pos = ofVec2f(640, 360);
    // The contour begins at x 82, so the centre at 80 lies just outside it.
    ball.checkContour(square(82, 40, 120, 80));  // the rim overlaps, the centre does not
    EXPECT_EQ(ball.vel, ofVec2f(10, -5));
}

TEST_F(BallTest, TwoOverlappingHullsKeepTheDirectionAndPushTwice) {
    Ball ball;
    ball.setFrame(160, 120);
    ball.pos = ofVec2f(640, 360);
    ball.vel = ofVec2f(0, 10);
    ball.checkContour(square(40, 40, 100, 80));
    // Each call reverses the velocity, so two calls restore (0, 10), and each pushes 10 to the
    // right: 640 + 20 = 660.
    ball.checkContour(square(40, 40, 100, 80));
    EXPECT_EQ(ball.vel, ofVec2f(0, 10));
    EXPECT_NEAR(ball.pos.x, 660, 1e-3);
}

} // namespace
