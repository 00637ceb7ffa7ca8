/*
 * Checks the mirror mode in two layers: the mesh from buildKaleidoscopeFan is checked by itself,
 * and then MirrorState is run inside a full testApp on an offscreen W×H window with a test clock.
 * The fixture starts the app at clock 5000 and registers InertMode objects under the other mode
 * names, so mode keys have somewhere to go. It then switches to "mirror" and keeps the MirrorState
 * it finds. Tests publish camera frames through the shared hand-over, push keys and mouse events,
 * run whole loop passes and read pixels back. Expected colours come from gradientAt, which
 * predicts what linear filtering of gradientFrame shows at a texture coordinate.
 */
#include "MirrorState.h"

#include "AllocationCounter.h"
#include "OffscreenApp.h"
#include "SharedData.h"
#include "StandInModes.h"
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Polar probes are measured from (W/2, H/2), and the mode's rim radius is H, so ray fractions are
// scaled by H.
const int W = 1280;
const int H = 720;
const double pi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * pi / 180.0;
}

// The fan's geometry, checked on the mesh alone.

struct FanCase {
    // Passed to buildKaleidoscopeFan as the wedge count, together with offset.
    int segments;
    float offset;
    float left, right; // the rim's two texture x coordinates, first and second
};

// A fan is the centre vertex plus n+1 rim vertices, the last closing the circle on the first. Rim
// point k lies at 360·k/n degrees; with n = 6 and k = 2 that is 120°. The centre samples the
// middle of the top of the picture's triangle at y = 1. Rim points alternate between its two ends
// at y = 0: left for even k and right for odd k.
void expectFan(const ofMesh& fan, const FanCase& c, float radius) {
    const std::size_t n = std::size_t(c.segments);
    EXPECT_EQ(fan.getMode(), OF_PRIMITIVE_TRIANGLE_FAN);
    // ASSERT rather than EXPECT, so the indexed loops below never read past the arrays.
    ASSERT_EQ(fan.getNumVertices(), n + 2);
    ASSERT_EQ(fan.getNumTexCoords(), n + 2);
    EXPECT_EQ(fan.getNumColors(), 0u);

    EXPECT_EQ(fan.getVertex(0), ofVec3f(0, 0, 0));
    EXPECT_EQ(fan.getVertex(1), ofVec3f(radius, 0, 0)) << "straight right of the centre";
    for (std::size_t k = 0; k <= n; ++k) {
        const ofVec3f p = fan.getVertex(k + 1);
        // Each rim point is compared in x and y with a tolerance of a thousandth of the radius,
        // because of float trigonometry.
        const double angle = radians(360.0 * double(k) / double(n));
        EXPECT_NEAR(p.x, radius * std::cos(angle), 1e-3 * radius) << "rim " << k;
        EXPECT_NEAR(p.y, radius * std::sin(angle), 1e-3 * radius) << "rim " << k;
        EXPECT_EQ(p.z, 0.0f);
    }

    // The apex sits halfway between the triangle's two ends.
    EXPECT_FLOAT_EQ(fan.getTexCoords()[0].x, (c.left + c.right) / 2);
    EXPECT_FLOAT_EQ(fan.getTexCoords()[0].y, 1.0f);
    for (std::size_t k = 0; k <= n; ++k) {
        const ofVec2f t = fan.getTexCoords()[k + 1];
        EXPECT_NEAR(t.x, k % 2 == 0 ? c.left : c.right, 1e-6f) << "rim " << k;
        EXPECT_EQ(t.y, 0.0f) << "rim " << k;
    }
}

