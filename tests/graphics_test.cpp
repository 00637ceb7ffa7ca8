/*
 * Tests the drawing calls pixel by pixel: each test draws into an offscreen window of windowWidth
 * x windowHeight, reads pixels back through OffscreenApp and compares them within a small
 * tolerance. The Drawing fixture opens the window and applies the graphics defaults, the screen
 * setup and a black background before every test, so each one starts from the same state.
 * TexturedFan runs one textured mesh over four combinations of texture-coordinate mode and texture
 * storage, and resets both global switches after each run. The bitmap-text tests also check that
 * very long strings are clipped to the window and cost no extra memory and at most two draw calls.
 */
#include "AllocationCounter.h"
#include "OffscreenApp.h"
#include "ofBitmapFont.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofMesh.h"
#include "ofPolyline.h"
#include "ofTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int windowWidth = 200, windowHeight = 150;

::testing::AssertionResult near(const ofColor& actual, const ofColor& expected, int tolerance = 2) {
    bool close = std::abs(actual.r - expected.r) <= tolerance &&
                 std::abs(actual.g - expected.g) <= tolerance && std::abs(actual.b - expected.b) <= tolerance;
    if (close)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
           << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
}

const ofColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

// Reads in drawing coordinates with y down: a rectangle drawn at y = 20 lights row 20.
ofColor pixel(int x, int y) {
    return OffscreenApp::readPixel(x, y);
}

class Drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        // Called before every test, followed by the defaults and a black background, so style and
        // matrix state don't leak between tests.
        OffscreenApp::open(windowWidth, windowHeight);
        ofSetupGraphicsDefaults();
        ofSetupScreen();
        ofBackground(0);
    }
};

