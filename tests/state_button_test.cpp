/*
 * Tests StateButton's hit testing, its stored rectangle and link, and its drawing. The hit tests
 * call isInside directly on tables of points. The drawing tests use a fixture that opens the
 * offscreen app, switches to corner rect mode and paints a known backdrop. Each drawing test then
 * draws one or more buttons and reads pixels back to check the colour, the stretching of a
 * four-quadrant picture written to disk, the fallback when a picture fails to load, and the colour
 * and fill state that display leaves behind.
 */
#include "OffscreenApp.h"
#include "StateButton.h"
#include "ofGraphics.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// This differs from every colour the tests draw, so a pixel still showing it was not covered.
const ofColor backdrop(10, 20, 30);
const ofColor opaqueWhite(255, 255, 255, 255);

// One probe point, with whether isInside is expected to report it inside.
struct HitCase {
    float x, y;
    bool inside;
};

// A picture on disk whose four quadrants differ, to see it stretched and not cropped or flipped.
class QuadrantPicture {
  public:
    // The process id in the path keeps two test processes running at once from writing the same
    // file.
    QuadrantPicture() : path("/tmp/state_button_quadrants_" + std::to_string(getpid()) + ".png") {
        // OpenCV orders the channels blue, green, red, so Scalar(0, 0, 255) comes out red in the
        // file. Each setTo fills one 2x2 quadrant of the 4x4 picture.
        cv::Mat bgr(4, 4, CV_8UC3);
        bgr(cv::Rect(0, 0, 2, 2)).setTo(cv::Scalar(0, 0, 255));   // top left red
        bgr(cv::Rect(2, 0, 2, 2)).setTo(cv::Scalar(0, 255, 0));   // top right green
        bgr(cv::Rect(0, 2, 2, 2)).setTo(cv::Scalar(255, 0, 0));   // bottom left blue
        bgr(cv::Rect(2, 2, 2, 2)).setTo(cv::Scalar(0, 255, 255)); // bottom right yellow
        cv::imwrite(path, bgr);
    }
    // Removing the file here means every test that builds one writes and reads its own fresh copy.
    ~QuadrantPicture() { std::remove(path.c_str()); }

    const std::string path;
};

class ButtonDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        OffscreenApp::open(1280, 720);
        // With corner mode a rectangle's x and y are its top-left pixel, which expectCovered and
        // the pixel coordinates below assume.
        ofSetRectMode(OF_RECTMODE_CORNER);
        ofBackground(backdrop);
    }

    static ofColor at(int x, int y) { return OffscreenApp::readPixel(x, y); }

    // The rectangle (x, y, w, h) is covered in `colour` and the pixels just outside it are not.
    static void expectCovered(int x, int y, int w, int h, const ofColor& colour) {
        // For (40, 30, 120, 60) this checks that (40,30), (159,89) and (100,60) are the colour,
        // and that (39,30), (40,29), (160,89) and (159,90) still show the backdrop.
        EXPECT_EQ(at(x, y), colour);
        EXPECT_EQ(at(x + w - 1, y + h - 1), colour);
        EXPECT_EQ(at(x + w / 2, y + h / 2), colour);
        EXPECT_EQ(at(x - 1, y), backdrop);
        EXPECT_EQ(at(x, y - 1), backdrop);
        EXPECT_EQ(at(x + w, y + h - 1), backdrop);
        EXPECT_EQ(at(x + w - 1, y + h), backdrop);
    }
};

} // namespace

// The edges are excluded. For the rectangle (50, 50, 50, 50), x = 50 and x = 100 are both outside,
// while 50.5 and 99.9 are inside.
TEST(StateButtonHitTest, OnlyPointsStrictlyInsideHit) {
    const StateButton button(50, 50, 50, 50, "flow");
    const HitCase cases[] = {
        {75, 75, true},   {50.5f, 99.5f, true}, {99.9f, 50.1f, true}, {50, 75, false},
        {100, 75, false}, {75, 50, false},      {75, 100, false},     {49, 75, false},
        {75, 101, false}, {50, 50, false},      {100, 100, false},    {-75, -75, false},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(button.isInside(c.x, c.y), c.inside) << "(" << c.x << ", " << c.y << ")";
    }
}

