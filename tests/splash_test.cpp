#include "OffscreenApp.h"
#include "SharedData.h"
#include "StandInModes.h"
#include "State.h"
#include "TempDataFolder.h"
#include "testApp.h"

#include "ofGraphics.h"
#include "ofUtils.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <memory>
#include <string>

namespace {

// The window's background colour, which every pixel outside a button must keep.
const ofColor backgroundColour(195, 229, 239);
const ofColor white(255, 255, 255);

// Stand-ins under the play modes' names, so the menu's targets are the same whichever play modes
// the program registers itself.
class MenuApp : public AppWithStandIns {
  public:
    MenuApp() : AppWithStandIns({"flow", "cr", "space", "soundWheel", "mirror"}) {}

    SharedData& shared() { return modeMachine.getSharedData(); }
    std::string current() { return modeMachine.getCurrentState()->getName(); }
};

class Menu : public ::testing::Test {
  protected:
    void SetUp() override {
        OffscreenApp::open(1280, 720);
        app = new MenuApp;
        OffscreenApp::start(app);
        // One frame is run so that the menu has been drawn before a test reads pixels or sends
        // input.
        OffscreenApp::runFrames(1);
    }
    void TearDown() override { OffscreenApp::finish(); }

    void backToMenu() {
        app->modeMachine.changeState("splash");
        // A failed ASSERT here only returns from this helper, so the calling loop still goes on to
        // its next check.
        ASSERT_EQ(app->current(), "splash");
    }

    // Presses and releases at (x, y) and runs one pass; returns what was printed.
    std::string click(float x, float y, int button = 0) {
        // Capture starts before the events are queued, so the lines printed by both the app and
        // the menu for this press end up in the returned text.
        testing::internal::CaptureStdout();
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, x, y, button);
        OffscreenApp::pushMouse(ofMouseEventArgs::Released, x, y, button);
        OffscreenApp::runFrames(1);
        return testing::internal::GetCapturedStdout();
    }

    void press(int key) {
        OffscreenApp::pushKey(key);
        OffscreenApp::runFrames(1);
    }

    MenuApp* app = nullptr;
};

// Matches may overlap because each search restarts one character after the last hit, so "aaa"
// holds "aa" twice.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

struct ButtonLayout {
    const char* link;
    int x, y, w, h;
    const char* picture; // nullptr: left out of the data folder
    ofColor colour;      // the picture's one colour, white where it is missing
    const char* label;
};

// The layout of a 1280 x 720 window, each picture a different solid colour.
const ButtonLayout layout[] = {
    {"soundWheel", 12, 168, 616, 156, "rhythmSplash.png", ofColor(200, 30, 30), "Sound Wheel"},
    {"flow", 12, 348, 616, 156, "flowSplash.png", ofColor(30, 160, 60), "Flow"},
    {"cr", 640, 348, 616, 156, "crSplash.png", ofColor(40, 60, 200), "Call & Response"},
    {"mirror", 12, 528, 616, 156, "mirrorSplash.png", ofColor(150, 60, 170), "Mirror"},
    {"space", 640, 528, 616, 156, "spaceSplash.png", ofColor(230, 140, 20), "Space"},
    {"options", 12, 12, 308, 78, nullptr, white, "Options"},
};

// A data folder holding only the menu pictures of the layout above.
class MenuPictures {
  public:
    MenuPictures() {
        for (const ButtonLayout& button : layout) {
            if (button.picture) {
                // OpenCV writes channels in blue, green, red order, so the colour is swapped here
                // to load back as button.colour.
                const cv::Scalar bgr(button.colour.b, button.colour.g, button.colour.r);
                cv::imwrite(data.file(button.picture), cv::Mat(6, 8, CV_8UC3, bgr));
            }
        }
    }

  private:
    TempDataFolder data{"splash_test"};
};

class MenuDrawing : public Menu {
  protected:
    // gtest constructs the fixture and its members before it calls SetUp, so the files already
    // exist when the app starts.
    MenuPictures pictures; // in place before the menu loads its pictures
};

