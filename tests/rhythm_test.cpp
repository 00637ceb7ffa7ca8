/*
 * Drives the rhythm mode through an offscreen 1280x720 window and checks the ball's motion,
 * bounces, sounds and the shared vision buffers. Each test builds a fresh testApp, adds a
 * RhythmState and makes it current. It then feeds camera frames, keys and mouse events and runs
 * whole update-and-draw frames. The suite shares one window and one temporary folder holding a
 * long silent WAV, both made before any test runs. Frames arrive at 320x240 and the mode works on
 * a half-size 160x120 picture, so one half-size pixel spans 8 window pixels across and 6 down.
 */
#include "RhythmState.h"

#include "OffscreenApp.h"
#include "SharedData.h"
#include "testApp.h"

#include "ofGraphics.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window's expected colour where neither a camera picture nor the ball is drawn.
const ofColor backgroundColour(195, 229, 239);
const ofColor ballRed(214, 38, 49);
// The length of the (10, -5) velocity, sqrt(125) or about 11.18, used to check that a push moves
// the ball by one speed.
const float ballSpeed = std::sqrt(10.0f * 10.0f + 5.0f * 5.0f);
const int sceneLevel = 60;
// Blocks at 200 over a scene at 60 differ by 140, far above the threshold of about 20 the keys
// test starts from.
const int blockLevel = 200;

// Channels are given in OpenCV's stored order; the window test shows the first one drawn as red.
cv::Mat uniformFrame(int first, int second, int third, int width = 320, int height = 240) {
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(first, second, third));
}
cv::Mat greyFrame(int level) {
    return uniformFrame(level, level, level);
}

// A block given in the half-size picture's pixels, corners included, painted into a full-size frame
// on even pixel bounds so that halving keeps its edges sharp.
void paintBlock(cv::Mat& frame, int x0, int y0, int x1, int y1, int level = blockLevel) {
    // Doubling both corners maps a half-size block to full size: x0 = 60, x1 = 119 paints
    // full-size columns 120 to 239, which halve back to exactly 60 to 119.
    frame(cv::Rect(2 * x0, 2 * y0, 2 * (x1 - x0 + 1), 2 * (y1 - y0 + 1))).setTo(cv::Scalar::all(level));
}

// 30 s of silence: a bounce sound that is certainly still playing at the next update.
bool writeLongSilence(const std::string& path) {
    const std::uint32_t rate = 8000;
    // 8 kHz, 16-bit mono for 30 s: 8000 * 30 * 2 = 480000 data bytes.
    const std::uint32_t dataBytes = rate * 30 * 2;
    std::ofstream out(path, std::ios::binary);
    // WAV fields are little-endian, so the lowest byte goes out first.
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(char((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&out](std::uint16_t v) {
        out.put(char(v & 0xff));
        out.put(char(v >> 8));
    };
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes plus the data.
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    // Byte rate and block align follow from one 2-byte sample per frame.
    put32(rate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(dataBytes);
    const std::vector<char> silence(dataBytes, 0);
    out.write(silence.data(), std::streamsize(silence.size()));
    // Reports failure if any write to the stream failed.
    return bool(out);
}

class Rhythm : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        OffscreenApp::open(1280, 720);
        // mkdtemp rewrites the X's in place, so the pattern must be a writable array, not a
        // literal pointer.
        char pattern[] = "/tmp/quillmere-rhythm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        longSound = folder + "/long.wav";
        ASSERT_TRUE(writeLongSilence(longSound));
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(folder, ignored);
    }

    // Start-up as the program runs it, with the rhythm mode added afterwards and made current.
    void SetUp() override {
        // A new app per test keeps ball position, threshold and flags from leaking between tests.
        app = new testApp;
        OffscreenApp::start(app);
        mode = std::make_shared<RhythmState>();
        app->modeMachine.addState(mode);
        app->modeMachine.changeState("rhythm");
        ASSERT_EQ(current(), "rhythm");
    }
    void TearDown() override { OffscreenApp::finish(); }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }
    // A reference into the mode, so tests can set position, velocity and the sound counter
    // directly.
    Ball& ball() { return mode->ball; }

    // Hands a frame over the way the camera's thread does.
    void deliver(const cv::Mat& frame) {
        // Cloning keeps the published frame from sharing pixels with a Mat the test goes on to
        // paint or reuse.
        cv::Mat copy = frame.clone();
        shared().cam.handOver().publish(copy);
    }

    void learnBackground(int level = sceneLevel) {
        // A plain grey frame with the learn flag set makes one update capture it as the
        // background; the assertion that no contours appear confirms it was learned.
        deliver(greyFrame(level));
        shared().learnBackground = true;
        OffscreenApp::runFrames(1);
        ASSERT_EQ(shared().contourFinder.size(), 0u);
    }

    // The next update's motion step brings the ball's centre to `at`.
    void aimBall(ofVec2f at, ofVec2f vel = ofVec2f(10, -5)) {
        ball().vel = vel;
        // Backing off by one velocity step means the update's move lands on `at`: at (640, 360)
        // with (10, -5) starts the ball at (630, 365).
        ball().pos = at - vel;
    }

    void press(int key) {
        OffscreenApp::pushKey(key);
        OffscreenApp::runFrames(1);
    }

    static std::string folder;
    static std::string longSound;
    testApp* app = nullptr;
    std::shared_ptr<RhythmState> mode;
};