// The default button's link prints as "null", which labels its failures.
TEST(StateButtonHitTest, EmptyOrNegativeRectanglesContainNothing) {
    const StateButton buttons[] = {StateButton(), StateButton(10, 10, 0, 40, "a"),
                                   StateButton(10, 10, 40, 0, "b"), StateButton(10, 10, -40, 40, "c"),
                                   StateButton(10, 10, 40, -40, "d")};
    const HitCase probes[] = {{0, 0, false},    {10, 10, false},  {11, 11, false}, {0.5f, 0.5f, false},
                              {-10, 30, false}, {30, -10, false}, {20, 30, false}};
    for (const StateButton& button : buttons) {
        for (const HitCase& p : probes) {
            EXPECT_FALSE(button.isInside(p.x, p.y))
                << button.getLink() << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

// The right edge is -30 + 31 = 1 and the bottom edge is 1000 + 7 = 1007. So 0.99 is inside and 1
// is not, y = 1007 is outside, and -29.5 lies just right of the left edge at -30.
TEST(StateButtonHitTest, RightAndBottomEdgesComeFromTheIntegerSums) {
    const StateButton button(-30, 1000, 31, 7, "x");
    EXPECT_TRUE(button.isInside(0.99f, 1006.5f));
    EXPECT_FALSE(button.isInside(1, 1003));
    EXPECT_FALSE(button.isInside(0, 1007));
    EXPECT_TRUE(button.isInside(-29.5f, 1000.01f));
}

// A default button has a zero rectangle and the link "null".
TEST(StateButton, KeepsItsRectangleAndLink) {
    const StateButton button(12, 348, 616, 156, "soundWheel");
    EXPECT_EQ(button.getX(), 12);
    EXPECT_EQ(button.getY(), 348);
    EXPECT_EQ(button.getW(), 616);
    EXPECT_EQ(button.getH(), 156);
    EXPECT_EQ(button.getLink(), "soundWheel");

    const StateButton empty;
    EXPECT_EQ(empty.getX(), 0);
    EXPECT_EQ(empty.getY(), 0);
    EXPECT_EQ(empty.getW(), 0);
    EXPECT_EQ(empty.getH(), 0);
    EXPECT_EQ(empty.getLink(), "null");
}

// The translucent red that is current before display must not show through. A button with neither
// a picture nor a colour draws opaque white.
TEST_F(ButtonDrawing, WithoutPictureOrColourItIsAnOpaqueWhiteRectangle) {
    ofSetColor(200, 0, 0, 100);
    StateButton(40, 30, 120, 60, "flow").display();
    expectCovered(40, 30, 120, 60, opaqueWhite);
}

// The button's own colour replaces the caller's colour, and it is filled even though the caller
// left ofNoFill on.
TEST_F(ButtonDrawing, WithAColourItIsFilledInThatColourEvenWhenTheOuterStyleIsOutline) {
    StateButton button(300, 200, 50, 50, "null");
    button.setCol(ofColor(214, 38, 49));
    ofNoFill();
    ofSetColor(0, 255, 0);
    button.display();
    expectCovered(300, 200, 50, 50, ofColor(214, 38, 49));
}

// The caller's colour and no-fill are set before each display, so any leftover would show up in
// both the colour branch and the picture branch.
TEST_F(ButtonDrawing, LeavesTheColourOpaqueWhiteAndFillingOnInBothBranches) {
    QuadrantPicture picture;
    StateButton coloured(10, 10, 20, 20, "a");
    coloured.setCol(ofColor(0, 0, 255, 128));
    StateButton pictured(40, 10, 20, 20, "b");
    pictured.setImage(picture.path);

    for (StateButton* button : {&coloured, &pictured}) {
        ofSetColor(1, 2, 3, 4);
        ofNoFill();
        button->display();
        EXPECT_EQ(ofGetCurrentColor(), opaqueWhite) << button->getLink();
        EXPECT_TRUE(ofGetFill()) << button->getLink();
    }
}

// The 4x4 picture is spread over 400x200, so each quadrant covers 200x100. The top-left quadrant
// spans x 100..299 and y 100..199, so (200,150) is red and (400,150) is green. Neither setCol nor
// the black current colour tints the picture.
TEST_F(ButtonDrawing, APictureIsStretchedOverTheWholeRectangleAndNotTinted) {
    QuadrantPicture picture;
    StateButton button(100, 100, 400, 200, "flow");
    button.setCol(ofColor(1, 2, 3));
    button.setImage(picture.path);
    ofSetColor(0, 0, 0);
    button.display();

    EXPECT_EQ(at(200, 150), ofColor(255, 0, 0));
    EXPECT_EQ(at(400, 150), ofColor(0, 255, 0));
    EXPECT_EQ(at(200, 250), ofColor(0, 0, 255));
    EXPECT_EQ(at(400, 250), ofColor(255, 255, 0));
    EXPECT_EQ(at(101, 101), ofColor(255, 0, 0));
    EXPECT_EQ(at(498, 298), ofColor(255, 255, 0));
    EXPECT_EQ(at(99, 150), backdrop);
    EXPECT_EQ(at(500, 250), backdrop);
    EXPECT_EQ(at(200, 300), backdrop);
}

// Loading a picture that fails after one that succeeded leaves the button drawing its colour, so
// the failed load also drops the earlier picture.
TEST_F(ButtonDrawing, APictureThatFailsToLoadFallsBackToTheColour) {
    QuadrantPicture picture;
    StateButton plain(100, 100, 60, 60, "flow");
    plain.setImage("no-such-picture-anywhere.png");
    plain.display();
    expectCovered(100, 100, 60, 60, opaqueWhite);

    StateButton reloaded(300, 100, 60, 60, "cr");
    reloaded.setCol(ofColor(0, 122, 195));
    reloaded.setImage(picture.path);
    reloaded.setImage("no-such-picture-anywhere.png");
    reloaded.display();
    expectCovered(300, 100, 60, 60, ofColor(0, 122, 195));
}

// A zero-sized button at the origin leaves the corner pixels untouched.
TEST_F(ButtonDrawing, ADefaultButtonDrawsNothingVisible) {
    StateButton().display();
    EXPECT_EQ(at(0, 0), backdrop);
    EXPECT_EQ(at(1, 1), backdrop);
}

// Both sources are destroyed at the closing brace, before display, so the assigned buttons must
// hold their own picture and colour.
TEST_F(ButtonDrawing, AssignmentFromATemporaryCarriesPictureColourAndRectangle) {
    QuadrantPicture picture;
    StateButton pictured;
    StateButton coloured;
    {
        StateButton temporary(20, 400, 80, 80, "mirror");
        temporary.setImage(picture.path);
        pictured = temporary;
        StateButton other(200, 400, 80, 80, "space");
        other.setCol(ofColor(177, 84, 194));
        coloured = other;
    }
    EXPECT_EQ(pictured.getLink(), "mirror");
    EXPECT_EQ(coloured.getX(), 200);

    pictured.display();
    coloured.display();
    // (30,410) falls in the top-left quadrant and (90,470) in the bottom-right quadrant of the
    // 80x80 picture at (20,400).
    EXPECT_EQ(at(30, 410), ofColor(255, 0, 0));
    EXPECT_EQ(at(90, 470), ofColor(255, 255, 0));
    expectCovered(200, 400, 80, 80, ofColor(177, 84, 194));
}