// Draws the menu as it should look, straight into the back buffer, and reads it back.
std::vector<ofColor> expectedMenu(const ofTrueTypeFont& font) {
    ofClearToBackground();
    ofSetRectMode(OF_RECTMODE_CORNER);
    ofFill();
    ofSetColor(0);
    const ofRectangle title = font.getStringBoundingBox("Quillmere", 0, 0);
    // The title's left edge is moved back by half its width, which centres it on x 640 with its
    // baseline at y 72.
    font.drawString("Quillmere", 640 - 0.5f * title.width, 72);
    for (const ButtonLayout& button : layout) {
        ofSetColor(button.colour);
        ofRect(button.x, button.y, button.w, button.h);
        ofSetColor(255);
        const ofRectangle box = font.getStringBoundingBox(button.label, 0, 0);
        // Centres use integer halves: Sound Wheel's are 12 + 308 = 320 and 168 + 78 = 246, and
        // Options' are 12 + 154 = 166 and 12 + 39 = 51.
        font.drawString(button.label, float(button.x + button.w / 2) - 0.5f * box.width,
                        float(button.y + button.h / 2));
    }
    return OffscreenApp::readRegion(0, 0, 1280, 720);
}

} // namespace

TEST_F(MenuDrawing, ButtonsShowTheirPicturesWhereTheLayoutPutsThem) {
    for (const ButtonLayout& b : layout) {
        SCOPED_TRACE(b.link);
        // The four inside corners must show the picture's colour, and the pixel just past each
        // edge must show the background.
        EXPECT_EQ(OffscreenApp::framePixel(b.x, b.y), b.colour);
        EXPECT_EQ(OffscreenApp::framePixel(b.x + b.w - 1, b.y), b.colour);
        EXPECT_EQ(OffscreenApp::framePixel(b.x, b.y + b.h - 1), b.colour);
        EXPECT_EQ(OffscreenApp::framePixel(b.x + b.w - 1, b.y + b.h - 1), b.colour);
        EXPECT_EQ(OffscreenApp::framePixel(b.x - 1, b.y), backgroundColour);
        EXPECT_EQ(OffscreenApp::framePixel(b.x, b.y - 1), backgroundColour);
        EXPECT_EQ(OffscreenApp::framePixel(b.x + b.w, b.y + b.h - 1), backgroundColour);
        EXPECT_EQ(OffscreenApp::framePixel(b.x + b.w - 1, b.y + b.h), backgroundColour);
    }
    // The right half of the top row stays empty.
    EXPECT_EQ(OffscreenApp::framePixel(948, 246), backgroundColour);
}

TEST_F(MenuDrawing, TitleAndLabelsAreCentredOnTheirBaselines) {
    const std::vector<ofColor> drawn = OffscreenApp::frameRegion(0, 0, 1280, 720);

    int titleInk = 0;
    // Dark pixels in the top 110 rows right of x 330 count as title ink, so the comparison below
    // cannot pass with both frames missing their text.
    for (int y = 0; y < 110; ++y) {
        for (int x = 330; x < 1280; ++x) {
            const ofColor& c = drawn[y * 1280 + x];
            titleInk += c.r < 100 && c.g < 100 && c.b < 100;
        }
    }
    ASSERT_GT(titleInk, 100) << "the title is drawn in black";

    // The frame is read before this call because expectedMenu clears the back buffer and draws
    // over it.
    const std::vector<ofColor> expected = expectedMenu(app->shared().font);
    int mismatches = 0;
    int firstX = -1, firstY = -1;
    for (int i = 0; i < 1280 * 720; ++i) {
        // Only the first mismatch sets firstX and firstY, because the post-increment yields zero
        // just once; index 1281 gives (1, 1).
        if (drawn[i] != expected[i] && mismatches++ == 0) {
            firstX = i % 1280;
            firstY = i / 1280;
        }
    }
    EXPECT_EQ(mismatches, 0) << "first difference at (" << firstX << ", " << firstY << ")";
}