// With six wedges each is 60°, so the triangle's half-width is tan 30° ≈ 0.57735. Centred by
// offset 0.5, the ends fall at 0.5 ∓ 0.57735, just outside [0, 1].
TEST(KaleidoscopeFan, SixWedgesAroundTheCentreWithAlternatingEndsOfOneTriangle) {
    ofMesh fan;
    buildKaleidoscopeFan(fan, 6, float(H), 0.5f);
    expectFan(fan, {6, 0.5f, -0.07735026f, 1.07735026f}, float(H));
    EXPECT_FLOAT_EQ(fan.getTexCoords()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(fan.getTexCoords()[2].x - fan.getTexCoords()[0].x, 0.57735026f) << "half the top edge";
    // The closing rim point is the first one a full turn on.
    EXPECT_NEAR(fan.getVertex(7).x, float(H), 1e-3f);
    EXPECT_NEAR(fan.getVertex(7).y, 0.0f, 1e-3f);
}

TEST(KaleidoscopeFan, WedgeCountAndOffsetPlaceTheTriangle) {
    // These are the half-widths for six and eight wedges (tan 30° and tan 22.5°). Every case fits
    // an apex at hw + offset·(1 − 2hw). For 6 wedges at offset 0 that puts the apex at 0.57735 and
    // the left end at 0.
    const float hw6 = 0.57735026f;
    const float hw8 = 0.41421356f;
    const FanCase cases[] = {
        {6, 0.0f, 0.0f, 2 * hw6},     // leftmost: the triangle starts at the picture's left edge
        {6, 1.0f, 1 - 2 * hw6, 1.0f}, // rightmost: it ends at the right edge
        {4, 0.5f, -0.5f, 1.5f},       // a right angle at the centre: half-width 1
        {8, 0.5f, 0.5f - hw8, 0.5f + hw8},
        {3, 0.5f, 0.5f - std::sqrt(3.0f), 0.5f + std::sqrt(3.0f)},
    };
    // One mesh for all, as the mode reuses its own: every build starts from empty.
    ofMesh fan;
    for (const FanCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.segments) + " wedges, offset " + std::to_string(c.offset));
        // The radius is fixed at 100 here, so only the wedge count and offset vary the texture
        // coordinates.
        buildKaleidoscopeFan(fan, c.segments, 100.0f, c.offset);
        expectFan(fan, c, 100.0f);
    }
}

// The mode itself, run by the real program through real loop passes.

// Red rises with the camera's column, green with its row.
cv::Mat gradientFrame() {
    // The picture is 320×240 with a fixed third channel of 60. At x = 160, for example, the first
    // channel is 160·255/319 = 127 after integer division.
    cv::Mat frame(240, 320, CV_8UC3);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            frame.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 255 / 319), uchar(y * 255 / 239), 60);
        }
    }
    return frame;
}

// The colour a linearly filtered gradientFrame shows at normalised coordinates (u, v).
ofColor gradientAt(float u, float v) {
    // Texel centres sit at half-integers, so u·320 − 0.5 is the filtered column; clamping stands
    // for edge texels. For u = 0.5 the column is 159.5 and red is 127.5. For v = 1 the row 239.5
    // clamps to 239 and green is 255.
    const float column = std::clamp(u * 320 - 0.5f, 0.0f, 319.0f);
    const float row = std::clamp(v * 240 - 0.5f, 0.0f, 239.0f);
    return ofColor(column * 255 / 319, row * 255 / 239, 60);
}