std::string Rhythm::folder;
std::string Rhythm::longSound;

// Counts near-black pixels, all channels below 5, which is how the debug overlay's black text is
// detected.
int blackPixels(const std::vector<ofColor>& region) {
    int count = 0;
    for (const ofColor& c : region) {
        count += c.r < 5 && c.g < 5 && c.b < 5;
    }
    return count;
}

TEST_F(Rhythm, SetupPaintsTheBallRedAndSizesItsContourSpaceAtHalfTheCamera) {
    // A 320x240 camera at scale 0.5 gives the 160x120 contour space checked below.
    EXPECT_EQ(mode->contourScale, 0.5f);
    EXPECT_EQ(ball().contourWidth, 160);
    EXPECT_EQ(ball().contourHeight, 120);
    EXPECT_EQ(ball().col, shared().palette[1]);
    EXPECT_TRUE(ball().bounceSound.isLoaded());
    EXPECT_TRUE(shared().sound.isLoaded());
    EXPECT_FALSE(shared().sound.getIsPlaying());
}

TEST_F(Rhythm, WithoutACameraTheBallBouncesOffTheWindowEdges) {
    // From (640, 360) at (10, -5), 59 updates reach (1230, 65), which sits exactly on the right
    // limit.
    ASSERT_EQ(ball().pos, ofVec2f(640, 360));
    OffscreenApp::runFrames(59);
    EXPECT_EQ(ball().pos, ofVec2f(1230, 65)) << "exactly on the right limit, no bounce yet";
    EXPECT_EQ(ball().vel, ofVec2f(10, -5));

    OffscreenApp::runFrames(1); // 60th update: x 1240 passes 1230
    EXPECT_EQ(ball().pos, ofVec2f(1230, 60));
    EXPECT_EQ(ball().vel, ofVec2f(-10, -5));
    EXPECT_EQ(ball().framesSinceSound, 0);
    EXPECT_TRUE(ball().bounceSound.getIsPlaying());

    OffscreenApp::runFrames(2); // 62nd: y exactly 50
    EXPECT_EQ(ball().pos, ofVec2f(1210, 50));
    EXPECT_EQ(ball().vel, ofVec2f(-10, -5));

    // The y would be 45, so it is held at 50 and vy flips, but only 3 updates have passed since
    // the last sound, so the test expects none.
    OffscreenApp::runFrames(1); // 63rd: y 45 bounces off the top, too soon to sound
    EXPECT_EQ(ball().pos, ofVec2f(1200, 50));
    EXPECT_EQ(ball().vel, ofVec2f(-10, 5));
    EXPECT_EQ(ball().framesSinceSound, 3);

    EXPECT_FALSE(shared().hasFrame());
    EXPECT_EQ(shared().contourFinder.size(), 0u);
    EXPECT_FALSE(shared().sound.getIsPlaying()) << "the shared player is never played";
}

