/*
 * Drives the "options" state of testApp in an offscreen 1280x720 window and checks what it draws,
 * how it turns camera frames into a grey picture, a learned background and a thresholded
 * difference, and how it answers mouse presses and keys. Each test starts from a fresh app
 * switched to the options state, and the offscreen app is finished afterwards. Frames reach the
 * state only through the camera hand-over in SharedData and are processed on the next runFrames
 * call, so tests deliver a frame, run frames, then read SharedData or the rendered pixels.
 */
#include "OffscreenApp.h"
#include "SharedData.h"
#include "testApp.h"

#include "ofGraphics.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <string>

namespace {

// Colour of every pixel the options screen leaves undrawn, compared exactly against rendered
// pixels.
const ofColor backgroundColour(195, 229, 239);
// Fill colour of the video button drawn at (50, 50) with size 50, so its centre is (75, 75).
const ofColor buttonRed(214, 38, 49);

// The scalar follows OpenCV's blue, green, red order, so uniformFrame(b, g, r) puts b in the first
// channel of a 320x240 frame.
cv::Mat uniformFrame(int b, int g, int r) {
    return cv::Mat(240, 320, CV_8UC3, cv::Scalar(b, g, r));
}
cv::Mat greyFrame(int level) {
    return uniformFrame(level, level, level);
}

class Settings : public ::testing::Test {
  protected:
    // The window must exist before the app starts, and the state change comes after start so the
    // machine already holds its states; the ASSERT stops the test if the switch did not take.
    void SetUp() override {
        OffscreenApp::open(1280, 720);
        app = new testApp;
        OffscreenApp::start(app);
        app->modeMachine.changeState("options");
        ASSERT_EQ(current(), "options");
    }
    void TearDown() override { OffscreenApp::finish(); }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }

    // Hands a frame over the way the camera's thread does.
    void deliver(const cv::Mat& frame) {
        // The clone gives the hand-over its own buffer, so the caller's Mat and the published
        // frame never share pixels.
        cv::Mat copy = frame.clone();
        shared().cam.handOver().publish(copy);
    }

    // Output is captured from the press through one frame, so the returned text holds whatever the
    // app and state print for this click; press and release are both queued before the frame that
    // handles them.
    std::string click(float x, float y) {
        testing::internal::CaptureStdout();
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, x, y, 0);
        OffscreenApp::pushMouse(ofMouseEventArgs::Released, x, y, 0);
        OffscreenApp::runFrames(1);
        return testing::internal::GetCapturedStdout();
    }

    void press(int key) {
        OffscreenApp::pushKey(key);
        OffscreenApp::runFrames(1);
    }

    // The background becomes `before`, then `after` is the frame the camera offers, so whether
    // the next pass captured shows in the background's grey level.
    void learnThenOffer(int before, int after) {
        deliver(greyFrame(before));
        // Setting the flag makes the next frame copy the grey picture into grayBg; the assert
        // confirms that copy before the second frame is offered.
        shared().learnBackground = true;
        OffscreenApp::runFrames(1);
        ASSERT_EQ(backgroundLevel(), before);
        // The second frame is only published, not processed, so the caller's next step decides
        // whether it is captured.
        deliver(greyFrame(after));
    }

    // Reads the centre pixel (row 120, column 160); with uniform grey frames any pixel would show
    // the same level.
    int backgroundLevel() { return shared().grayBg.at<unsigned char>(120, 160); }

    testApp* app = nullptr;
};

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// in "aaa" counts 2.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Compares only up to the shorter list's length; pixels beyond it are not counted.
int differingPixels(const std::vector<ofColor>& a, const std::vector<ofColor>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        count += a[i] != b[i];
    }
    return count;
}

// A bounding box 100 wide centred on 640 starts at 590.
float centredX(const ofTrueTypeFont& font, const std::string& text, int centre) {
    return float(centre) - 0.5f * font.getStringBoundingBox(text, 0, 0).width;
}