// Alpha is not compared; each channel may differ by tolerance.
void expectColorNear(const ofColor& actual, const ofColor& expected, int tolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

class MirrorMode : public ::testing::Test {
  protected:
    // One offscreen window serves the whole suite; each test starts a new app in it.
    static void SetUpTestSuite() { OffscreenApp::open(W, H); }

    void SetUp() override {
        // The clock is set before start, so the overlay's start-up stamp is exactly 5000.
        OffscreenApp::setClock(5000);
        app = new testApp;
        OffscreenApp::start(app);
        // A name already registered keeps its mode; these fill only the gaps.
        for (const char* name : {"splash", "soundWheel", "space", "flow"}) {
            // The returned pointers are kept in inertModes until TearDown.
            inertModes.push_back(app->modeMachine.addState(std::make_shared<InertMode>(name)));
        }
        app->modeMachine.changeState("mirror");
        ASSERT_EQ(current(), "mirror");
        mirror = std::dynamic_pointer_cast<MirrorState>(app->modeMachine.getCurrentState());
        ASSERT_TRUE(mirror);
    }
    // This also leaves the window out of full screen with the cursor hidden, so a test that
    // pressed 'f' or 'm' does not leak into the next one.
    void TearDown() override {
        mirror.reset();
        OffscreenApp::finish();
        inertModes.clear();
        OffscreenApp::useRealClock();
        ofSetFullscreen(false);
        ofHideCursor();
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }

    // Hands a frame over the way the camera's thread does.
    void deliver(const cv::Mat& frame) {
        // A clone is published, so the caller's Mat is not the buffer handed over.
        cv::Mat copy = frame.clone();
        shared().cam.handOver().publish(copy);
    }

    // One pass is enough for the pushed key to be handled and drawn.
    void press(int key) {
        OffscreenApp::pushKey(key);
        OffscreenApp::runFrames(1);
    }

    // A pixel at polar position (r, degrees) around the window's centre, y downwards as drawn.
    static ofColor polarPixel(double r, double degrees) {
        // floor rounds negative offsets down as well, so probes left of or above the centre land
        // on a consistent pixel.
        const double a = radians(degrees);
        return OffscreenApp::framePixel(W / 2 + int(std::floor(r * std::cos(a))),
                                        H / 2 + int(std::floor(r * std::sin(a))));
    }
    // Keeps a one-pixel margin from every window edge.
    static bool onScreen(double r, double degrees) {
        const double x = W / 2 + r * std::cos(radians(degrees));
        const double y = H / 2 + r * std::sin(radians(degrees));
        return x >= 1 && x < W - 1 && y >= 1 && y < H - 1;
    }

    // Bright pixels in a band around the name's baseline; the kaleidoscope of an empty picture is black.
    static int brightPixelsAroundTheMiddle() {
        // With H = 720 the band spans rows 240 to 389. A pixel counts only if all three channels
        // exceed 128.
        int bright = 0;
        for (const ofColor& c : OffscreenApp::frameRegion(0, H / 2 - 120, W, 150)) {
            bright += c.r > 128 && c.g > 128 && c.b > 128;
        }
        return bright;
    }

    testApp* app = nullptr;
    // Set in SetUp; TearDown drops it before the app is finished.
    std::shared_ptr<MirrorState> mirror;
    std::vector<std::shared_ptr<State<SharedData>>> inertModes;
};

// The mode's state after entering but before any pass: the centred offset, a 320×240 colour camera
// image, and an overlay at full alpha stamped at 5000. segments is only set by the first update.
TEST_F(MirrorMode, SetUpAtStartUpAndSixWedgesFromTheFirstUpdate) {
    EXPECT_FLOAT_EQ(mirror->offset, 0.5f);
    EXPECT_TRUE(mirror->cameraImage.isAllocated());
    EXPECT_EQ(mirror->cameraImage.getWidth(), 320.0f);
    EXPECT_EQ(mirror->cameraImage.getHeight(), 240.0f);
    EXPECT_EQ(mirror->cameraImage.getImageType(), OF_IMAGE_COLOR);
    EXPECT_EQ(mirror->overlay.overlayAlpha, 255);
    EXPECT_EQ(mirror->overlay.overlayStep, 0);
    EXPECT_EQ(mirror->overlay.overlayLastMs, 5000);
    EXPECT_GE(mirror->overlay.overlayUser, 0);
    EXPECT_LT(mirror->overlay.overlayUser, int(shared().users.size()));

    OffscreenApp::runFrames(1);
    EXPECT_EQ(mirror->segments, 6);
}

// Start-up entered the mode once already; leaving and re-entering sets the count to 2 again.
TEST_F(MirrorMode, EnteringSetsTheLoudSoundCountToTwoAndStayingDoesNot) {
    EXPECT_EQ(shared().counter.load(), 2);

    app->modeMachine.changeState("splash");
    shared().counter = 7;
    app->modeMachine.changeState("mirror");
    EXPECT_EQ(shared().counter.load(), 2);

    shared().counter = 9;
    press('2');
    EXPECT_EQ(current(), "mirror");
    EXPECT_EQ(shared().counter.load(), 9) << "'2' keeps the mode without entering it again";
}

// With no frame delivered the camera image is black. (340, 260) is about 316 px from the centre,
// well inside the hexagon.
TEST_F(MirrorMode, BeforeAnyFrameTheWedgesShowTheEmptyPicture) {
    OffscreenApp::runFrames(2);
    EXPECT_EQ(OffscreenApp::framePixel(W / 2, H / 2), ofColor(0, 0, 0));
    EXPECT_EQ(OffscreenApp::framePixel(W / 2 + 300, H / 2 - 100), ofColor(0, 0, 0));
    // The corners lie beyond the hexagon and keep the background.
    EXPECT_EQ(OffscreenApp::framePixel(0, 0), ofColor(195, 229, 239));
}

// Rays start 0.2° inside each rim edge, so they sample one wedge's border. The expected colour is
// interpolated linearly from the apex (0.5, 1) to the rim end (0.5 ± hw, 0): u = 0.5 + side·hw·t
// and v = 1 − t.
TEST_F(MirrorMode, TheUnflippedPictureFillsSixWedgesThatMirrorEachOther) {
    deliver(gradientFrame());
    OffscreenApp::runFrames(1);

    // The apex of every wedge is the picture's bottom middle, untinted.
    expectColorNear(OffscreenApp::framePixel(W / 2, H / 2), gradientAt(0.5f, 1.0f), 3);
    // Along the rim edges the triangle's sides: its left side (the picture's own left) on the edges
    // at 0, 120 and 240 degrees, its right side on those between.
    struct Ray {
        double degrees;
        float t; // the distance from the centre, as a fraction of the rim's
        float side;
    };
    const Ray rays[] = {{0.2, 0.3f, -1},  {0.2, 0.6f, -1}, {0.2, 0.8f, -1},   {179.8, 0.3f, 1},
                        {179.8, 0.8f, 1}, {59.8, 0.5f, 1}, {120.2, 0.5f, -1}, {300.2, 0.4f, 1}};
    const float hw = 0.57735026f;
    for (const Ray& ray : rays) {
        SCOPED_TRACE(std::to_string(ray.degrees) + " degrees at " + std::to_string(ray.t));
        // ASSERT, so a probe that would leave the window stops the test instead of reading outside
        // it.
        ASSERT_TRUE(onScreen(ray.t * H, ray.degrees));
        expectColorNear(polarPixel(ray.t * H, ray.degrees),
                        gradientAt(0.5f + ray.side * hw * ray.t, 1 - ray.t), 4);
    }

    // Each of the six edges two wedges share is a mirror line.
    int compared = 0;
    // Each pair of pixels is taken at the same radius and the same angle either side of an edge at
    // a multiple of 60°. Pairs with either pixel off-screen are skipped.
    for (int edge = 0; edge < 6; ++edge) {
        const double edgeAngle = 60.0 * edge;
        for (double away : {4.0, 11.0, 19.0, 27.0}) {
            for (double r : {60.0, 180.0, 300.0, 420.0, 540.0, 610.0}) {
                if (!onScreen(r, edgeAngle - away) || !onScreen(r, edgeAngle + away)) {
                    continue;
                }
                SCOPED_TRACE("edge " + std::to_string(edge) + ", " + std::to_string(away) +
                             " degrees off, r " + std::to_string(r));
                expectColorNear(polarPixel(r, edgeAngle - away), polarPixel(r, edgeAngle + away), 3);
                ++compared;
            }
        }
    }
    // Requiring more than 90 comparisons keeps the skips from silently emptying the check.
    EXPECT_GT(compared, 90);

    // Beyond the hexagon the frame's clear stays.
    EXPECT_EQ(OffscreenApp::framePixel(0, 0), ofColor(195, 229, 239));
    EXPECT_EQ(OffscreenApp::framePixel(W - 1, H - 1), ofColor(195, 229, 239));
}

TEST_F(MirrorMode, NormalisedTextureCoordinatesAreLeftAsFound) {
    deliver(gradientFrame());
    // This is the ray at 0.2° and half the radius: side −1, t = 0.5, so u = 0.5 − hw/2 and v =
    // 0.5.
    const ofColor reference = gradientAt(0.5f - 0.57735026f * 0.5f, 0.5f);
    // Ending on false restores the default for later tests. Each pass must both leave the setting
    // unchanged and draw the same picture.
    for (bool normalised : {false, true, false}) {
        SCOPED_TRACE(normalised);
        if (normalised) {
            ofEnableNormalizedTexCoords();
        } else {
            ofDisableNormalizedTexCoords();
        }
        OffscreenApp::runFrames(1);
        EXPECT_EQ(ofGetUsingNormalizedTexCoords(), normalised);
        expectColorNear(polarPixel(0.5 * H, 0.2), reference, 4);
    }
}

// Digits turn the names off even when they keep the mirror mode ('2'). 's' and an unmapped key
// leave the names on.
TEST_F(MirrorMode, ModeKeysSwitchAndDigitsSwitchTheNamesOff) {
    struct KeyCase {
        int key;
        const char* mode;
        bool namesAfter;
    };
    const KeyCase cases[] = {
        {'s', "splash", true}, {'1', "soundWheel", false}, {'2', "mirror", false},
        {'3', "space", false}, {'4', "flow", false},       {'x', "mirror", true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)));
        app->modeMachine.changeState("mirror");
        shared().showNames = true;
        press(c.key);
        EXPECT_EQ(current(), c.mode);
        EXPECT_EQ(shared().showNames, c.namesAfter);
    }
}

