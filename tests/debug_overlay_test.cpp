/*
 * Tests the debug overlay at three levels: the status-text formatter alone, the overlay drawn
 * straight from a SharedData onto an offscreen window, and the overlay inside the whole program's
 * settings screen. The program-level test runs on a fake clock and receives camera frames through
 * the camera's hand-over. Drawing tests read pixels back. Many repaint the backdrop, draw the
 * expected labels and text by hand, read the same region again, and require zero differing pixels.
 */
#include "DebugOverlay.h"

#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "SharedData.h"
#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGraphics.h"
#include "testApp.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

const int W = 1280;
const int H = 720;
// Every drawing test starts from this grey, so any pixel still this colour was not drawn on.
const ofColor backdrop(128, 128, 128);

// Runs the formatter on a new string, so each expectation sees only one call's output.
std::string statusText(float threshold, std::size_t blobs, float fps) {
    std::string text;
    writeDebugStatus(text, threshold, blobs, fps);
    return text;
}

TEST(DebugStatusText, FourLinesWithFloatsInSixSignificantDigits) {
    EXPECT_EQ(statusText(20, 0, 60), "bg subtraction and blob detection\n"
                                     "press ' ' to capture bg\n"
                                     "threshold 20 (press: +/-)\n"
                                     "num blobs found 0, fps: 60");
    struct LineCase {
        float threshold;
        std::size_t blobs;
        float fps;
        const char* lastTwoLines;
    };
    // Floats print with six significant digits: 59.94006 becomes 59.9401, 1234567 becomes
    // 1.23457e+06, and whole values such as 20 print with no decimal point.
    const LineCase cases[] = {
        {21, 0, 60, "threshold 21 (press: +/-)\nnum blobs found 0, fps: 60"},
        {255, 3, 59.94006f, "threshold 255 (press: +/-)\nnum blobs found 3, fps: 59.9401"},
        {0, 12, 30.5f, "threshold 0 (press: +/-)\nnum blobs found 12, fps: 30.5"},
        {20, 1, 1234567.0f, "threshold 20 (press: +/-)\nnum blobs found 1, fps: 1.23457e+06"},
    };
    const std::string firstTwoLines = "bg subtraction and blob detection\npress ' ' to capture bg\n";
    for (const LineCase& c : cases) {
        EXPECT_EQ(statusText(c.threshold, c.blobs, c.fps), firstTwoLines + c.lastTwoLines);
    }
}

TEST(DebugStatusText, RewritesTheBufferItIsGiven) {
    std::string text = "left over from before";
    // The longer text goes in first, so any leftover characters after the second call would make
    // the strings differ; the buffer must be replaced, not appended to.
    writeDebugStatus(text, 200, 123, 59.94006f);
    writeDebugStatus(text, 20, 0, 60);
    EXPECT_EQ(text, statusText(20, 0, 60));
}

// Checks the 3 x 3 block around the point, allowing one pixel of slack in where a line lands; only
// exact pure yellow counts.
bool yellowNear(int x, int y) {
    for (const ofColor& c : OffscreenApp::readRegion(x - 1, y - 1, 3, 3)) {
        if (c == ofColor(255, 255, 0)) {
            return true;
        }
    }
    return false;
}

// Compares two readings position by position over their common length; 0 means the drawn region
// matches the hand-drawn reference.
int differingPixels(const std::vector<ofColor>& a, const std::vector<ofColor>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += a[i] != b[i];
    }
    return count;
}

class DebugOverlay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(W, H); }

    // Each test gets a new SharedData with debug on and threshold 20, the value the expected
    // status text shows.
    void SetUp() override {
        shared = std::make_unique<SharedData>();
        shared->threshold = 20;
        shared->debug = true;
        ofBackground(backdrop);
    }

    // Two squares in the difference picture, so two contours with square hulls.
    void findTwoSquares() {
        // The squares cover (40, 30)-(99, 89) and (200, 100)-(239, 139) in a 320 x 240 picture.
        // With threshold 128, the 255-valued squares stand out from the 0 background, giving
        // exactly two contours.
        shared->grayDiff = cv::Mat(240, 320, CV_8UC1, cv::Scalar(0));
        shared->grayDiff(cv::Rect(40, 30, 60, 60)).setTo(cv::Scalar(255));
        shared->grayDiff(cv::Rect(200, 100, 40, 40)).setTo(cv::Scalar(255));
        shared->contourFinder.setThreshold(128);
        shared->contourFinder.findContours(shared->grayDiff);
        ASSERT_EQ(shared->contourFinder.size(), 2u);
    }

    std::unique_ptr<SharedData> shared;
};