// The table expects a sound only when at least 10 updates have passed and the player is idle;
// otherwise the counter just rises by one.
TEST_F(Rhythm, ABounceSoundsOnlyAfterTenQuietUpdatesAndNeverOverItself) {
    struct GapCase {
        int framesSinceSound; // before the update that bounces
        bool stillPlaying;
        bool sounds;
    };
    const GapCase cases[] = {
        {0, false, false}, {9, false, false}, {10, false, true}, {40, false, true}, {40, true, false}};
    for (const GapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.framesSinceSound << (c.stillPlaying ? ", playing" : ""));
        if (c.stillPlaying) {
            // The 30 s silent file keeps the player busy through the update, so the bounce finds
            // it still playing.
            ASSERT_TRUE(ball().bounceSound.loadSound(longSound));
            ball().bounceSound.play();
        } else {
            ball().bounceSound.stop();
        }
        ball().framesSinceSound = c.framesSinceSound;
        // 1235 lies past the right limit of 1230, so this update must reverse vx.
        aimBall(ofVec2f(1235, 360)); // past the right limit

        OffscreenApp::runFrames(1);
        EXPECT_EQ(ball().vel.x, -10);
        EXPECT_EQ(ball().framesSinceSound, c.sounds ? 0 : c.framesSinceSound + 1);
        if (c.sounds) {
            EXPECT_TRUE(ball().bounceSound.getIsPlaying());
        }
    }
}

TEST_F(Rhythm, BeforeAnyFrameTheBallIsDrawnOverTheBackground) {
    OffscreenApp::runFrames(1);
    // One update moves the ball from (640, 360) by (10, -5).
    ASSERT_EQ(ball().pos, ofVec2f(650, 355));
    EXPECT_EQ(OffscreenApp::framePixel(650, 355), ballRed);
    // The point (35, -20) from the centre, about 40 px away, should be inside the red ball, and
    // the point 60 px to the right should be outside it.
    EXPECT_EQ(OffscreenApp::framePixel(650 + 35, 355 - 20), ballRed);
    EXPECT_EQ(OffscreenApp::framePixel(650 + 60, 355), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(10, 10), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(1270, 710), backgroundColour);
    // This bottom-left strip is where the debug status text appears, so it must be free of black
    // until debug is switched on.
    EXPECT_EQ(blackPixels(OffscreenApp::frameRegion(0, 560, 600, 120)), 0);

    press('d'); // the overlay's status text is black
    ASSERT_TRUE(shared().debug);
    EXPECT_GT(blackPixels(OffscreenApp::frameRegion(0, 560, 600, 120)), 50);
}

TEST_F(Rhythm, TheCameraPictureFillsTheWindowUnmirroredUnderTheBall) {
    cv::Mat frame = uniformFrame(200, 50, 10);
    // The right half of the frame swaps the channel order, so the picture's left and right halves
    // can be told apart in the window.
    frame(cv::Rect(160, 0, 160, 240)).setTo(cv::Scalar(10, 50, 200));
    deliver(frame);
    OffscreenApp::runFrames(1);

    const ofColor left(200, 50, 10); // the first channel is drawn as red
    const ofColor right(10, 50, 200);
    for (int y : {0, 200, 719}) {
        EXPECT_EQ(OffscreenApp::framePixel(0, y), left) << y;
        // Columns 630 and 645 straddle the window's midline at 640, where the frame's halves meet
        // if the picture is not mirrored.
        EXPECT_EQ(OffscreenApp::framePixel(630, y), left) << y;
        EXPECT_EQ(OffscreenApp::framePixel(645, y), right) << y;
        EXPECT_EQ(OffscreenApp::framePixel(1279, y), right) << y;
    }
    EXPECT_EQ(OffscreenApp::framePixel(650, 355), ballRed) << "the ball is drawn over the picture";
}