// The settings screen as it should look before any camera frame, with the debug overlay off.
std::vector<ofColor> expectedScreen(const ofTrueTypeFont& font, const std::string& videoLabel) {
    // Draws the reference screen with the same font and layout calls the state uses and reads it
    // back with readRegion; the title's baseline sits at the height of its own bounding box.
    ofClearToBackground();
    ofSetRectMode(OF_RECTMODE_CORNER);
    ofFill();
    ofSetColor(buttonRed);
    ofRect(50, 50, 50, 50);
    ofSetColor(255);
    font.drawString(videoLabel, 100, 100);
    const ofRectangle title = font.getStringBoundingBox("Options", 0, 0);
    font.drawString("Options", centredX(font, "Options", 640), title.height);
    font.drawString("Camera Input", centredX(font, "Camera Input", 320), 360);
    font.drawString("Background Image", centredX(font, "Background Image", 960), 360);
    return OffscreenApp::readRegion(0, 0, 1280, 720);
}

// Counts of near-white and near-black pixels in a region, filled by inkIn.
struct Ink {
    int white = 0;
    int black = 0;
};

Ink inkIn(const std::vector<ofColor>& region) {
    Ink ink;
    for (const ofColor& c : region) {
        // White needs every channel above 250, black every channel below 5; pixels in between
        // count as neither.
        ink.white += c.r > 250 && c.g > 250 && c.b > 250;
        ink.black += c.r < 5 && c.g < 5 && c.b < 5;
    }
    return ink;
}

} // namespace

TEST_F(Settings, BeforeAnyFrameNothingIsProcessedAndTheLowerHalfStaysEmpty) {
    // With no frame delivered, every processed picture stays empty, learnBackground stays set for
    // the first real frame, and the lower half shows only the screen background.
    OffscreenApp::runFrames(3);
    EXPECT_TRUE(shared().gray.empty());
    EXPECT_TRUE(shared().grayBg.empty());
    EXPECT_TRUE(shared().grayDiff.empty());
    EXPECT_TRUE(shared().learnBackground);
    EXPECT_EQ(shared().contourFinder.size(), 0u);
    EXPECT_EQ(OffscreenApp::framePixel(320, 540), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(960, 540), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(75, 75), buttonRed);
}

TEST_F(Settings, TheScreenShowsButtonLabelTitleAndCaptions) {
    OffscreenApp::runFrames(1);
    const std::vector<ofColor> drawn = OffscreenApp::frameRegion(0, 0, 1280, 720);
    // Checking for white ink first keeps a blank frame from matching a blank reference by chance;
    // the frame must then match the reference pixel for pixel.
    ASSERT_GT(inkIn(drawn).white, 500) << "the label, title and captions are drawn in white";

    const std::vector<ofColor> expected = expectedScreen(shared().font, "Video Off");
    EXPECT_EQ(differingPixels(drawn, expected), 0);
}

TEST_F(Settings, TheVideoButtonTogglesTheLabel) {
    OffscreenApp::runFrames(1);
    const std::vector<ofColor> off = expectedScreen(shared().font, "Video Off");
    const std::vector<ofColor> on = expectedScreen(shared().font, "Video On");
    // Without this guard the toggle checks below would pass whichever label was shown.
    ASSERT_GT(differingPixels(off, on), 0);

    // Each click at the button centre flips videoOn, and the redrawn frame must match the
    // reference carrying the new label.
    click(75, 75);
    EXPECT_TRUE(shared().videoOn);
    EXPECT_EQ(differingPixels(OffscreenApp::frameRegion(0, 0, 1280, 720), on), 0);
    click(75, 75);
    EXPECT_FALSE(shared().videoOn);
    EXPECT_EQ(differingPixels(OffscreenApp::frameRegion(0, 0, 1280, 720), off), 0);
}

TEST_F(Settings, TheFirstFrameBecomesTheBackground) {
    cv::Mat first = greyFrame(100);
    // The brighter 80x60 block makes the frame uneven, so grayBg equalling gray covers every
    // pixel, not a single level.
    first(cv::Rect(40, 30, 80, 60)).setTo(cv::Scalar(180, 180, 180));
    deliver(first);
    OffscreenApp::runFrames(1);

    const SharedData& s = shared();
    EXPECT_FALSE(s.learnBackground);
    ASSERT_EQ(s.grayDiff.size(), cv::Size(320, 240));
    EXPECT_EQ(s.grayDiff.type(), CV_8UC1);
    // With the background learned from this same frame the difference is all zero and no contour
    // is found.
    EXPECT_EQ(cv::countNonZero(s.grayDiff), 0);
    EXPECT_EQ(s.contourFinder.size(), 0u);
    EXPECT_EQ(cv::countNonZero(s.grayBg != s.gray), 0);

    // The background keeps its own pixels when the next frames are converted.
    deliver(greyFrame(30));
    OffscreenApp::runFrames(1);
    EXPECT_EQ(s.gray.at<unsigned char>(0, 0), 30);
    // grayBg keeps 100 outside the block and 180 inside it while gray reads 30, so the background
    // is a separate copy, not a view of gray.
    EXPECT_EQ(s.grayBg.at<unsigned char>(0, 0), 100);
    EXPECT_EQ(s.grayBg.at<unsigned char>(50, 50), 180);
}