TEST_F(DebugOverlay, SwitchedOffItDrawsNothingAndKeepsTheColour) {
    // Pictures and contours are all present, so only the switch can explain an untouched window
    // and an unchanged colour.
    shared->debug = false;
    shared->small = cv::Mat(36, 48, CV_8UC3, cv::Scalar(200, 60, 10));
    shared->gray = cv::Mat(240, 320, CV_8UC1, cv::Scalar(90));
    findTwoSquares();
    ofSetColor(10, 20, 30, 40);
    shared->drawDebug();
    EXPECT_EQ(ofGetCurrentColor(), ofColor(10, 20, 30, 40));
    for (const ofColor& c : OffscreenApp::readRegion(0, 0, W, H)) {
        ASSERT_EQ(c, backdrop);
    }
}

TEST_F(DebugOverlay, BeforeAnyPictureOnlyTheLabelsAndTheBlackTextAreDrawn) {
    // 60 is the rate reported before any frame is measured, and the hand-drawn text below assumes
    // it.
    ASSERT_EQ(ofGetFrameRate(), 60.0f) << "no frame rate estimate yet";
    ofSetColor(255, 0, 0);
    shared->drawDebug();
    EXPECT_EQ(ofGetCurrentColor(), ofColor(0, 0, 0, 255)) << "the colour is left black";
    const std::vector<ofColor> drawn = OffscreenApp::readRegion(0, 0, W, H);

    // Repaints the backdrop and draws by hand what the overlay should show: white labels at the
    // four panel corners and the black status text at (20, 600).
    ofBackground(backdrop);
    ofSetColor(255);
    ofDrawBitmapString("Color Image", 20, 20);
    ofDrawBitmapString("GrayImage", 360, 20);
    ofDrawBitmapString("grayBg", 20, 280);
    ofDrawBitmapString("grayDiff", 360, 280);
    ofSetColor(0);
    ofDrawBitmapString("bg subtraction and blob detection\npress ' ' to capture bg\n"
                       "threshold 20 (press: +/-)\nnum blobs found 0, fps: 60",
                       20, 600);
    const std::vector<ofColor> expected = OffscreenApp::readRegion(0, 0, W, H);
    EXPECT_EQ(differingPixels(drawn, expected), 0);
}

TEST_F(DebugOverlay, ThePicturesSitInTheirPanelsAtTheirOwnSize) {
    shared->small = cv::Mat(36, 48, CV_8UC3, cv::Scalar(200, 60, 10));
    shared->gray = cv::Mat(240, 320, CV_8UC1, cv::Scalar(90));
    shared->grayBg = cv::Mat(240, 320, CV_8UC1, cv::Scalar(140));
    shared->grayDiff = cv::Mat(240, 320, CV_8UC1, cv::Scalar(60));
    shared->drawDebug();

    struct Panel {
        const char* label;
        int x, y, width, height;
        ofColor colour;
    };
    const Panel panels[] = {
        {"Color Image", 20, 20, 48, 36, ofColor(200, 60, 10)},
        {"GrayImage", 360, 20, 320, 240, ofColor(90, 90, 90)},
        {"grayBg", 20, 280, 320, 240, ofColor(140, 140, 140)},
        {"grayDiff", 360, 280, 320, 240, ofColor(60, 60, 60)},
    };
    // In each panel, the last pixel and the centre pixel must carry the picture's colour, while
    // the pixels just right and just below must be backdrop. This shows the picture sits at the
    // panel corner at its own size: 48 x 36 for the colour image, 320 x 240 for the rest.
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.label);
        const int right = p.x + p.width - 1;
        const int bottom = p.y + p.height - 1;
        EXPECT_EQ(OffscreenApp::readPixel(right, bottom), p.colour);
        EXPECT_EQ(OffscreenApp::readPixel(p.x + p.width / 2, p.y + p.height / 2), p.colour);
        EXPECT_EQ(OffscreenApp::readPixel(right + 1, bottom), backdrop);
        EXPECT_EQ(OffscreenApp::readPixel(right, bottom + 1), backdrop);
        // The label is white, written from the panel's corner with the corner as its baseline.
        int white = 0;
        // The search spans the eight rows above the corner and 7 pixels per label character; more
        // than 20 white pixels there show the label was written.
        for (const ofColor& c :
             OffscreenApp::readRegion(p.x, p.y - 8, 7 * int(std::string(p.label).size()), 8)) {
            white += c == ofColor(255, 255, 255);
        }
        EXPECT_GT(white, 20);
    }
}

