/*
 * Checks Particle on its own: its starting trail, how update moves the head and shifts the trail,
 * the caps on force and speed, the colour blend, fading in and out, and the alpha of each trail
 * vertex. Tests set public fields directly to reach states a particle would otherwise reach only
 * after many updates. The edge and drawing tests use a 1920x1080 offscreen window opened once for
 * their suite, and any fixed random source is cleared after each of them.
 */
#include "Particle.h"

#include "OffscreenApp.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the trail into a vector so points can be indexed.
std::vector<ofVec2f> points(const Particle& p) { return {p.trail.begin(), p.trail.end()}; }

TEST(Particle, StartsCollapsedAndFirstUpdateShowsTheHeadTwice) {
    Particle p(100, 200);
    ASSERT_EQ(p.trail.size(), 20u);
    for (const ofVec2f& point : p.trail) {
        EXPECT_EQ(point, ofVec2f(100, 200));
    }
    EXPECT_EQ(p.alpha, 0);
    EXPECT_EQ(p.vel, ofVec2f(5, 0));
    EXPECT_FLOAT_EQ(p.maxVel, 10);
    EXPECT_EQ(p.mesh.getNumVertices(), 0u);

    // With a black slow colour the blended colour is just a share of the fast one.
    p.setCols(ofColor(0, 0, 0), ofColor(200, 100, 40));
    p.update();
    const std::vector<ofVec2f> trail = points(p);
    ASSERT_EQ(trail.size(), 20u);
    // One update moves the head by the starting velocity (5, 0) and stores it at both trail[0] and
    // trail[1], while the other 18 points stay at the start.
    EXPECT_EQ(trail[0], ofVec2f(105, 200));
    EXPECT_EQ(trail[1], ofVec2f(105, 200));
    for (std::size_t i = 2; i < trail.size(); ++i) {
        EXPECT_EQ(trail[i], ofVec2f(100, 200)) << i;
    }
    // Speed 5 of 20 blends a quarter of the way to the fast colour.
    EXPECT_EQ(p.col, ofColor(50, 25, 10, 255));
    EXPECT_EQ(p.mesh.getNumVertices(), 20u);
}

TEST(Particle, ForceAndSpeedLimits) {
    struct Case {
        ofVec2f acc, vel;
        ofVec2f expectedAcc, expectedVel;
    };
    // Acceleration longer than 1 is scaled to length 1, so (3, 4) of length 5 becomes (0.6, 0.8),
    // and shorter ones stay; the velocity takes the acceleration, and one above the default limit
    // of 10, (30, 40) of length 50, becomes (6, 8).
    const Case cases[] = {
        {{3, 4}, {0, 0}, {0.6f, 0.8f}, {0.6f, 0.8f}},
        {{0.3f, 0.4f}, {0, 0}, {0.3f, 0.4f}, {0.3f, 0.4f}},
        {{0, 0}, {30, 40}, {0, 0}, {6, 8}},
    };
    for (const Case& c : cases) {
        Particle p(500, 500);
        p.acc = c.acc;
        p.vel = c.vel;
        p.update();
        EXPECT_NEAR(p.acc.x, c.expectedAcc.x, 1e-5);
        EXPECT_NEAR(p.acc.y, c.expectedAcc.y, 1e-5);
        EXPECT_NEAR(p.vel.x, c.expectedVel.x, 1e-5);
        EXPECT_NEAR(p.vel.y, c.expectedVel.y, 1e-5);
    }
}

TEST(Particle, SpeedLimitFollowsTheMotionMeasure) {
    // The limit maps the measure linearly from 0..2500 onto 1..20 and stops at 20: 1250 is halfway
    // and gives 1 + 19 / 2 = 10.5.
    const std::pair<float, float> cases[] = {{0, 1}, {1250, 10.5f}, {2500, 20}, {10000, 20}};
    for (auto [measure, limit] : cases) {
        Particle p(0, 0);
        p.setMaxVel(measure);
        EXPECT_FLOAT_EQ(p.maxVel, limit) << measure;
    }
}

TEST(Particle, FadesInWhenFastAndOutWhenSlowWithinBounds) {
    struct Case {
        float speed;
        int alpha, expected;
    };
    // A speed of 2 or more raises alpha by 5 and anything slower lowers it by 5, held within 0 to
    // 255: 252 goes to 255, 3 to 0, and 1.99 still counts as slow.
    const Case cases[] = {{2, 0, 5}, {3, 252, 255}, {1, 3, 0}, {1.99f, 100, 95}};
    for (const Case& c : cases) {
        Particle p(0, 0);
        p.vel = ofVec2f(c.speed, 0);
        p.alpha = c.alpha;
        p.modAlpha();
        EXPECT_EQ(p.alpha, c.expected) << "speed " << c.speed;
    }
}

TEST(Particle, ColourBlendsBySpeed) {
    const ofColor slow(100, 0, 200, 255);
    const ofColor fast(201, 50, 0, 255);
    struct Case {
        float speed;
        ofColor expected;
    };
    // The limit of 100 keeps the speed uncut; speed is measured against 20, so 10 blends halfway
    // and red 100 + 101 / 2 = 150.5 shows as 150, while 40 stays at the fast colour.
    const Case cases[] = {{0, slow}, {20, fast}, {40, fast}, {10, ofColor(150, 25, 100, 255)}};
    for (const Case& c : cases) {
        Particle p(500, 500);
        p.setCols(slow, fast);
        p.maxVel = 100;
        p.vel = ofVec2f(c.speed, 0);
        p.update();
        EXPECT_EQ(p.col, c.expected) << "speed " << c.speed;
    }
}

