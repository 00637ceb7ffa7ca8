/*
 * Tests SharedData, the state the program's modes share: its zeroed start, the key handlers for
 * threshold, debug, background capture, cursor and full screen, the colour and shape name lookups
 * with their printed fallback, and the hand-over of camera frames to the main thread. Each test
 * gets a fresh SharedData from the fixture. The cursor and full-screen tests open an offscreen
 * window first, because those handlers act on the real window. The frame tests play the capture
 * thread themselves by publishing into cam.handOver(), then call takeNewestFrame as the main
 * thread would.
 */
#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "SharedData.h"
#include "ofAppRunner.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

class SharedDataTest : public ::testing::Test {
  protected:
    // A new SharedData for every test, so no test sees another's threshold, switches or frame.
    std::unique_ptr<SharedData> shared = std::make_unique<SharedData>();
};

TEST_F(SharedDataTest, StartsWithEveryNumberZeroAndEverySwitchOff) {
    EXPECT_EQ(shared->threshold, 0.0f);
    EXPECT_EQ(shared->camWidth, 0);
    EXPECT_EQ(shared->camHeight, 0);
    EXPECT_EQ(shared->counter.load(), 0);
    EXPECT_FALSE(shared->showNames);
    EXPECT_FALSE(shared->learnBackground);
    EXPECT_FALSE(shared->debug);
    EXPECT_FALSE(shared->videoOn);
    EXPECT_FALSE(shared->cursorHidden);
    EXPECT_EQ(shared->loadingUser.shape, 0);
    EXPECT_EQ(shared->loadingUser.color, 0);
    EXPECT_TRUE(shared->users.empty());
    EXPECT_TRUE(shared->frame.empty());
}

TEST_F(SharedDataTest, ThresholdKeysMoveByOneAndStayWithinTheByteRange) {
    struct Case {
        float before;
        int key;
        float after;
    };
    // '+' and '-' move by one and the result is clamped to 0..255, so 254.5 plus one gives 255.5
    // and ends at 255. Neighbouring characters and 43 + 256, whose low byte is '+', change
    // nothing.
    const Case cases[] = {
        {20, '+', 21}, {20, '-', 19}, {255, '+', 255}, {0, '-', 0},        {254, '+', 255},    {1, '-', 0},
        {20, '=', 20}, {20, '_', 20}, {20, 'd', 20},   {20, 43 + 256, 20}, {254.5f, '+', 255}, {0.5f, '-', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " key " + std::to_string(c.key));
        shared->threshold = c.before;
        shared->handleThreshold(c.key);
        EXPECT_EQ(shared->threshold, c.after);
    }
}

TEST_F(SharedDataTest, FromTwentyTheThresholdReachesTheTopAndStays) {
    shared->threshold = 20;
    // 20 plus 235 presses lands exactly on 255, and the next press must not pass it; 300 presses
    // down is more than the 255 needed to reach zero.
    for (int press = 0; press < 235; ++press) {
        shared->handleThreshold('+');
    }
    EXPECT_EQ(shared->threshold, 255.0f);
    shared->handleThreshold('+');
    EXPECT_EQ(shared->threshold, 255.0f);
    for (int press = 0; press < 300; ++press) {
        shared->handleThreshold('-');
    }
    EXPECT_EQ(shared->threshold, 0.0f);
}

TEST_F(SharedDataTest, OnlySmallDInvertsTheDebugSwitch) {
    shared->handleDebug('d');
    EXPECT_TRUE(shared->debug);
    // Upper-case 'D', escape (27) and 100 + 256, whose low byte is 'd', must all leave the switch
    // on.
    for (int key : std::initializer_list<int>{'D', 'b', '+', 's', 27, 100 + 256}) {
        shared->handleDebug(key);
        EXPECT_TRUE(shared->debug) << "key " << key;
    }
    shared->handleDebug('d');
    EXPECT_FALSE(shared->debug);
}