// Starting from threshold 20, '+' and '−' move it by one, 'd' sets debug and 'D' leaves it false.
// The checks run even for 's', which leaves the mode.
TEST_F(MirrorMode, EveryKeyReachesTheKeyHelpersAlsoAfterLeaving) {
    struct KeyCase {
        int key;
        float threshold;
        bool debug;
        const char* mode;
    };
    const KeyCase cases[] = {
        {'+', 21, false, "mirror"}, {'-', 19, false, "mirror"}, {'d', 20, true, "mirror"},
        {'D', 20, false, "mirror"}, {'s', 20, false, "splash"}, {'2', 20, false, "mirror"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)));
        app->modeMachine.changeState("mirror");
        shared().threshold = 20;
        shared().debug = false;
        shared().learnBackground = false;
        press(c.key);
        EXPECT_EQ(current(), c.mode);
        EXPECT_EQ(shared().threshold, c.threshold);
        EXPECT_EQ(shared().debug, c.debug);
        EXPECT_TRUE(shared().learnBackground) << "every key asks for a background capture";
    }
}

// The desktop size must differ from W×H, or the toggle could not be seen. The extra pass after
// each press lets the resize take effect.
TEST_F(MirrorMode, FTogglesFullScreenAndBack) {
    SDL_DisplayMode display;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0);
    ASSERT_TRUE(display.w != W || display.h != H);

    press('f');
    OffscreenApp::runFrames(1);
    EXPECT_EQ(ofGetWidth(), display.w);
    EXPECT_EQ(ofGetHeight(), display.h);
    EXPECT_EQ(current(), "mirror");

    press('f');
    OffscreenApp::runFrames(1);
    EXPECT_EQ(ofGetWidth(), W);
    EXPECT_EQ(ofGetHeight(), H);
}