TEST_F(Menu, APressInTheMiddleOfTheSmallButtonOpensTheSettingsAfterBothLines) {
    // (166, 51) is the centre of the Options button.
    const std::string printed = click(166, 51);
    EXPECT_EQ(app->current(), "options");
    // The app's line must come directly before the menu's line, and each must appear exactly once.
    EXPECT_NE(printed.find("Mouse Pressed in testApp!\nMouse Pressed in Splash State!\n"), std::string::npos)
        << printed;
    EXPECT_EQ(occurrences(printed, "Mouse Pressed in testApp!"), 1);
    EXPECT_EQ(occurrences(printed, "Mouse Pressed in Splash State!"), 1);
}

TEST_F(Menu, APressSelectsTheButtonStrictlyUnderIt) {
    struct PressCase {
        float x, y;
        int button;
        const char* expected;
    };
    // A press selects a button only when it lies strictly inside the button's edges. For Options,
    // (13, 13) opens it, while (12, 51), (320, 51), (166, 12) and (166, 90) stay on the menu.
    // (634, 426) falls in the gap between the columns, and (948, 246) falls in the empty top-right
    // slot. Presses with buttons 1 and 2 select as well.
    const PressCase cases[] = {
        {320, 246, 0, "soundWheel"}, {320, 426, 0, "flow"},   {948, 426, 0, "cr"},
        {320, 606, 0, "mirror"},     {948, 606, 2, "space"},  {166, 51, 1, "options"},
        {13, 13, 0, "options"},      {627, 503, 0, "flow"},   {641, 349, 0, "cr"},
        {12, 51, 0, "splash"},       {320, 51, 0, "splash"},  {166, 12, 0, "splash"},
        {166, 90, 0, "splash"},      {628, 426, 0, "splash"}, {640, 426, 0, "splash"},
        {1256, 426, 0, "splash"},    {320, 348, 0, "splash"}, {320, 504, 0, "splash"},
        {634, 426, 0, "splash"},     {948, 246, 0, "splash"}, {640, 700, 0, "splash"},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") button " << c.button);
        backToMenu();
        const std::string printed = click(c.x, c.y, c.button);
        EXPECT_EQ(app->current(), c.expected);
        // The menu reports every press exactly once, even one that lands on no button.
        EXPECT_EQ(occurrences(printed, "Mouse Pressed in Splash State!"), 1);
    }
}

TEST_F(Menu, NumberKeysSwitchAndThenTurnTheNameOverlayOff) {
    struct KeyCase {
        int key;
        const char* target;
    };
    const KeyCase cases[] = {{'1', "soundWheel"}, {'2', "mirror"}, {'3', "space"}, {'4', "flow"}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.target);
        backToMenu();
        // The overlay is switched on before each key so that the key's clearing of it can be seen.
        app->shared().showNames = true;
        press(c.key);
        EXPECT_EQ(app->current(), c.target);
        // An entry count of 1 shows the key entered the target mode exactly once.
        EXPECT_EQ(app->standIns[c.target]->entries, 1);
        EXPECT_FALSE(app->shared().showNames);
    }
}

TEST_F(Menu, PTogglesTheNameOverlayAndStays) {
    // Both starting values are tried, so a key that only sets or only clears the flag fails.
    for (bool start : {false, true}) {
        app->shared().showNames = start;
        press('p');
        EXPECT_EQ(app->shared().showNames, !start);
        press('p');
        EXPECT_EQ(app->shared().showNames, start);
        EXPECT_EQ(app->current(), "splash");
    }
}

TEST_F(Menu, OtherKeysChangeNothing) {
    SharedData& shared = app->shared();
    // learnBackground is turned off first so that a key switching it on would be caught. The
    // single 'P' would leave showNames on if the toggle ignored case.
    shared.learnBackground = false;
    for (int key : {'s', 'd', '+', '-', 'm', 'P', '5', '0', 'v', ' '}) {
        press(key);
    }
    EXPECT_EQ(app->current(), "splash");
    EXPECT_FALSE(shared.learnBackground);
    EXPECT_FALSE(shared.debug);
    EXPECT_FALSE(shared.showNames);
    EXPECT_FALSE(shared.cursorHidden);
    EXPECT_EQ(shared.threshold, 20.0f);
}