TEST(Particle, TrailAlphasFadeTowardsTheTail) {
    Particle p(500, 500);
    p.alpha = 255;
    p.update();
    // Expected alpha of each mesh vertex, from the head at full alpha down to the tail.
    const int expected[] = {255, 196, 159, 134, 115, 102, 91, 82, 75, 68,
                            63,  59,  55,  52,  49,  46,  43, 41, 39, 38};
    ASSERT_EQ(p.mesh.getNumColors(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ofColor(p.mesh.getColor(i)).a, expected[i]) << i;
    }
}

class ParticleEdges : public ::testing::Test {
  protected:
    // Opened once for the suite; the tests need only the window's size and a surface to draw on.
    static void SetUpTestSuite() { OffscreenApp::open(1920, 1080); }
    void TearDown() override { ofSetRandomSourceForTests(nullptr); }
};

TEST_F(ParticleEdges, HeadStrictlyOutsideTheMarginsJumpsWithItsWholeTrail) {
    ASSERT_EQ(ofGetWidth(), 1920);
    ASSERT_EQ(ofGetHeight(), 1080);
    struct Case {
        float x, y;
        bool moves;
    };
    // Margins lie 10 pixels inside each edge: exactly on 10 or 1910 (1070 vertically) the particle
    // stays, a fraction beyond it jumps. The fixed random value 0.5 lands the jump on the centre
    // (960, 540), and every trail point moves with the head.
    const Case cases[] = {{1910, 500, false}, {1910.5f, 500, true}, {10, 500, false}, {9.9f, 500, true},
                          {500, 1070, false}, {500, 1070.5f, true}, {500, 10, false}, {500, 9.5f, true}};
    int draws = 0;
    ofSetRandomSourceForTests([&draws] {
        ++draws;
        return 0.5f;
    });
    for (const Case& c : cases) {
        Particle p(c.x, c.y);
        draws = 0;
        p.checkEdges();
        EXPECT_EQ(draws, 2) << "two random numbers on every call";
        const ofVec2f expected = c.moves ? ofVec2f(960, 540) : ofVec2f(c.x, c.y);
        for (const ofVec2f& point : p.trail) {
            EXPECT_EQ(point, expected) << c.x << ", " << c.y;
        }
    }
}

TEST_F(ParticleEdges, RandomPlaceStaysInsideTheMargins) {
    ofSeedRandom(7);
    for (int i = 0; i < 200; ++i) {
        // (0, 0) lies outside the margins, so each particle here jumps and its new place is
        // checked.
        Particle p(0, 0);
        p.checkEdges();
        const ofVec2f head = p.getLoc();
        EXPECT_GE(head.x, 10);
        EXPECT_LE(head.x, 1910);
        EXPECT_GE(head.y, 10);
        EXPECT_LE(head.y, 1070);
    }
}

// How many pixels of a row or a column of the current frame are lit (not black).
int litAcross(int x, int y, int width, int height) {
    int lit = 0;
    for (const ofColor& c : OffscreenApp::readRegion(x, y, width, height)) {
        lit += c.r > 0 || c.g > 0 || c.b > 0;
    }
    return lit;
}

TEST_F(ParticleEdges, AMovedParticleDrawsATrailTwentyWideAndAHeadDiscOfRadiusTen) {
    // Moving right at 8 a step, red at every speed, fully opaque at the head.
    Particle p(300, 500);
    // Equal slow and fast colours make the drawn colour independent of speed.
    p.setCols(ofColor(255, 0, 0), ofColor(255, 0, 0));
    p.alpha = 255;
    p.vel = ofVec2f(8, 0);
    for (int i = 0; i < 10; ++i) {
        p.update();
    }
    // Ten updates at 8 take the head from 300 to 380; trail points still at 300 mark where the
    // trail begins.
    ASSERT_EQ(p.getLoc(), ofVec2f(380, 500));
    ofBackground(0);
    p.display();

    // Across the trail, well behind the head: the line's width.
    for (int x : {310, 340, 360}) {
        // A 60-pixel column through the trail should have about 20 lit pixels, the line's width,
        // with one pixel of slack for rasterising.
        EXPECT_NEAR(litAcross(x, 470, 1, 60), 20, 1) << "across the trail at x = " << x;
    }
    // Ahead of the head, where the trail ends: only the disc, reaching its radius.
    EXPECT_NEAR(litAcross(380, 500, 40, 1), 10, 1);
    // x 385 lies inside the disc and takes the pure particle colour.
    EXPECT_EQ(OffscreenApp::readPixel(385, 500), ofColor(255, 0, 0));
    // Nothing lies beyond the trail's start.
    EXPECT_EQ(litAcross(250, 470, 40, 60), 0);
}

TEST_F(ParticleEdges, HeadDiscBeforeTheFirstUpdateUsesTheParticleColour) {
    Particle p(100, 100);
    p.setCols(ofColor(255, 0, 0), ofColor(0, 0, 255));
    p.alpha = 255;
    ofClearToBackground();
    p.display();
    // Before any update the disc takes the first colour passed to setCols.
    EXPECT_EQ(OffscreenApp::readPixel(100, 100), ofColor(255, 0, 0));
}

} // namespace