TEST_F(MirrorMode, MHidesTheCursorAndASecondMShowsIt) {
    // The program starts with the cursor shown; this window's fixture hides it.
    ofShowCursor();
    // A uniform frame makes every wedge the same colour, so any pixel inside the hexagon shows
    // either the picture or the cursor.
    deliver(cv::Mat(240, 320, CV_8UC3, cv::Scalar(20, 20, 20)));
    OffscreenApp::pushMouse(ofMouseEventArgs::Moved, 200, 100);
    OffscreenApp::runFrames(1);
    const ofColor picture(20, 20, 20);
    const ofColor arrow(255, 255, 255);
    // (202, 108) lies just below and right of the pointer's tip at (200, 100), inside the arrow
    // and also inside the hexagon.
    ASSERT_EQ(OffscreenApp::framePixel(202, 108), arrow);

    press('m');
    EXPECT_TRUE(shared().cursorHidden);
    EXPECT_EQ(OffscreenApp::framePixel(202, 108), picture);

    press('m');
    EXPECT_FALSE(shared().cursorHidden);
    EXPECT_EQ(OffscreenApp::framePixel(202, 108), arrow);
}

TEST_F(MirrorMode, AMousePressDoesNothing) {
    struct Press {
        float x, y;
        int button;
    };
    const Press presses[] = {{0, 0, 0}, {640, 360, 1}, {1279, 719, 2}, {20, 600, 0}};
    shared().learnBackground = false;
    // Presses cover corners, the centre and all three buttons. None may leave the mode, show names
    // or ask for a background capture.
    for (const Press& p : presses) {
        testing::internal::CaptureStdout();
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, p.x, p.y, p.button);
        OffscreenApp::runFrames(1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mouse Pressed in testApp!\n");
        EXPECT_EQ(current(), "mirror");
        EXPECT_FALSE(shared().showNames);
        EXPECT_FALSE(shared().learnBackground);
    }
}