TEST_F(SharedDataTest, EveryKeyRequestsABackgroundCapture) {
    // The flag is cleared before each key so that a key which left it alone fails. ASSERT stops at
    // the first such key instead of reporting hundreds.
    for (int key = -1; key < 0x200; ++key) {
        shared->learnBackground = false;
        shared->handleBackground(key);
        ASSERT_TRUE(shared->learnBackground) << "key " << key;
    }
}

TEST_F(SharedDataTest, PerformanceAndUtilsIgnoreOtherKeys) {
    shared->threshold = 20;
    // Keys the other handlers own, and upper-case 'F' and 'M': only lower-case 'f' and 'm' act in
    // handleUtils.
    for (int key : std::initializer_list<int>{'d', '+', 'F', 'M', 's', 0}) {
        shared->handlePerformance(key);
        shared->handleUtils(key);
    }
    EXPECT_EQ(shared->threshold, 20.0f);
    EXPECT_FALSE(shared->debug);
    EXPECT_FALSE(shared->learnBackground);
    EXPECT_FALSE(shared->cursorHidden);
}

TEST_F(SharedDataTest, MHidesTheCursorAndASecondMShowsIt) {
    OffscreenApp::open(640, 480);
    // A known starting state: the cursor is shown before the first 'm'.
    ofShowCursor();

    shared->handleUtils('m');
    EXPECT_TRUE(shared->cursorHidden);
    // SDL_QUERY reads the cursor state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    shared->handleUtils('m');
    EXPECT_FALSE(shared->cursorHidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SharedDataTest, FTogglesFullScreenAndASecondFReturns) {
    OffscreenApp::open(640, 480);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // On a 640 x 480 desktop the full-screen size could not be told apart from the window's own.
    ASSERT_FALSE(desktop.w == 640 && desktop.h == 480);

    shared->handleUtils('f');
    EXPECT_EQ(ofGetWindowWidth(), desktop.w);
    EXPECT_EQ(ofGetWindowHeight(), desktop.h);

    shared->handleUtils('f');
    EXPECT_EQ(ofGetWindowWidth(), 640);
    EXPECT_EQ(ofGetWindowHeight(), 480);
}

// The exact list printed for an unknown colour. It has twelve lines but only indexes 0 to 9,
// because "light blue" and "background" both give 3, and "dark blue" and "blue" both give 5.
const char* const colorList =
    "orange\nred\nyellow\nlight blue\nbackground\ngreen\ndark blue\nblue\npurple\nwhite\n"
    "grey\npink\n";
// Seven shape names, printed in the order of their indexes 0 to 6.
const char* const shapeList = "circle\ncross\nheart\nhexagon\nsquare\ntriangle\nasterix\n";

TEST_F(SharedDataTest, ColourNamesMatchInAnyLetterCase) {
    struct Case {
        const char* name;
        int index;
    };
    // Only letter case is ignored; aliases share an index.
    const Case cases[] = {
        {"orange", 0},     {"Red", 1},        {"YELLOW", 2},     {"light blue", 3},
        {"LiGhT bLuE", 3}, {"background", 3}, {"BACKGROUND", 3}, {"green", 4},
        {"dark blue", 5},  {"Dark Blue", 5},  {"blue", 5},       {"bLUE", 5},
        {"purple", 6},     {"white", 7},      {"grey", 8},       {"PINK", 9},
    };
    // A recognised name prints nothing, so the captured output must stay empty.
    OutputCapture output;
    for (const Case& c : cases) {
        EXPECT_EQ(shared->mapColor(c.name), c.index) << c.name;
    }
    EXPECT_EQ(output.takeOut(), "");
}

TEST_F(SharedDataTest, ShapeNamesMatchInAnyLetterCase) {
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"circle", 0}, {"CROSS", 1},    {"Heart", 2},   {"hexagon", 3},
        {"sQuArE", 4}, {"triangle", 5}, {"asterix", 6}, {"ASTERIX", 6},
    };
    OutputCapture output;
    for (const Case& c : cases) {
        EXPECT_EQ(shared->mapShape(c.name), c.index) << c.name;
    }
    EXPECT_EQ(output.takeOut(), "");
}