TEST_F(DebugOverlay, HullsAreDrawnInYellowMovedBy360And540) {
    findTwoSquares();
    ofSetColor(255, 0, 0);
    shared->drawDebug();

    struct HullPoint {
        int x, y;
    };
    // Points on the edges of the hulls (40, 30)-(99, 89) and (200, 100)-(239, 139).
    const HullPoint onOutline[] = {{70, 30},   {40, 60},   {99, 60},  {70, 89},
                                   {220, 100}, {239, 120}, {200, 120}};
    for (const HullPoint& p : onOutline) {
        // Each edge point is shifted 360 across and 540 down, to where the overlay draws the
        // hulls.
        EXPECT_TRUE(yellowNear(p.x + 360, p.y + 540)) << p.x << ", " << p.y;
    }
    // An outline, not a filled area, and nothing where the hull is without the move.
    EXPECT_EQ(OffscreenApp::readPixel(70 + 360, 60 + 540), backdrop);
    EXPECT_EQ(OffscreenApp::readPixel(220 + 360, 120 + 540), backdrop);
    EXPECT_FALSE(yellowNear(220, 100));
    EXPECT_FALSE(yellowNear(70 + 360, 30 + 280)) << "the difference panel shows the square, not its hull";
    EXPECT_EQ(ofGetCurrentColor(), ofColor(0, 0, 0, 255));
}

// The whole program on its settings screen: the overlay's numbers come from where they live, the
// frame rate from the clock the loop runs by, the threshold from the keys, the contours from the
// background subtraction.
class DebugOverlayOnTheSettingsScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(W, H); }

    // The clock is held at 5000 ms, so the measured frame rate depends only on how far each pass
    // advances it. Start-up output is captured, and each test then runs on the "options" state.
    void SetUp() override {
        OffscreenApp::setClock(5000);
        app = new testApp;
        {
            OutputCapture quiet;
            OffscreenApp::start(app);
        }
        app->modeMachine.changeState("options");
        ASSERT_EQ(app->modeMachine.getCurrentState()->getName(), "options");
    }
    void TearDown() override {
        // Shutdown output is captured too, and the clock goes back to running on its own.
        OutputCapture quiet;
        OffscreenApp::finish();
        OffscreenApp::useRealClock();
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }

    // Hands a frame over the way the camera's thread does.
    void deliver(const cv::Mat& frame) {
        // A deep copy, so whatever the hand-over does with it cannot touch the caller's picture;
        // the test reuses the scene afterwards.
        cv::Mat copy = frame.clone();
        shared().cam.handOver().publish(copy);
    }

    // One pass of the loop, `millis` after the one before.
    void pass(uint64_t millis) {
        OffscreenApp::advanceClock(millis);
        OffscreenApp::runFrames(1);
    }

    testApp* app = nullptr;
};

TEST_F(DebugOverlayOnTheSettingsScreen,
       TheTextShowsTheRaisedThresholdTheContoursFoundAndTheMeasuredFrameRate) {
    // A flat grey scene; every key also asks for a new background, which is taken from it.
    const cv::Mat scene(240, 320, CV_8UC3, cv::Scalar(90, 90, 90));
    deliver(scene);
    // 'd' turns the overlay on and '+' raises the threshold from 20 to 21, both handled in the
    // same pass.
    OffscreenApp::pushKey('d');
    OffscreenApp::pushKey('+');
    pass(16);
    ASSERT_TRUE(shared().debug);

    // Two bright squares come into the top right of the scene, far from where the text lies over
    // the camera picture.
    cv::Mat withSquares = scene.clone();
    withSquares(cv::Rect(200, 20, 40, 40)).setTo(cv::Scalar::all(255));
    withSquares(cv::Rect(260, 100, 30, 30)).setTo(cv::Scalar::all(255));
    deliver(withSquares);
    pass(16);

    ASSERT_EQ(shared().contourFinder.size(), 2u);

    // Seven frames in the 1001 ms since start-up: 6.993007 frames a second. The frame after shows it.
    for (int frame = 3; frame < 7; ++frame) {
        pass(16);
    }
    // Frame 7 completes the 1001 ms: 6 x 16 = 96, plus the 905 here.
    pass(1001 - 6 * 16);
    pass(16);

    // The text over the camera picture, which shows the flat scene there.
    const int top = 580, height = 80, width = 400;
    // Reads the last frame's text area, then paints grey 90 (the flat scene) with the expected
    // text on top; 6.993007 prints as 6.99301.
    const std::vector<ofColor> drawn = OffscreenApp::frameRegion(0, top, width, height);
    ofSetColor(90);
    ofRect(0, top, width, height);
    ofSetColor(0);
    ofDrawBitmapString("bg subtraction and blob detection\npress ' ' to capture bg\n"
                       "threshold 21 (press: +/-)\nnum blobs found 2, fps: 6.99301",
                       20, 600);
    const std::vector<ofColor> expected = OffscreenApp::readRegion(0, top, width, height);
    EXPECT_EQ(differingPixels(drawn, expected), 0);
}

} // namespace