// The clock is moved before 'p', so the overlay is restamped at 6000 instead of keeping 5000.
TEST_F(MirrorMode, PShowsTheNameOverTheKaleidoscopeAndASecondPHidesIt) {
    OffscreenApp::runFrames(1);
    EXPECT_EQ(brightPixelsAroundTheMiddle(), 0);

    OffscreenApp::advanceClock(1000);
    press('p');
    EXPECT_TRUE(shared().showNames);
    EXPECT_EQ(mirror->overlay.overlayLastMs, 6000);
    EXPECT_GT(brightPixelsAroundTheMiddle(), 200);

    press('p');
    EXPECT_FALSE(shared().showNames);
    EXPECT_EQ(mirror->overlay.overlayAlpha, 255);
    EXPECT_EQ(mirror->overlay.overlayStep, 0);
    EXPECT_EQ(brightPixelsAroundTheMiddle(), 0);
}

// Mirror timing: one alpha unit per step with a 352 ms period, so 255 steps bring alpha to 0. The
// step after that switches to the next player.
TEST_F(MirrorMode, TheNameFadesOneStepPer352MillisecondsAndTheNextPlayerComesAtThe256th) {
    ASSERT_GE(shared().users.size(), 2u);
    press('p');
    ASSERT_TRUE(shared().showNames);
    const int first = mirror->overlay.overlayUser;

    // Exactly the period is not enough; one millisecond more is.
    OffscreenApp::advanceClock(352);
    OffscreenApp::runFrames(1);
    EXPECT_EQ(mirror->overlay.overlayStep, 0);
    OffscreenApp::advanceClock(1);
    OffscreenApp::runFrames(1);
    EXPECT_EQ(mirror->overlay.overlayStep, 1);
    EXPECT_EQ(mirror->overlay.overlayAlpha, 254);
    OffscreenApp::runFrames(3);
    EXPECT_EQ(mirror->overlay.overlayStep, 1) << "at most one step per period";

    // Steps 2 to 255 each need one more pass 353 ms later.
    for (int step = 2; step <= 255; ++step) {
        OffscreenApp::advanceClock(353);
        OffscreenApp::runFrames(1);
    }
    EXPECT_EQ(mirror->overlay.overlayStep, 255);
    EXPECT_EQ(mirror->overlay.overlayAlpha, 0);
    EXPECT_EQ(mirror->overlay.overlayUser, first);

    OffscreenApp::advanceClock(353);
    OffscreenApp::runFrames(1);
    EXPECT_EQ(mirror->overlay.overlayStep, 0);
    EXPECT_EQ(mirror->overlay.overlayAlpha, 255);
    EXPECT_EQ(mirror->overlay.overlayUser, (first + 1) % int(shared().users.size()));
}

// Three passes warm up the textures and meshes; the next 30 must allocate nothing.
TEST_F(MirrorMode, PassesAllocateNothingOnceWarmedUp) {
    deliver(gradientFrame());
    OffscreenApp::runFrames(3);

    AllocationCounter::start();
    OffscreenApp::runFrames(30);
    EXPECT_EQ(AllocationCounter::stop(), 0);
}

} // namespace