TEST_F(Settings, ADifferenceCountsOnlyAboveTheThreshold) {
    struct ThresholdCase {
        int squareLevel; // over a background of 100, the rest of the frame at 120
        unsigned char squareDiff;
        std::size_t contours;
    };
    // Outside the square the frame differs from the background of 100 by 20, exactly the
    // threshold, and stays 0. A square of 121 or 79 differs by 21, so all 3600 pixels of the 60x60
    // square become 255 and form one contour; 120 and 80 differ by 20 and give nothing.
    const ThresholdCase cases[] = {{121, 255, 1}, {120, 0, 0}, {80, 0, 0}, {79, 255, 1}};
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.squareLevel);
        // Each row relearns a background of 100, so no row inherits another's background.
        learnThenOffer(100, 120);
        cv::Mat frame = greyFrame(120);
        frame(cv::Rect(100, 80, 60, 60)).setTo(cv::Scalar(c.squareLevel, c.squareLevel, c.squareLevel));
        deliver(frame);
        OffscreenApp::runFrames(1);

        EXPECT_EQ(shared().threshold, 20.0f);
        EXPECT_EQ(shared().grayDiff.at<unsigned char>(10, 10), 0);
        EXPECT_EQ(shared().grayDiff.at<unsigned char>(110, 130), c.squareDiff);
        EXPECT_EQ(cv::countNonZero(shared().grayDiff), c.squareDiff ? 3600 : 0);
        EXPECT_EQ(shared().contourFinder.size(), c.contours);
    }
}

TEST_F(Settings, TheGreyPictureReadsTheChannelsAsBlueGreenRed) {
    struct ChannelCase {
        int first, second, third;
        int grey;
    };
    // The expected greys match the standard luma weights 0.114, 0.587 and 0.299 on the first,
    // second and third channel: 255 in the first alone gives 29, and (200, 50, 10) gives 22.8 +
    // 29.35 + 2.99, rounded to 55.
    const ChannelCase cases[] = {{255, 0, 0, 29}, {0, 255, 0, 150}, {0, 0, 255, 76}, {200, 50, 10, 55}};
    for (const ChannelCase& c : cases) {
        deliver(uniformFrame(c.first, c.second, c.third));
        OffscreenApp::runFrames(1);
        EXPECT_EQ(shared().gray.at<unsigned char>(120, 160), c.grey)
            << c.first << ", " << c.second << ", " << c.third;
    }
}

TEST_F(Settings, CameraAndBackgroundFillTheLowerQuarters) {
    // The first frame is learned as background (grey 55, as above); the second stays as the live
    // camera picture.
    deliver(uniformFrame(200, 50, 10));
    OffscreenApp::runFrames(1);
    deliver(uniformFrame(10, 50, 200));
    OffscreenApp::runFrames(1);

    const ofColor camera(10, 50, 200); // the first channel is drawn as red
    const ofColor learned(55, 55, 55);
    // Samples the left, middle and right of each lower quarter, rows 365 to 719: x below 640 for
    // the camera, x plus 640 for the background; row 359 above them must stay the screen
    // background.
    for (int x : {0, 320, 639}) {
        for (int y : {365, 540, 719}) {
            EXPECT_EQ(OffscreenApp::framePixel(x, y), camera) << x << ", " << y;
            EXPECT_EQ(OffscreenApp::framePixel(x + 640, y), learned) << x + 640 << ", " << y;
        }
    }
    EXPECT_EQ(OffscreenApp::framePixel(5, 359), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(1275, 359), backgroundColour);
}