TEST_F(Rhythm, TheHalfSizePictureIsRoundedFromTheFrameAndReadAsBlueGreenRed) {
    struct SizeCase {
        int width, height;
        cv::Size half;
    };
    const SizeCase cases[] = {
        {320, 240, {160, 120}}, {321, 241, {161, 121}}, {640, 480, {320, 240}}, {99, 51, {50, 26}}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        deliver(uniformFrame(200, 50, 10, c.width, c.height));
        OffscreenApp::runFrames(1);
        EXPECT_EQ(shared().small.size(), c.half);
        EXPECT_EQ(shared().small.type(), CV_8UC3);
        EXPECT_EQ(shared().gray.size(), c.half);
        // Read as blue-green-red, (200, 50, 10) converts to 0.114*200 + 0.587*50 + 0.299*10 =
        // about 55.1, which is stored as 55.
        EXPECT_EQ(shared().gray.at<unsigned char>(c.half.height / 2, c.half.width / 2), 55);
        EXPECT_EQ(shared().grayDiff.size(), c.half);
    }
}

TEST_F(Rhythm, TheWindowCentreLiesAtTheCentreOfContourSpace) {
    struct BlockCase {
        int x0, y0, x1, y1; // in the half-size picture
        bool bounces;
    };
    // Only the first block covers the half-size point (80, 60); each of the others is shifted 12
    // half-size pixels in x or y so that it just misses that point. This shows that the window
    // centre (640, 360) maps there.
    const BlockCase cases[] = {
        {70, 50, 90, 70, true},  {58, 50, 78, 70, false}, {82, 50, 102, 70, false},
        {70, 38, 90, 58, false}, {70, 62, 90, 82, false},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << ", " << c.y0 << " to " << c.x1 << ", " << c.y1);
        learnBackground();
        cv::Mat frame = greyFrame(sceneLevel);
        paintBlock(frame, c.x0, c.y0, c.x1, c.y1);
        deliver(frame);
        aimBall(ofVec2f(640, 360));

        OffscreenApp::runFrames(1);
        ASSERT_EQ(shared().contourFinder.size(), 1u);
        // A bounce flips both velocity components: (10, -5) becomes (-10, 5).
        EXPECT_EQ(ball().vel, c.bounces ? ofVec2f(-10, 5) : ofVec2f(10, -5));
    }
}

TEST_F(Rhythm, ABrightBlockUnderTheBallTurnsItBackAwayFromTheBlock) {
    struct SoundCase {
        int framesSinceSound;
        bool sounds;
    };
    const SoundCase cases[] = {{20, true}, {5, false}};
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.framesSinceSound);
        learnBackground();
        EXPECT_EQ(shared().small.size(), cv::Size(160, 120));
        EXPECT_EQ(shared().grayBg.size(), cv::Size(160, 120));

        cv::Mat frame = greyFrame(sceneLevel);
        // This block spans x 60 to 119, so its centroid near x 89.5 lies right of the ball's
        // half-size x of 80.
        paintBlock(frame, 60, 40, 119, 79); // centroid right of the window centre
        deliver(frame);
        aimBall(ofVec2f(640, 360));
        ball().bounceSound.stop();
        ball().framesSinceSound = c.framesSinceSound;

        OffscreenApp::runFrames(1);
        ASSERT_EQ(shared().contourFinder.size(), 1u);
        EXPECT_EQ(ball().vel, ofVec2f(-10, 5));
        // The ball ends one speed from its aimed point, pushed along the line away from the
        // centroid, so its x falls below 629.
        EXPECT_NEAR((ball().pos - ofVec2f(640, 360)).length(), ballSpeed, 1e-3);
        EXPECT_LT(ball().pos.x, 640 - 11) << "pushed away from the block's centre";
        EXPECT_EQ(ball().framesSinceSound, c.sounds ? 0 : c.framesSinceSound + 1);
        EXPECT_EQ(ball().bounceSound.getIsPlaying(), c.sounds);
        // Rows come first in at(): (60, 80) lies inside the block, while (10, 10) is untouched
        // scene.
        EXPECT_EQ(shared().grayDiff.at<unsigned char>(60, 80), 255);
        EXPECT_EQ(shared().grayDiff.at<unsigned char>(10, 10), 0);
    }
}