TEST_F(Drawing, RectanglesCoverTheirPixelsInBothModes) {
    struct Case {
        const char* name;
        ofRectMode mode;
        float x, y, w, h;
        int left, top, right, bottom; // covered: [left, right) x [top, bottom)
    };
    // In corner mode a negative width extends left from x (80 - 20 gives 60..80); in centre mode
    // the sign of either size makes no difference, so all three centre cases cover 50 +/- 10 by 50
    // +/- 5.
    const Case cases[] = {
        {"corner", OF_RECTMODE_CORNER, 10, 20, 30, 10, 10, 20, 40, 30},
        {"corner, negative width", OF_RECTMODE_CORNER, 80, 20, -20, 10, 60, 20, 80, 30},
        {"centre", OF_RECTMODE_CENTER, 50, 50, 20, 10, 40, 45, 60, 55},
        {"centre, negative width", OF_RECTMODE_CENTER, 50, 50, -20, 10, 40, 45, 60, 55},
        {"centre, negative size", OF_RECTMODE_CENTER, 50, 50, -20, -10, 40, 45, 60, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofBackground(0);
        ofSetColor(255);
        ofSetRectMode(c.mode);
        ofRect(c.x, c.y, c.w, c.h);
        // Both inner corners must be lit and the pixel just outside each edge must stay black,
        // which pins the exact bounds.
        EXPECT_TRUE(near(pixel(c.left, c.top), white));
        EXPECT_TRUE(near(pixel(c.right - 1, c.bottom - 1), white));
        EXPECT_TRUE(near(pixel(c.left - 1, c.top), black));
        EXPECT_TRUE(near(pixel(c.right, c.top), black));
        EXPECT_TRUE(near(pixel(c.left, c.top - 1), black));
        EXPECT_TRUE(near(pixel(c.left, c.bottom), black));
    }
}

TEST_F(Drawing, RectangleFromARectangleValue) {
    ofSetColor(0, 255, 0);
    ofRect(ofRectangle(5, 5, 10, 10));
    EXPECT_TRUE(near(pixel(14, 14), green));
    // 5 + 10 = 15 is the exclusive edge, so pixel 14 is covered and 15 is not.
    EXPECT_TRUE(near(pixel(15, 15), black));
}

TEST_F(Drawing, NoFillDrawsOnlyTheOutline) {
    ofSetColor(255);
    ofNoFill();
    // The half-pixel position puts the one-pixel outline on pixel centres, so row 10 is lit
    // exactly while the rectangle's middle and the circle's centre stay black.
    ofRect(10.5f, 10.5f, 20, 20);
    ofCircle(100, 75, 20);
    EXPECT_TRUE(near(pixel(20, 10), white));
    EXPECT_TRUE(near(pixel(20, 20), black));
    EXPECT_TRUE(near(pixel(100, 75), black));
    EXPECT_FALSE(ofGetFill());
}

TEST_F(Drawing, AlphaIsClampedAndBlendsOverWhatIsThere) {
    struct Case {
        int alpha;
        int expectedGray;
    };
    // Alpha is clamped to 0..255 (-3 and -213 give 0, 300 gives 255), and 128 blended over black
    // gives grey 128.
    const Case cases[] = {{255, 255}, {128, 128}, {0, 0}, {-3, 0}, {-213, 0}, {300, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        ofBackground(0);
        ofSetColor(ofColor(255, 255), c.alpha);
        ofRect(0, 0, 20, 20);
        ofColor drawn = pixel(10, 10);
        EXPECT_NEAR(drawn.r, c.expectedGray, 1);
        ofSetColor(255, 255, 255, c.alpha);
        // The stored current colour holds the clamped alpha too, not the raw argument.
        EXPECT_EQ(ofGetCurrentColor().a, c.expectedGray);
    }
}

TEST_F(Drawing, BlendingCanBeSwitchedOff) {
    ofDisableAlphaBlending();
    // With blending off, an alpha of 0 still writes full red; once blending is back on, an alpha-0
    // green leaves the red untouched.
    ofSetColor(255, 0, 0, 0);
    ofRect(0, 0, 20, 20);
    EXPECT_TRUE(near(pixel(10, 10), red));
    ofEnableAlphaBlending();
    ofSetColor(0, 255, 0, 0);
    ofRect(0, 0, 20, 20);
    EXPECT_TRUE(near(pixel(10, 10), red));
}

TEST_F(Drawing, EverySetColorReachesGlAtOnce) {
    struct Case {
        const char* name;
        void (*set)();
        ofColor expected;
    };
    // Each overload must update both the stored colour and the GL current colour right away; the
    // GL value is the byte divided by 255, within 1e-3.
    const Case cases[] = {
        {"gray", [] { ofSetColor(51); }, ofColor(51, 51, 51, 255)},
        {"rgb", [] { ofSetColor(10, 20, 30); }, ofColor(10, 20, 30, 255)},
        {"rgba", [] { ofSetColor(10, 20, 30, 40); }, ofColor(10, 20, 30, 40)},
        {"clamped", [] { ofSetColor(-5, 300, 30, 40); }, ofColor(0, 255, 30, 40)},
        {"colour", [] { ofSetColor(ofColor(1, 2, 3, 4)); }, ofColor(1, 2, 3, 4)},
        {"colour and alpha", [] { ofSetColor(ofColor(1, 2, 3, 4), 200); }, ofColor(1, 2, 3, 200)},
        {"hex", [] { ofSetHexColor(0x336699); }, ofColor(0x33, 0x66, 0x99, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(ofGetCurrentColor(), c.expected);
        GLfloat inGl[4];
        glGetFloatv(GL_CURRENT_COLOR, inGl);
        EXPECT_NEAR(inGl[0], c.expected.r / 255.0f, 1e-3);
        EXPECT_NEAR(inGl[1], c.expected.g / 255.0f, 1e-3);
        EXPECT_NEAR(inGl[2], c.expected.b / 255.0f, 1e-3);
        EXPECT_NEAR(inGl[3], c.expected.a / 255.0f, 1e-3);
    }
}

TEST_F(Drawing, BackgroundClearsAndIsRemembered) {
    ofBackground(10, 20, 30);
    EXPECT_TRUE(near(pixel(100, 100), ofColor(10, 20, 30)));
    EXPECT_EQ(ofGetBackgroundColor(), ofColor(10, 20, 30));
    ofSetColor(255);
    ofRect(0, 0, 200, 150);
    // After a white rectangle fills the window, this repaints it with the remembered background
    // colour.
    ofClearToBackground();
    EXPECT_TRUE(near(pixel(100, 100), ofColor(10, 20, 30)));
    ofBackground(ofColor(195, 229, 239));
    EXPECT_TRUE(near(pixel(0, 0), ofColor(195, 229, 239)));
    // A single argument is a grey level.
    ofBackground(70);
    EXPECT_TRUE(near(pixel(0, 0), ofColor(70, 70, 70)));
}

TEST_F(Drawing, PopStyleRestoresColourFillRectModeLineWidthAndBlending) {
    ofSetColor(255, 0, 0);
    ofPushStyle();
    ofSetColor(0, 0, 255);
    ofSetRectMode(OF_RECTMODE_CENTER);
    ofNoFill();
    ofSetLineWidth(5);
    ofDisableAlphaBlending();
    ofPopStyle();

    EXPECT_EQ(ofGetCurrentColor(), ofColor(255, 0, 0));
    EXPECT_EQ(ofGetRectMode(), OF_RECTMODE_CORNER);
    EXPECT_TRUE(ofGetFill());
    EXPECT_EQ(ofGetLineWidth(), 1);
    ofRect(0, 0, 10, 10);
    EXPECT_TRUE(near(pixel(5, 5), red)) << "drawn filled, in the corner, in the restored colour";
    ofSetColor(0, 255, 0, 0);
    ofRect(0, 0, 10, 10);
    // The alpha-0 green changes nothing, which shows that the popped style switched blending back
    // on.
    EXPECT_TRUE(near(pixel(5, 5), red)) << "blending is back on";
}

TEST_F(Drawing, StylesNestAndAnUnmatchedPopChangesNothing) {
    ofSetColor(1, 1, 1);
    ofPushStyle();
    ofSetColor(2, 2, 2);
    ofPushStyle();
    ofSetColor(3, 3, 3);
    ofPopStyle();
    EXPECT_EQ(ofGetCurrentColor(), ofColor(2, 2, 2));
    ofPopStyle();
    EXPECT_EQ(ofGetCurrentColor(), ofColor(1, 1, 1));
    // A pop with no matching push leaves the colour as it is.
    ofPopStyle();
    EXPECT_EQ(ofGetCurrentColor(), ofColor(1, 1, 1));
}

TEST_F(Drawing, CircleIsAFilledDisc) {
    ofSetColor(0, 0, 255);
    ofCircle(100, 75, 20);
    EXPECT_TRUE(near(pixel(100, 75), blue));
    // For the radius-20 disc at (100, 75): (118, 75) is 18 away and (113, 88) about 18.4, so both
    // are lit; (121, 75) is 21 away and (115, 90) about 21.2, so both are black.
    EXPECT_TRUE(near(pixel(118, 75), blue));
    EXPECT_TRUE(near(pixel(113, 88), blue));
    EXPECT_TRUE(near(pixel(121, 75), black));
    EXPECT_TRUE(near(pixel(115, 90), black));
}

TEST_F(Drawing, TriangleAndLine) {
    ofSetColor(255);
    ofTriangle(10, 10, 50, 10, 10, 50);
    EXPECT_TRUE(near(pixel(20, 20), white));
    // (40, 40) lies past the hypotenuse x + y = 60 of the right triangle with its corner at (10,
    // 10).
    EXPECT_TRUE(near(pixel(40, 40), black));
    // At x = 100.5 the one-pixel line lights column 100 only.
    ofLine(100.5f, 0, 100.5f, 150);
    EXPECT_TRUE(near(pixel(100, 75), white));
    EXPECT_TRUE(near(pixel(102, 75), black));
}

TEST_F(Drawing, TranslateAndRotateZTurnLaterDrawingUntilPopMatrix) {
    ofSetColor(255);
    ofPushMatrix();
    ofTranslate(100, 75);
    ofRotateZ(90); // +x turns to +y, that is down the screen
    ofRect(0, 0, 40, 10);
    ofPopMatrix();
    // After translating to (100, 75) and a quarter turn, the 40 x 10 rectangle maps to x 90..100
    // and y 75..115, so (95, 110) is inside while (105, 80) and (120, 77) are not.
    EXPECT_TRUE(near(pixel(95, 110), white));
    EXPECT_TRUE(near(pixel(105, 80), black));
    EXPECT_TRUE(near(pixel(120, 77), black));

    ofBackground(0);
    // After the pop, a rectangle at the origin is no longer moved or turned.
    ofRect(0, 0, 5, 5);
    EXPECT_TRUE(near(pixel(2, 2), white));

    ofPushMatrix();
    ofScale(2, 3);
    ofRect(10, 10, 5, 5);
    ofPopMatrix();
    // Scaling by (2, 3) maps the 5 x 5 square at (10, 10) to x 20..30 and y 30..45.
    EXPECT_TRUE(near(pixel(29, 44), white));
    EXPECT_TRUE(near(pixel(31, 44), black));
}

TEST_F(Drawing, LineStripTakesItsColoursFromTheVertices) {
    ofMesh mesh;
    mesh.setMode(OF_PRIMITIVE_LINE_STRIP);
    mesh.addColor(ofFloatColor(1, 0, 0, 1));
    mesh.addVertex(ofVec3f(10.5f, 100.5f, 0));
    mesh.addColor(ofFloatColor(0, 0, 1, 1));
    mesh.addVertex(ofVec3f(190.5f, 100.5f, 0));
    mesh.addColor(ofFloatColor(0, 0, 1, 0));
    mesh.addVertex(ofVec3f(190.5f, 10.5f, 0));
    ofSetColor(0, 255, 0);
    ofSetLineWidth(3);
    mesh.draw();

    ofColor head = pixel(12, 100), middle = pixel(100, 100), tail = pixel(188, 100);
    EXPECT_GT(head.r, 230);
    EXPECT_LT(head.b, 25);
    EXPECT_GT(tail.b, 230);
    EXPECT_LT(tail.r, 25);
    // Halfway between a red and a blue vertex, each channel is near 128; green stays 0 even though
    // the current colour is green.
    EXPECT_NEAR(middle.r, 128, 8);
    EXPECT_NEAR(middle.b, 128, 8);
    EXPECT_EQ(middle.g, 0) << "the current colour plays no part";
    EXPECT_LT(pixel(190, 15).b, 40) << "the vertex alpha fades the last segment out";
    // (101, 101) is a pixel off the line's centre row, so it is lit only because the line is three
    // pixels wide.
    EXPECT_GT(pixel(101, 101).r, 60) << "three pixels wide";

    GLfloat inGl[4];
    glGetFloatv(GL_CURRENT_COLOR, inGl);
    EXPECT_EQ(inGl[1], 1.0f) << "the current colour is in force again after the colour array";
    EXPECT_EQ(inGl[0], 0.0f);
}

TEST_F(Drawing, MeshWithoutColoursUsesTheCurrentColour) {
    ofMesh mesh;
    mesh.setMode(OF_PRIMITIVE_TRIANGLE_FAN);
    for (ofVec3f corner : {ofVec3f(10, 10), ofVec3f(60, 10), ofVec3f(60, 60), ofVec3f(10, 60)})
        mesh.addVertex(corner);
    ofSetColor(0, 0, 255);
    mesh.draw();
    EXPECT_TRUE(near(pixel(35, 35), blue));
    EXPECT_TRUE(near(pixel(65, 35), black));
}

TEST_F(Drawing, PolylineOutlineClosesOnlyWhenClosed) {
    ofPolyline line;
    line.addVertex(20.5f, 20.5f);
    line.addVertex(80.5f, 20.5f);
    line.addVertex(80.5f, 80.5f);
    ofSetColor(255, 255, 0);
    line.draw();
    EXPECT_TRUE(near(pixel(50, 20), ofColor(255, 255, 0)));
    EXPECT_TRUE(near(pixel(80, 50), ofColor(255, 255, 0)));
    // (50, 50) lies on the closing diagonal, so it lights only after close.
    EXPECT_TRUE(near(pixel(50, 50), black));
    line.close();
    line.draw();
    EXPECT_TRUE(near(pixel(50, 50), ofColor(255, 255, 0)));
}

// A 6 x 4 picture, red on its left half and green on its right: not a power of two wide, so the
// texture matrix must account for any padding of the storage.
ofImage halfRedHalfGreen() {
    ofImage picture;
    picture.allocate(6, 4, OF_IMAGE_COLOR);
    unsigned char* p = picture.getPixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Pixels are stored row by row at three bytes each; columns 0..2 are red and 3..5
            // green.
            unsigned char* at = p + (y * 6 + x) * 3;
            at[0] = x < 3 ? 255 : 0;
            at[1] = x < 3 ? 0 : 255;
            at[2] = 0;
        }
    // Uploads the written pixels to the image's texture before it is bound.
    picture.update();
    return picture;
}

struct FanCase {
    bool normalized;
    bool powerOfTwo;
};

class TexturedFan : public Drawing, public ::testing::WithParamInterface<FanCase> {
  protected:
    void TearDown() override {
        // Both switches are global, so they are put back here even when an assertion fails
        // part-way.
        ofTexture::forcePowerOfTwoStorage(false);
        ofDisableNormalizedTexCoords();
    }
};

TEST_P(TexturedFan, MapsThePictureOntoTheFan) {
    ofTexture::forcePowerOfTwoStorage(GetParam().powerOfTwo);
    ofImage picture = halfRedHalfGreen();
    // Normalised coordinates run 0..1; pixel coordinates run to the picture's 6 x 4 size.
    float right = GetParam().normalized ? 1 : 6, bottom = GetParam().normalized ? 1 : 4;
    if (GetParam().normalized)
        ofEnableNormalizedTexCoords();

    ofMesh fan;
    fan.setMode(OF_PRIMITIVE_TRIANGLE_FAN);
    fan.addVertex(ofVec3f(20, 20));
    fan.addTexCoord(ofVec2f(0, 0));
    fan.addVertex(ofVec3f(140, 20));
    fan.addTexCoord(ofVec2f(right, 0));
    fan.addVertex(ofVec3f(140, 120));
    fan.addTexCoord(ofVec2f(right, bottom));
    fan.addVertex(ofVec3f(20, 120));
    fan.addTexCoord(ofVec2f(0, bottom));

    ofSetColor(255);
    picture.getTextureReference().bind();
    fan.draw();
    picture.getTextureReference().unbind();

    // The fan spans x 20..140, so the picture's middle column lands at x 80: 65 is red, 95 is
    // green and 145 lies outside the fan.
    EXPECT_TRUE(near(pixel(25, 25), red));
    EXPECT_TRUE(near(pixel(65, 70), red));
    EXPECT_TRUE(near(pixel(95, 70), green));
    EXPECT_TRUE(near(pixel(135, 115), green));
    EXPECT_TRUE(near(pixel(145, 70), black));

    ofSetColor(0, 0, 255);
    ofRect(0, 130, 10, 10);
    EXPECT_TRUE(near(pixel(5, 135), blue)) << "unbind leaves later drawing untextured";
}

INSTANTIATE_TEST_SUITE_P(Coordinates, TexturedFan,
                         ::testing::Values(FanCase{true, false}, FanCase{false, false}, FanCase{true, true},
                                           FanCase{false, true}),
                         [](const ::testing::TestParamInfo<FanCase>& info) {
                             return std::string(info.param.normalized ? "Normalised" : "Pixels") +
                                    (info.param.powerOfTwo ? "PowerOfTwoStorage" : "ExactStorage");
                         });

TEST_F(Drawing, TextureDrawsGreyLevelsAndFollowsChangesOfSize) {
    ofTexture texture;
    EXPECT_FALSE(texture.isAllocated());
    texture.draw(0, 0, 50, 50);
    // Drawing a texture before any data is loaded must leave the window black.
    EXPECT_TRUE(near(pixel(25, 25), black)) << "an unallocated texture draws nothing";

    const unsigned char grey[3 * 2] = {60, 60, 60, 60, 60, 60};
    texture.loadData(grey, 3, 2, 1);
    EXPECT_EQ(texture.getWidth(), 3);
    EXPECT_EQ(texture.getHeight(), 2);
    ofSetColor(255);
    // A 3 x 2 single-channel texture at (10, 10) covers columns 10..12, so column 13 stays black.
    texture.draw(10, 10);
    EXPECT_TRUE(near(pixel(12, 11), ofColor(60, 60, 60)));
    EXPECT_TRUE(near(pixel(13, 11), black));

    std::vector<unsigned char> rgba(8 * 4 * 4, 200);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    texture.loadData(rgba.data(), 8, 4, 4);
    EXPECT_EQ(texture.getWidth(), 8);
    ofSetRectMode(OF_RECTMODE_CENTER);
    texture.draw(100, 75);
    // Reloading as 8 x 4 RGBA resizes the texture; in centre mode it is drawn over x 96..103 and y
    // 73..76.
    EXPECT_TRUE(near(pixel(96, 73), ofColor(200, 200, 200)));
    EXPECT_TRUE(near(pixel(103, 76), ofColor(200, 200, 200)));
    EXPECT_TRUE(near(pixel(95, 75), black));
    EXPECT_TRUE(near(pixel(104, 75), black));

    texture.clear();
    EXPECT_FALSE(texture.isAllocated());
}

TEST_F(Drawing, NormalisedTexCoordsSwitch) {
    EXPECT_FALSE(ofGetUsingNormalizedTexCoords());
    ofEnableNormalizedTexCoords();
    EXPECT_TRUE(ofGetUsingNormalizedTexCoords());
    ofDisableNormalizedTexCoords();
    EXPECT_FALSE(ofGetUsingNormalizedTexCoords());
}

// Whether each pixel of column x is lit, from row top to row bottom - 1.
std::string litRows(int x, int top, int bottom) {
    // Marks '#' where red is above 128 and '.' otherwise.
    std::vector<ofColor> column = OffscreenApp::readRegion(x, top, 1, bottom - top);
    std::string lit;
    for (const ofColor& c : column)
        lit += c.r > 128 ? '#' : '.';
    return lit;
}

TEST_F(Drawing, BitmapStringSitsOnItsBaselineAndPutsEachLineBelow) {
    ofSetColor(255);
    const int x = 20, baseline = 40;
    ofDrawBitmapString("I\nI", x, baseline);
    // The I's stem is the glyph's middle column; capitals rise ofBitmapFontAscent above the baseline.
    const int top = baseline - ofBitmapFontAscent, second = baseline + ofBitmapFontLineHeight;
    // The expected column is two dark rows, the first I's stem of ofBitmapFontAscent rows, the gap
    // to the next line, the second stem, and two dark rows.
    EXPECT_EQ(litRows(x + 2, top - 2, second + 2),
              ".." + std::string(ofBitmapFontAscent, '#') +
                  std::string(ofBitmapFontLineHeight - ofBitmapFontAscent, '.') +
                  std::string(ofBitmapFontAscent, '#') + "..");
    // The second cell's stem column stays dark because each line holds only one character.
    EXPECT_EQ(litRows(x + 2 + ofBitmapFontAdvance, top - 2, second + 2), std::string(second - top + 4, '.'))
        << "one character per line";
}

TEST_F(Drawing, BitmapStringAdvancesByCellsInTheCurrentColour) {
    ofSetColor(255, 0, 0);
    ofDrawBitmapString("| |", 10, 30);
    EXPECT_TRUE(near(pixel(12, 25), red));
    EXPECT_TRUE(near(pixel(12 + ofBitmapFontAdvance, 25), black)) << "a blank cell";
    EXPECT_TRUE(near(pixel(12 + 2 * ofBitmapFontAdvance, 25), red));
    // Column 11, one left of the stem, stays black.
    EXPECT_TRUE(near(pixel(11, 25), black));

    ofBackground(0);
    ofSetColor(255);
    ofDrawBitmapString("g", 10, 30);
    // With the baseline at 30, rows 29 and 30 are lit and row 31 is not.
    EXPECT_EQ(litRows(14, 29, 32), "##.") << "the tail of the g reaches below the baseline";
}

TEST_F(Drawing, BitmapStringDrawsEvenWithBlendingOff) {
    ofDisableAlphaBlending();
    ofSetColor(255);
    ofDrawBitmapString("I", 10, 30);
    EXPECT_TRUE(near(pixel(12, 25), white));
    // Even without blending, the empty part of the glyph's cell leaves the background black.
    EXPECT_TRUE(near(pixel(10, 25), black)) << "the empty part of the cell stays out";
    // An empty string is drawn too, with no result expected.
    ofDrawBitmapString("", 10, 30);
}

// The extent of what is not black in the window: left, top, right, bottom (exclusive); all -1 when
// nothing is.
std::vector<int> inkExtent(const std::vector<ofColor>& window) {
    std::vector<int> extent = {-1, -1, -1, -1};
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            const ofColor& c = window[std::size_t(y) * windowWidth + x];
            if (c.r + c.g + c.b == 0)
                continue;
            // The first lit pixel seeds the extent, and each later one widens it.
            if (extent[0] < 0)
                extent = {x, y, x + 1, y + 1};
            extent = {std::min(extent[0], x), std::min(extent[1], y), std::max(extent[2], x + 1),
                      std::max(extent[3], y + 1)};
        }
    return extent;
}

// Bitmap text far longer than the window draws exactly what drawing only the part that shows
// would, down to the cells the window's edges cut.
TEST_F(Drawing, BitmapTextRunningFarOutOfTheWindowDrawsJustWhatFallsInIt) {
    // Each text starts 3000 cells, or 3000 lines, before the one cut 3 pixels by the window's left
    // or top edge; the matching part starts only one cell or line before that one.
    const int skipped = 3000; // cells or lines before the one the edge cuts
    const float cutByLeft = -3, cutByTop = 3;
    const std::string line(1000000, '#');
    std::string lines, someLines;
    for (int i = 0; i < 300000; ++i)
        lines += "#\n";
    for (int i = 0; i < 20; ++i)
        someLines += "#\n";
    const std::string someOfLine(40, '#');
    enum Cut { byLeftEdge, byTopEdge, turned };
    struct Case {
        const char* name;
        const std::string& text;
        float x, y;
        const std::string& part;
        float partX, partY;
        Cut cut;
    };
    const Case cases[] = {
        {"one line starting far left of the window", line, cutByLeft - skipped * ofBitmapFontAdvance, 40,
         someOfLine, cutByLeft - ofBitmapFontAdvance, 40, byLeftEdge},
        {"many lines starting far above the window", lines, 20, cutByTop - skipped * ofBitmapFontLineHeight,
         someLines, 20, cutByTop - ofBitmapFontLineHeight, byTopEdge},
        {"one line, turned across the window", line, cutByLeft - skipped * ofBitmapFontAdvance, 40,
         someOfLine, cutByLeft - ofBitmapFontAdvance, 40, turned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = [&c](const std::string& text, float x, float y) {
            ofBackground(0);
            ofSetColor(255);
            ofPushMatrix();
            ofTranslate(windowWidth / 2, windowHeight / 2);
            // For the turned case, the rotation is about the window's centre, so the line crosses
            // the window at an angle.
            ofRotateZ(c.cut == turned ? 60 : 0);
            ofTranslate(-windowWidth / 2, -windowHeight / 2);
            ofDrawBitmapString(text, x, y);
            ofPopMatrix();
            return OffscreenApp::readRegion(0, 0, windowWidth, windowHeight);
        };
        const std::vector<ofColor> whole = drawn(c.text, c.x, c.y);
        const std::vector<ofColor> part = drawn(c.part, c.partX, c.partY);
        const std::vector<int> ink = inkExtent(whole);
        EXPECT_GE(ink[0], 0) << "something shows";
        // The long and the short draw must match pixel for pixel, including the partly hidden
        // cells.
        EXPECT_TRUE(whole == part);
        if (c.cut == byLeftEdge) {
            EXPECT_EQ(ink[0], 0) << "the cell the edge cuts shows";
            EXPECT_GT(ink[2], windowWidth - ofBitmapFontAdvance) << "the line runs to the opposite edge";
        }
        if (c.cut == byTopEdge) {
            EXPECT_EQ(ink[1], 0) << "the line the edge cuts shows";
            EXPECT_GT(ink[3], windowHeight - ofBitmapFontLineHeight) << "the lines run to the opposite edge";
        }
    }
}

// However long a text, drawing it costs what a screenful costs: a batch or two of cells, and no
// memory beyond what a screenful already took.
TEST_F(Drawing, BitmapTextOfAnyLengthCostsACallNoMoreThanAScreenful) {
    // 25 << 20 is 26,214,400 characters.
    const std::string endless(25 << 20, '#');
    std::string screenful;
    for (int i = 0; i < windowHeight / ofBitmapFontLineHeight; ++i)
        screenful += std::string(windowWidth / ofBitmapFontAdvance, '#') + "\n";
    ofSetColor(255);
    // A screenful is drawn first, so any storage a full window of cells needs already exists
    // before counting starts.
    ofDrawBitmapString(screenful, 0, 10);
    const uint64_t callsBefore = ofGetDrawCallCount();
    AllocationCounter::start();
    ofDrawBitmapString(endless, 0, 30);
    const long allocations = AllocationCounter::stop();
    EXPECT_EQ(allocations, 0);
    // The long string must add no allocations and at most two draw calls, and still reach the
    // right edge.
    EXPECT_LE(ofGetDrawCallCount() - callsBefore, 2u);
    EXPECT_TRUE(near(pixel(windowWidth - 3, 27), white)) << "the line runs to the window's edge";
}

} // namespace