TEST_F(Settings, PressesCaptureInsideTheBackgroundPictureAndToggleVideoOnTheButton) {
    struct PressCase {
        float x, y;
        bool captures;
        bool togglesVideo;
    };
    // Captures need x > 640 and y > 360 strictly, so 640 or 360 miss; the button needs 50 < x <
    // 100 and 50 < y < 100, so its edges miss. Each press prints the app's press line exactly
    // once, prints nothing containing Splash, and never leaves options.
    const PressCase cases[] = {
        {641, 361, true, false}, {640, 361, false, false}, {641, 360, false, false}, {1279, 719, true, false},
        {960, 540, true, false}, {320, 540, false, false}, {960, 200, false, false}, {75, 75, false, true},
        {51, 99, false, true},   {50, 75, false, false},   {100, 75, false, false},  {75, 50, false, false},
        {75, 100, false, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // Each row relearns 50 and offers 90, so a capture reads 90 and a miss 50; videoOn carries
        // over between rows and is compared with its value just before the click.
        learnThenOffer(50, 90);
        const bool videoBefore = shared().videoOn;
        const std::string printed = click(c.x, c.y);
        EXPECT_EQ(backgroundLevel(), c.captures ? 90 : 50);
        EXPECT_EQ(shared().videoOn, c.togglesVideo ? !videoBefore : videoBefore);
        EXPECT_EQ(occurrences(printed, "Mouse Pressed in testApp!"), 1);
        EXPECT_EQ(occurrences(printed, "Splash"), 0);
        EXPECT_EQ(current(), "options");
    }
}

TEST_F(Settings, EveryKeyRequestsACaptureAndReachesTheSharedHelpers) {
    struct KeyCase {
        int key;
        float threshold;
        bool debug;
    };
    // Rows run in order on one app, so threshold and debug carry over: '+' raises the threshold by
    // one and '-' lowers it, and 'd' reads true after the first and false after the second. After
    // 'D' and space debug still reads true, and no other key moves the threshold. Every key also
    // captures the offered frame.
    const KeyCase cases[] = {{'a', 20, false}, {'+', 21, false}, {'+', 22, false}, {'-', 21, false},
                             {'d', 21, true},  {'D', 21, true},  {' ', 21, true},  {'d', 21, false},
                             {'1', 21, false}, {'p', 21, false}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(char(c.key));
        learnThenOffer(50, 90);
        press(c.key);
        EXPECT_EQ(backgroundLevel(), 90);
        EXPECT_EQ(shared().threshold, c.threshold);
        EXPECT_EQ(shared().debug, c.debug);
        EXPECT_EQ(current(), "options");
    }
}

TEST_F(Settings, SReturnsToTheMenuAndItsCaptureWaitsForTheNextVisit) {
    learnThenOffer(50, 90);
    // Clearing the flag first shows that leaving the state sets it again rather than keeping its
    // old value.
    shared().learnBackground = false;
    press('s');
    EXPECT_EQ(current(), "splash");
    EXPECT_TRUE(shared().learnBackground);
    EXPECT_EQ(shared().threshold, 20.0f);
    EXPECT_FALSE(shared().debug);

    // In the splash state the capture stays pending over three frames and the background still
    // reads 50.
    OffscreenApp::runFrames(3);
    EXPECT_TRUE(shared().learnBackground);
    EXPECT_EQ(backgroundLevel(), 50);

    // Back in options, the first frame takes the pending capture of the frame published earlier,
    // so the background becomes 90.
    app->modeMachine.changeState("options");
    OffscreenApp::runFrames(1);
    EXPECT_FALSE(shared().learnBackground);
    EXPECT_EQ(backgroundLevel(), 90);
}

TEST_F(Settings, WithTheOverlayOnTheTitleAndCaptionsTakeItsBlack) {
    // A box around the Background Image caption, centred on x 960 and ending at its baseline y
    // 360.
    const int captionX = 820, captionY = 320, captionW = 280, captionH = 40;
    OffscreenApp::runFrames(1);
    const Ink off = inkIn(OffscreenApp::frameRegion(captionX, captionY, captionW, captionH));
    EXPECT_GT(off.white, 50);
    EXPECT_EQ(off.black, 0);

    // After 'd' the same box holds black ink and no white at all.
    press('d');
    ASSERT_TRUE(shared().debug);
    const Ink on = inkIn(OffscreenApp::frameRegion(captionX, captionY, captionW, captionH));
    EXPECT_GT(on.black, 50);
    EXPECT_EQ(on.white, 0);
}