TEST_F(Rhythm, ABallRunningIntoAnOutlineBouncesOnceAndLeaves) {
    learnBackground();
    cv::Mat frame = greyFrame(sceneLevel);
    // Half-size columns 100 to 139 start at 100 * 8 = 800 in the window.
    paintBlock(frame, 100, 20, 139, 99); // from x = 800 to 1112 in the window
    deliver(frame);
    ball().pos = ofVec2f(700, 360);
    ball().vel = ofVec2f(10, -5);

    int reversals = 0;
    bool rimOverlappedWithoutBouncing = false;
    for (int update = 0; update < 30; ++update) {
        const float velX = ball().vel.x;
        OffscreenApp::runFrames(1);
        reversals += ball().vel.x != velX;
        // Records whether the ball's rim crossed x 800 before any reversal, showing that only the
        // centre's position triggers a bounce.
        rimOverlappedWithoutBouncing |= reversals == 0 && ball().pos.x + ball().radius > 800;
    }
    EXPECT_EQ(reversals, 1);
    EXPECT_TRUE(rimOverlappedWithoutBouncing) << "only the centre counts";
    EXPECT_LT(ball().pos.x, 700);
    EXPECT_EQ(ball().vel, ofVec2f(-10, 5));
}

TEST_F(Rhythm, TheLastOutlinesAreTestedOnEveryUpdateWithoutAFrame) {
    // A hand-made mask stands in for a camera difference; its contour should stay and be tested on
    // each update, even though no frame arrives.
    cv::Mat found(120, 160, CV_8UC1, cv::Scalar(0));
    found(cv::Rect(60, 40, 60, 40)).setTo(cv::Scalar(255));
    shared().contourFinder.setThreshold(20);
    shared().contourFinder.findContours(found);
    ASSERT_EQ(shared().contourFinder.size(), 1u);

    for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE(update);
        aimBall(ofVec2f(640, 360));
        OffscreenApp::runFrames(1);
        EXPECT_FALSE(shared().hasFrame());
        EXPECT_EQ(shared().contourFinder.size(), 1u);
        EXPECT_EQ(ball().vel, ofVec2f(-10, 5));
    }
}

TEST_F(Rhythm, InsideTwoOverlappingHullsTheBallKeepsItsDirectionAndIsPushedTwice) {
    learnBackground();
    cv::Mat frame = greyFrame(sceneLevel);
    // A bracket open to the right, and a block in its mouth: two contours whose hulls overlap,
    // both centred on (100, 60), to the right of the window centre.
    paintBlock(frame, 60, 30, 69, 90);
    paintBlock(frame, 60, 30, 140, 39);
    paintBlock(frame, 60, 81, 140, 90);
    // The bracket's three bars and the inner block give two outer contours. Both are centred on
    // half-size y 60, level with the ball, so each push is purely leftward.
    paintBlock(frame, 75, 45, 125, 75);
    deliver(frame);
    aimBall(ofVec2f(640, 360));

    OffscreenApp::runFrames(1);
    ASSERT_EQ(shared().contourFinder.size(), 2u);
    // Two flips cancel, so the velocity is unchanged, while the two pushes add to 2 * ballSpeed of
    // leftward movement.
    EXPECT_EQ(ball().vel, ofVec2f(10, -5));
    EXPECT_NEAR(ball().pos.x, 640 - 2 * ballSpeed, 1e-3);
    EXPECT_NEAR(ball().pos.y, 360, 1e-3);
}