TEST_F(SharedDataTest, AColourNameOutsideTheTablePrintsTheChoicesAndGivesTheFirstColour) {
    OutputCapture output;
    // Nothing is trimmed or normalised: a leading or trailing space, a doubled inner space or a
    // newline makes the name unknown, and the message repeats it verbatim.
    for (const char* name : {"gray", "lightblue", " red", "red ", "Orange!", "", "light  blue", "PINK\n"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shared->mapColor(name), 0);
        // The output is compared whole on each pass, so each pass sees only the text printed since
        // the last takeOut.
        EXPECT_EQ(output.takeOut(), std::string("Color Name: ") + name +
                                        " not recognized, acceptable inputs are:\n" + colorList);
    }
}

TEST_F(SharedDataTest, AShapeNameOutsideTheTablePrintsTheChoicesAndGivesTheFirstShape) {
    OutputCapture output;
    for (const char* name : {"asterisk", "Star", " circle", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shared->mapShape(name), 0);
        EXPECT_EQ(output.takeOut(), std::string("Shape Name: ") + name +
                                        " not recognized, acceptable inputs are:\n" + shapeList);
    }
}

// The empty name sits between "Name: " and " not recognized", leaving two spaces in a row.
TEST_F(SharedDataTest, AnEmptyNameLeavesTwoBlanksAfterTheColon) {
    OutputCapture output;
    shared->mapColor("");
    shared->mapShape("");
    const std::string printed = output.takeOut();
    EXPECT_NE(printed.find("Color Name:  not recognized"), std::string::npos);
    EXPECT_NE(printed.find("Shape Name:  not recognized"), std::string::npos);
}

cv::Mat solidFrame(unsigned char red, unsigned char green, unsigned char blue) {
    // 240 rows by 320 columns of three 8-bit channels, each pixel set to the three values in the
    // order given.
    return cv::Mat(240, 320, CV_8UC3, cv::Scalar(red, green, blue));
}

bool samePicture(const cv::Mat& a, const cv::Mat& b) {
    // NORM_INF is the largest absolute difference between elements, so zero means every byte
    // matches. Size and type are checked first because norm needs them to agree.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST_F(SharedDataTest, BeforeTheFirstFrameATakeGivesAnEmptyFrame) {
    // Nothing has been published yet, so the take yields an empty frame.
    shared->takeNewestFrame();
    EXPECT_FALSE(shared->hasFrame());
    EXPECT_TRUE(shared->frame.empty());
}

TEST_F(SharedDataTest, ATakenFrameStaysUntilTheNextTakeAndTwoTakesBetweenDeliveriesAgree) {
    FrameHandOver& camera = shared->cam.handOver();
    cv::Mat delivered = solidFrame(10, 20, 30);
    // The clone keeps the expected picture apart from the buffer handed to publish.
    const cv::Mat first = delivered.clone();
    camera.publish(delivered);

    shared->takeNewestFrame();
    ASSERT_TRUE(shared->hasFrame());
    EXPECT_TRUE(samePicture(shared->frame, first));
    shared->takeNewestFrame();
    EXPECT_TRUE(samePicture(shared->frame, first));

    cv::Mat next = solidFrame(200, 100, 50);
    const cv::Mat second = next.clone();
    camera.publish(next);
    // The camera's next delivery does not reach into the frame already taken.
    EXPECT_TRUE(samePicture(shared->frame, first));

    shared->takeNewestFrame();
    EXPECT_TRUE(samePicture(shared->frame, second));
    EXPECT_EQ(shared->frame.rows, 240);
    EXPECT_EQ(shared->frame.cols, 320);
    EXPECT_EQ(shared->frame.type(), CV_8UC3);
}

TEST_F(SharedDataTest, SetupCameraStoresTheSizeEvenWithoutACamera) {
    // The size is stored whether or not a device opens, so the test holds on a machine without a
    // camera.
    shared->setupCamera(320, 240);
    EXPECT_EQ(shared->camWidth, 320);
    EXPECT_EQ(shared->camHeight, 240);
}

} // namespace
