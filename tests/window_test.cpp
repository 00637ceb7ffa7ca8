#include "OffscreenApp.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofGL.h"
#include "ofGraphics.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const ofColor kFill(200, 40, 90);

struct Agreement {
    int width = 0; // ofGetWidth() and ofGetHeight() while drawing
    int height = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    int mouseX = -1; // where the last press arrived
    int mouseY = -1;
};

// Fills the whole window each frame and notes what the platform said the window was while drawing,
// and where presses arrived. 'f' switches full screen, as the mirror mode's key does.
class MeasuringApp : public ofBaseApp {
  public:
    explicit MeasuringApp(Agreement& seen) : seen_(seen) {}
    void draw() override {
        seen_.width = ofGetWidth();
        seen_.height = ofGetHeight();
        glGetIntegerv(GL_VIEWPORT, seen_.viewport);
        ofSetColor(kFill);
        ofRect(0, 0, float(ofGetWidth()), float(ofGetHeight()));
    }
    void keyPressed(int key) override {
        if (key == 'f')
            ofToggleFullscreen();
    }
    void mousePressed(int x, int y, int) override {
        seen_.mouseX = x;
        seen_.mouseY = y;
    }

  private:
    Agreement& seen_;
};

class WindowTest : public ::testing::Test {
  protected:
    void TearDown() override {
        OffscreenApp::finish();
        ofSetFullscreen(false);
    }

    // One pass with a press at the far corner; then the size the app drew with must be the window's
    // real one everywhere: the viewport, the drawn frame and the mouse's coordinates.
    void expectAgreementAt(int width, int height, const std::string& step) {
        SCOPED_TRACE(step);
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, float(width - 1), float(height - 1));
        OffscreenApp::runFrames(1);
        EXPECT_EQ(seen.width, width);
        EXPECT_EQ(seen.height, height);
        EXPECT_EQ(seen.viewport[0], 0);
        EXPECT_EQ(seen.viewport[1], 0);
        EXPECT_EQ(seen.viewport[2], width);
        EXPECT_EQ(seen.viewport[3], height);
        EXPECT_EQ(seen.mouseX, width - 1);
        EXPECT_EQ(seen.mouseY, height - 1);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}}) {
            EXPECT_EQ(OffscreenApp::framePixel(x, y), kFill) << "at " << x << ", " << y;
        }
    }

    Agreement seen;
};

TEST_F(WindowTest, ReopenedLargerTheWholeFrameIsDrawn) {
    OffscreenApp::open(1280, 720);
    OffscreenApp::start(new MeasuringApp(seen));
    expectAgreementAt(1280, 720, "opened at 1280 x 720");

    OffscreenApp::open(1920, 1080);
    expectAgreementAt(1920, 1080, "reopened at 1920 x 1080");

    OffscreenApp::open(640, 360);
    expectAgreementAt(640, 360, "reopened smaller, at 640 x 360");
}

TEST_F(WindowTest, FullScreenOnAndOffKeepsSizeViewportFrameAndMouseInAgreement) {
    OffscreenApp::open(640, 480);
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    ASSERT_FALSE(display.w == 640 && display.h == 480);
    OffscreenApp::start(new MeasuringApp(seen));
    expectAgreementAt(640, 480, "windowed");

    // The key's pass asks; the switch comes with the next pass.
    OffscreenApp::pushKey('f');
    OffscreenApp::runFrames(1);
    expectAgreementAt(display.w, display.h, "full screen");

    OffscreenApp::pushKey('f');
    OffscreenApp::runFrames(1);
    expectAgreementAt(640, 480, "windowed again");

    ofSetWindowShape(800, 600);
    expectAgreementAt(800, 600, "windowed at a new size");

    OffscreenApp::pushKey('f');
    OffscreenApp::runFrames(1);
    expectAgreementAt(display.w, display.h, "full screen again");

    OffscreenApp::pushKey('f');
    OffscreenApp::runFrames(1);
    expectAgreementAt(800, 600, "back to the new windowed size");
}

} // namespace