TEST_F(Rhythm, ABackgroundLearnedAtFullSizeIsLearnedAnewRatherThanCompared) {
    // The options mode is expected to learn its background at the full 320x240 frame size.
    app->modeMachine.changeState("options");
    deliver(greyFrame(sceneLevel));
    OffscreenApp::runFrames(1);
    ASSERT_EQ(shared().grayBg.size(), cv::Size(320, 240));
    ASSERT_FALSE(shared().learnBackground);

    app->modeMachine.changeState("rhythm");
    cv::Mat frame = greyFrame(sceneLevel);
    paintBlock(frame, 20, 20, 60, 60);
    deliver(frame);
    OffscreenApp::runFrames(1);
    EXPECT_EQ(shared().grayBg.size(), cv::Size(160, 120));
    // The size mismatch makes the background get learned anew from this frame, block included. So
    // the difference is all zero and no contours appear.
    EXPECT_EQ(cv::countNonZero(shared().grayBg != shared().gray), 0);
    EXPECT_FALSE(shared().learnBackground);
    EXPECT_EQ(cv::countNonZero(shared().grayDiff), 0);
    EXPECT_EQ(shared().contourFinder.size(), 0u);

    // From then on the half-size background is kept and compared with.
    deliver(greyFrame(sceneLevel));
    OffscreenApp::runFrames(1);
    // The next plain frame differs from the stored block at 200, giving one contour.
    EXPECT_EQ(shared().grayBg.at<unsigned char>(40, 40), blockLevel);
    EXPECT_EQ(shared().contourFinder.size(), 1u);
}

TEST_F(Rhythm, EveryKeyRequestsACaptureAndReachesTheSharedHelpers) {
    struct KeyCase {
        int key;
        float threshold;
        bool debug;
    };
    // Threshold starts at 20: '+' raises it by one and '-' lowers it by one. 'd' toggles debug,
    // while 'D' and space leave it unchanged; every key sets the learn flag.
    const KeyCase cases[] = {{'a', 20, false}, {'+', 21, false}, {'-', 20, false}, {'-', 19, false},
                             {'d', 19, true},  {'D', 19, true},  {' ', 19, true},  {'d', 19, false}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(char(c.key));
        shared().learnBackground = false;
        press(c.key);
        EXPECT_TRUE(shared().learnBackground);
        EXPECT_EQ(shared().threshold, c.threshold);
        EXPECT_EQ(shared().debug, c.debug);
        EXPECT_EQ(current(), "rhythm");
    }
}

TEST_F(Rhythm, SLeavesForTheMenuStillReachingTheHelpersAndTheBallWaits) {
    OffscreenApp::runFrames(3);
    const ofVec2f pos = ball().pos;
    shared().learnBackground = false;
    // 's' still passes through the shared key handling before switching, so the learn flag,
    // threshold and debug values are checked afterwards.
    press('s');
    EXPECT_EQ(current(), "splash");
    EXPECT_TRUE(shared().learnBackground);
    EXPECT_EQ(shared().threshold, 20.0f);
    EXPECT_FALSE(shared().debug);

    OffscreenApp::runFrames(5);
    // Updates run only for the current mode, so the ball stays put until rhythm is current again,
    // then moves one step.
    EXPECT_EQ(ball().pos, pos) << "the ball stands still while another mode runs";
    app->modeMachine.changeState("rhythm");
    OffscreenApp::runFrames(1);
    EXPECT_EQ(ball().pos, pos + ofVec2f(10, -5));
}

TEST_F(Rhythm, AnyMousePressLeavesForTheMenu) {
    struct PressCase {
        float x, y;
        int button;
    };
    const PressCase cases[] = {{640, 360, 0}, {0, 0, 0}, {1279, 719, 2}, {20, 700, 1}};
    for (const PressCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " button " << c.button);
        app->modeMachine.changeState("rhythm");
        // Captures and discards anything printed during the press, keeping the test output quiet.
        testing::internal::CaptureStdout();
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, c.x, c.y, c.button);
        // Each press is paired with a release, so every case leaves no button held before the next
        // one.
        OffscreenApp::pushMouse(ofMouseEventArgs::Released, c.x, c.y, c.button);
        OffscreenApp::runFrames(1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(current(), "splash");
    }
}

} // namespace
