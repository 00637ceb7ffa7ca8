/*
 * Tests a drawing layer that gathers shapes into batches and sends them to GL only when something
 * forces it, checking both the pixels it leaves and how many draw calls it spends. Each DrawBatch
 * test opens a fresh 320x240 offscreen window on a grey-40 background. draw() repaints that
 * background and runs a scene either gathered or with a flush after every element, and compare()
 * measures how far the two read-backs differ. Other tests pin rules the batching must keep:
 * read-back, clearing, texture reloads and deletes, raw GL matrix calls, text, wide lines, circles
 * and fully transparent drawing. CameraModeFrames runs the whole app at 1280x720 on synthetic
 * camera frames and bounds the draw calls per frame.
 */
#include "FlowState.h"
#include "OffscreenApp.h"
#include "SharedData.h"
#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofMesh.h"
#include "ofPolyline.h"
#include "ofTexture.h"
#include "testApp.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Size of the DrawBatch window; a read-back index i maps to pixel x = i % W, y = i / W, which the
// circle test relies on.
constexpr int W = 320, H = 240;

class DrawBatch : public ::testing::Test {
  protected:
    // Every DrawBatch test starts from a new window; untouched pixels are expected to read back as
    // (40, 40, 40), as the raw-GL and clear tests check.
    void SetUp() override {
        OffscreenApp::open(W, H);
        ofSetupGraphicsDefaults();
        ofSetupScreen();
        ofBackground(40);
    }
};

std::vector<ofColor> wholeWindow() {
    return OffscreenApp::readRegion(0, 0, W, H);
}

// How far two pictures of the window differ: pixels that differ at all, pixels that differ by more
// than a few levels, and the largest difference of a channel.
struct Difference {
    int pixels = 0;
    int plainly = 0;
    int largest = 0;
};

// Channel tolerance in levels: a difference of 6 still counts as slight, and 7 counts towards
// `plainly`.
constexpr int slightly = 6;

// Walks `a` by index, so `b` must be at least as long; here both come from wholeWindow(). Example:
// (10,20,30,255) against (10,27,30,255) gives a channel difference of 7, adding one to `pixels`
// and one to `plainly` and raising `largest` to 7.
Difference compare(const std::vector<ofColor>& a, const std::vector<ofColor>& b) {
    Difference d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int channel = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g),
                                      std::abs(a[i].b - b[i].b), std::abs(a[i].a - b[i].a)});
        d.pixels += channel > 0;
        d.plainly += channel > slightly;
        d.largest = std::max(d.largest, channel);
    }
    return d;
}

// A scene drawn twice from the same background: as the layer gathers it, and with every element
// sent to GL on its own (the `separately` hook flushes after each element). What it drew and how
// many draw calls it took each way.
struct Drawn {
    std::vector<ofColor> pixels;
    uint64_t drawCalls = 0;
};

using Scene = std::function<void(const std::function<void()>& separately)>;

// Resets style and screen before each run so the second run of a scene is not changed by style the
// first one left behind. The count covers everything sent between `before` and the final flush, so
// a gathered run's single pending batch is counted and on screen before the read-back.
Drawn draw(const Scene& scene, bool eachOnItsOwn) {
    ofSetupGraphicsDefaults();
    ofSetupScreen();
    ofBackground(40);
    const uint64_t before = ofGetDrawCallCount();
    // The hook flushes only in the on-its-own run; in the gathered run it does nothing and
    // elements keep accumulating.
    scene([eachOnItsOwn] {
        if (eachOnItsOwn)
            ofFlushDrawing();
    });
    // Sends whatever is still pending, so both runs are fully drawn before the count and the
    // read-back.
    ofFlushDrawing();
    Drawn drawn;
    drawn.drawCalls = ofGetDrawCallCount() - before;
    drawn.pixels = wholeWindow();
    return drawn;
}

// The space mode's grid: half-transparent tiles, each in its own style.
void tiles(const std::function<void()>& separately) {
    // 400 tiles, each with its own pushed style and centred rect mode; the test expects the
    // gathered run to send all of them in one call.
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column) {
            ofPushStyle();
            ofSetRectMode(OF_RECTMODE_CENTER);
            // Channels wrap through % 256, e.g. row 7 gives 7 * 37 = 259, which becomes 3.
            ofSetColor(ofColor((row * 37) % 256, (column * 53) % 256, 90), 127);
            // Widths vary from 8 to 16 with (row + column) % 9; row 3, column 4 gives 7, so a
            // width of 9.
            ofRect(8.0f + column * 16, 6.0f + row * 12, float(16 - (row + column) % 9), 12);
            ofPopStyle();
            separately();
        }
}

// The flow mode's particles: fading trails 20 pixels wide, each with its head disc, crossing
// one another so their order shows.
void particles(const std::function<void()>& separately) {
    // Fixed seed, so the gathered and on-its-own runs build identical trails.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int p = 0; p < 40; ++p) {
        ofMesh trail;
        trail.setMode(OF_PRIMITIVE_LINE_STRIP);
        float x = 30 + unit(random) * 260, y = 30 + unit(random) * 180;
        float heading = unit(random) * 6.28f;
        const float speed = 0.5f + unit(random) * 9;
        const ofColor colour(int(unit(random) * 255), int(unit(random) * 255), int(unit(random) * 255));
        // Alpha at each vertex is 255 / divisor, and divisor grows by 0.3 per vertex: vertex 0 has
        // alpha 255, vertex 1 has 196 and vertex 19 has 38, so each trail fades towards its tail.
        float divisor = 1;
        for (int i = 0; i < 20; ++i) {
            trail.addColor(ofFloatColor(ofColor(colour.r, colour.g, colour.b, int(255 / divisor))));
            trail.addVertex(ofVec3f(x, y, 0));
            divisor = float(divisor + 0.3);
            heading += (unit(random) - 0.5f) * 0.8f;
            x -= std::cos(heading) * speed;
            y -= std::sin(heading) * speed;
        }
        ofPushStyle();
        ofSetLineWidth(20);
        trail.draw();
        // The head disc takes vertex 0's colour, the trail's fully opaque end.
        ofSetColor(ofColor(trail.getColor(0)));
        ofCircle(trail.getVertex(0).x, trail.getVertex(0).y, 10);
        ofPopStyle();
        separately();
    }
}

// Outlines one pixel wide between fills: rectangles, circles, closed and open polylines, lines.
void outlinesAndFills(const std::function<void()>& separately) {
    // Each of 12 rounds alternates outline, outline, fill, polyline and line, switching primitive
    // kind between elements.
    for (int i = 0; i < 12; ++i) {
        const float x = 10.0f + i * 25, y = 20.0f + (i % 4) * 50;
        ofSetColor(ofColor(200, 40 + i * 15, 60), 200);
        ofNoFill();
        ofRect(x, y, 30, 20);
        separately();
        ofCircle(x + 10, y + 30, 8 + i);
        separately();
        ofFill();
        ofRect(x + 5, y + 5, 20, 10);
        separately();
        ofPolyline hull;
        hull.addVertex(x, y + 40);
        hull.addVertex(x + 20, y + 45);
        hull.addVertex(x + 8, y + 60);
        // Even rounds close the hull, so both closed and open polylines are drawn.
        if (i % 2 == 0)
            hull.close();
        ofSetColor(255, 255, 0);
        hull.draw();
        separately();
        ofLine(x, y, x + 40, y + 70);
        separately();
    }
}

// Fills an RGB image, three bytes per pixel in rows of `size`, with 2x2-pixel cells that alternate
// colour: pixel (0,0) takes `b` and pixel (2,0) takes `a`.
ofImage checker(int size, const ofColor& a, const ofColor& b) {
    ofImage picture;
    picture.allocate(size, size, OF_IMAGE_COLOR);
    unsigned char* p = picture.getPixels();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const ofColor& c = (x / 2 + y / 2) % 2 ? a : b;
            unsigned char* at = p + (y * size + x) * 3;
            at[0] = c.r;
            at[1] = c.g;
            at[2] = c.b;
        }
    // Uploads the filled pixels so that drawing the image shows them.
    picture.update();
    return picture;
}

// Two pictures in turn with fills between them, tinted and in both rect modes.
void pictures(const std::function<void()>& separately) {
    // Static, so the images are built once and the same textures serve both runs of the scene.
    static ofImage first = checker(8, ofColor(255, 0, 0), ofColor(0, 0, 255));
    static ofImage second = checker(6, ofColor(0, 255, 0), ofColor(255, 255, 255));
    for (int i = 0; i < 10; ++i) {
        // Odd rounds use centred rect mode and even rounds use corner mode, so image placement
        // follows both modes.
        ofSetRectMode(i % 2 ? OF_RECTMODE_CENTER : OF_RECTMODE_CORNER);
        ofSetColor(255, 255, 255, 100 + i * 15);
        first.draw(10.0f + i * 30, 10, 40, 40);
        separately();
        first.draw(10.0f + i * 30, 60, 20, 20);
        separately();
        second.draw(20.0f + i * 25, 90, 50, 30);
        separately();
        ofSetColor(0, 200, 100, 120);
        ofRect(15.0f + i * 28, 130, 30, 40);
        separately();
    }
    // Leaves corner mode, so later drawing in the same run does not inherit centred mode.
    ofSetRectMode(OF_RECTMODE_CORNER);
}

// The layer's own state changes between elements: blending, line width, the matrix stack.
void stateChanges(const std::function<void()>& separately) {
    for (int i = 0; i < 6; ++i) {
        ofSetColor(ofColor(50 + i * 30, 200, 255 - i * 30), 120);
        // Odd rounds draw the rect with blending off, so its alpha of 120 is written rather than
        // blended; blending is back on for the line.
        if (i % 2)
            ofDisableAlphaBlending();
        ofRect(10.0f + i * 40, 10, 50, 40);
        separately();
        ofEnableAlphaBlending();
        ofSetLineWidth(float(1 + i % 3));
        ofLine(10.0f + i * 40, 60, 60.0f + i * 40, 100);
        separately();
        ofPushMatrix();
        ofTranslate(30.0f + i * 40, 150);
        ofRotateZ(float(i * 25));
        ofRect(-15, -10, 30, 20);
        separately();
        ofPopMatrix();
        ofRect(10.0f + i * 40, 190, 20, 20);
        separately();
    }
    // Restores the default width, so a later scene does not start with a line width of 2 or 3.
    ofSetLineWidth(1);
}

struct SceneCase {
    const char* name;
    Scene scene;
    // Upper bound on the calls the gathered run may take.
    uint64_t mostDrawCalls; // gathered
};

TEST_F(DrawBatch, GatheredDrawingLooksExactlyAsDrawingEachElementOnItsOwnInFewerCalls) {
    // Budgets multiply rounds by the breaks each round is allowed, e.g. 10 pictures rounds times 3
    // texture changes gives 30.
    const SceneCase cases[] = {
        {"tiles", tiles, 1},
        {"particles", particles, 1},
        // A fill after an outline (or the reverse) is another kind of primitive.
        {"outlines and fills", outlinesAndFills, 12 * 4},
        // Each change of picture starts a call.
        {"pictures", pictures, 10 * 3},
        // Blending changes twice per round, the matrix twice: each flushes.
        {"state changes", stateChanges, 6 * 5},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn gathered = draw(c.scene, false);
        const Drawn alone = draw(c.scene, true);
        const Difference d = compare(gathered.pixels, alone.pixels);
        // The gathered picture must equal the on-its-own picture exactly, not just within
        // `slightly`.
        EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest;
        EXPECT_LE(gathered.drawCalls, c.mostDrawCalls);
        // The strict comparison also shows that the per-element flushes really split the drawing
        // into more calls.
        EXPECT_LT(gathered.drawCalls, alone.drawCalls);
    }
}

// Shapes wait unsent until a read-back; the first readPixel flushes the rectangle and the circle
// together in one call, and the second read adds none.
TEST_F(DrawBatch, DrawingWaitsForTheFlushAndReadingBackSeesIt) {
    const uint64_t before = ofGetDrawCallCount();
    ofSetColor(255, 0, 0);
    ofRect(10, 10, 50, 50);
    ofCircle(100, 40, 20);
    EXPECT_EQ(ofGetDrawCallCount(), before) << "nothing sent yet";
    EXPECT_EQ(OffscreenApp::readPixel(30, 30), ofColor(255, 0, 0));
    EXPECT_EQ(OffscreenApp::readPixel(100, 40), ofColor(255, 0, 0));
    EXPECT_EQ(ofGetDrawCallCount(), before + 1);

    ofRect(200, 10, 50, 50);
    // The rectangle still pending when the window is cleared must not show afterwards.
    ofClearToBackground();
    EXPECT_EQ(OffscreenApp::readPixel(220, 30), ofColor(40, 40, 40)) << "drawn, then cleared";
}

// One texture is reloaded after being drawn; each draw must still show the data loaded when it was
// made.
TEST_F(DrawBatch, APictureLoadedAgainAfterBeingDrawnShowsEachLoadWhereItWasDrawn) {
    // The debug overlay draws three grey pictures through one texture in a frame.
    ofTexture texture;
    const std::vector<unsigned char> dark(16 * 16, 30), light(16 * 16, 220);
    ofSetColor(255);
    // 16x16 single-channel grey drawn at its own size: (18,18) lies inside the first copy at
    // 10..26 and (48,18) inside the second at 40..56.
    texture.loadData(dark.data(), 16, 16, 1);
    texture.draw(10, 10);
    texture.loadData(light.data(), 16, 16, 1);
    texture.draw(40, 10);
    EXPECT_EQ(OffscreenApp::readPixel(18, 18), ofColor(30, 30, 30));
    EXPECT_EQ(OffscreenApp::readPixel(48, 18), ofColor(220, 220, 220));
}

TEST_F(DrawBatch, APictureDestroyedAfterBeingDrawnStaysDrawn) {
    ofSetColor(255);
    {
        const std::vector<unsigned char> grey(16 * 16, 170);
        ofTexture texture;
        texture.loadData(grey.data(), 16, 16, 1);
        // The texture goes out of scope before the read-back that flushes the drawing, yet its
        // picture is expected to remain.
        texture.draw(10, 10);
    }
    EXPECT_EQ(OffscreenApp::readPixel(18, 18), ofColor(170, 170, 170));
}

TEST_F(DrawBatch, RawGlBetweenBindAndUnbindMovesTheDrawingAndKeepsItsOrder) {
    // The mirror mode's way: a mesh drawn with the picture bound, moved by raw GL matrix calls.
    const std::vector<unsigned char> green = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    ofTexture texture;
    texture.loadData(green.data(), 2, 2, 3);
    ofMesh square;
    square.setMode(OF_PRIMITIVE_TRIANGLE_FAN);
    for (ofVec3f corner : {ofVec3f(0, 0), ofVec3f(40, 0), ofVec3f(40, 40), ofVec3f(0, 40)}) {
        square.addVertex(corner);
        square.addTexCoord(ofVec2f(corner.x / 40 * 2, corner.y / 40 * 2));
    }
    ofSetColor(255, 0, 0);
    // The red rectangle covers 90..150 and the moved square covers 100..140, so (120,120) lies in
    // both and must show green on top, while (95,95) shows only red.
    ofRect(90, 90, 60, 60); // waiting in the batch when the picture is bound
    ofSetColor(255);
    texture.bind();
    glPushMatrix();
    glTranslatef(100, 100, 0);
    square.draw();
    glPopMatrix();
    texture.unbind();

    EXPECT_EQ(OffscreenApp::readPixel(120, 120), ofColor(0, 255, 0)) << "moved, and over the red";
    EXPECT_EQ(OffscreenApp::readPixel(95, 95), ofColor(255, 0, 0));
    // (20,20) lies inside the square as placed before the translate, so background there shows the
    // raw GL translate was honoured.
    EXPECT_EQ(OffscreenApp::readPixel(20, 20), ofColor(40, 40, 40)) << "not where it was before the move";
}

TEST_F(DrawBatch, TextKeepsItsPlaceAmongTheShapes) {
    ofSetColor(255, 0, 0);
    ofRect(0, 0, 120, 40);
    ofSetColor(255);
    // The string starts over the red rectangle and runs into 60..120; had it been drawn after the
    // blue rectangle, white would show in the right half.
    ofDrawBitmapString("MMMMMMMMMMMMMM", 4, 20);
    ofSetColor(0, 0, 255);
    ofRect(60, 0, 60, 40);

    int whiteOnRed = 0, whiteOnBlue = 0;
    for (const ofColor& c : OffscreenApp::readRegion(0, 0, 60, 40))
        whiteOnRed += c == ofColor(255, 255, 255);
    for (const ofColor& c : OffscreenApp::readRegion(60, 0, 60, 40))
        whiteOnBlue += c == ofColor(255, 255, 255);
    EXPECT_GT(whiteOnRed, 20) << "the text is drawn over the shape before it";
    EXPECT_EQ(whiteOnBlue, 0) << "and under the shape after it";

    // With blending off a colour of alpha 0 still paints; the text's alpha test must not reach it.
    ofDisableAlphaBlending();
    ofSetColor(0, 255, 0, 0);
    ofRect(0, 100, 40, 40);
    ofSetColor(255);
    ofDrawBitmapString("M", 100, 120);
    ofEnableAlphaBlending();
    const ofColor painted = OffscreenApp::readPixel(20, 120);
    EXPECT_EQ(ofColor(painted.r, painted.g, painted.b), ofColor(0, 255, 0));
}

// GL's own wide line, drawn with raw GL: the picture the layer's quads must match.
void glWideLineStrip(const std::vector<float>& xy, const std::vector<float>& rgba, float width) {
    glLineWidth(width);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glColorPointer(4, GL_FLOAT, 0, rgba.data());
    glDrawArrays(GL_LINE_STRIP, 0, GLsizei(xy.size() / 2));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glLineWidth(1);
}

struct StripCase {
    const char* name;
    std::vector<float> xy;
    float width;
};

// The strip drawn by GL itself and by the layer, each from the background; how they differ.
Difference drawBothWays(const StripCase& c) {
    // Vertex i gets green 120 + 5i and alpha 255 - 30i; e.g. i = 3 gives (230, 135, 40, 165). The
    // longest case has 8 vertices, so alpha stays at or above 45.
    const int n = int(c.xy.size() / 2);
    std::vector<float> rgba;
    ofMesh strip;
    strip.setMode(OF_PRIMITIVE_LINE_STRIP);
    for (int i = 0; i < n; ++i) {
        const ofFloatColor colour(ofColor(230, 120 + 5 * i, 40, 255 - 30 * i));
        rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        strip.addColor(colour);
        strip.addVertex(ofVec3f(c.xy[2 * i], c.xy[2 * i + 1], 0));
    }
    // Both pictures start from the same cleared background, so any difference comes only from how
    // the line was drawn.
    ofClearToBackground();
    glWideLineStrip(c.xy, rgba, c.width);
    const std::vector<ofColor> fromGl = wholeWindow();

    ofClearToBackground();
    ofSetLineWidth(c.width);
    strip.draw();
    ofSetLineWidth(1);
    return compare(wholeWindow(), fromGl);
}

TEST_F(DrawBatch, WideLinesCoverWhatGlsOwnWideLinesCover) {
    // The particles' trails: ends anywhere, never exactly on a pixel's centre or diamond.
    const StripCase cases[] = {
        {"across", {20.37f, 60.21f, 180.74f, 64.88f}, 20},
        {"down", {60.71f, 20.13f, 63.29f, 200.81f}, 20},
        {"diagonal, both ways", {20.27f, 20.91f, 120.62f, 118.37f, 30.81f, 210.29f}, 20},
        {"short steps",
         {100.13f, 100.27f, 100.88f, 100.31f, 101.37f, 101.93f, 103.12f, 102.21f, 103.33f, 105.94f, 106.41f,
          106.13f, 110.23f, 104.34f, 112.83f, 111.91f},
         20},
        {"zigzag",
         {20.41f, 200.33f, 60.17f, 150.62f, 100.83f, 205.21f, 140.31f, 148.87f, 180.62f, 210.03f, 230.27f,
          150.34f},
         20},
        {"odd width", {30.31f, 30.33f, 290.23f, 50.81f, 280.13f, 220.41f}, 7},
        {"two pixels", {30.31f, 30.33f, 290.23f, 50.81f, 280.13f, 220.41f}, 2},
        // A trail from a spawn on whole pixels, moving along a row or a column.
        {"along rows and columns on whole pixels", {200, 100, 120, 100, 120, 200, 40, 200, 40, 120}, 20},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Difference d = drawBothWays(c);
        // Some pixels may differ, but none by more than `slightly` levels.
        EXPECT_LE(d.largest, slightly) << d.pixels << " pixels differ";
    }
}

TEST_F(DrawBatch, WideLinesEndingExactlyOnAPixelsCentreOrDiamondMayStopARowApart) {
    // Whether GL draws the row or column at such an end hangs on its own rounding.
    const StripCase cases[] = {
        {"on pixel centres and edges", {40.5f, 40.5f, 140.5f, 40.5f, 140, 140, 40, 140, 40.5f, 40.5f}, 20},
        {"exactly diagonal", {20.25f, 20.75f, 120.25f, 120.75f, 30.5f, 210.5f}, 20},
        {"on diamond edges", {20.4f, 200.3f, 60.1f, 150.6f, 100.8f, 205.2f}, 20},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Difference d = drawBothWays(c);
        // Segments are vertices minus one, with two ends each; e.g. 5 vertices give 4 segments and
        // 8 ends, allowing 8 * 20 = 160 plainly differing pixels at width 20.
        const int segmentEnds = 2 * int(c.xy.size() / 2 - 1);
        EXPECT_LE(d.plainly, segmentEnds * int(c.width));
    }
}

TEST_F(DrawBatch, WideLinesFollowTheMatrix) {
    const std::vector<float> xy = {-40.3f, -10.6f, 30.2f, 5.1f, 45.7f, 60.4f};
    // Per-vertex alphas are 1, 0.6 and 1, so the blended middle is compared too.
    const std::vector<float> rgba = {1, 0.5f, 0, 1, 0, 1, 0.5f, 0.6f, 0.2f, 0.2f, 1, 1};
    ofMesh mesh;
    mesh.setMode(OF_PRIMITIVE_LINE_STRIP);
    for (int i = 0; i < 3; ++i) {
        mesh.addVertex(ofVec3f(xy[2 * i], xy[2 * i + 1], 0));
        mesh.addColor(ofFloatColor(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]));
    }
    struct Frame {
        const char* name;
        float x, y, degrees;
    };
    // The strip is drawn once only moved and once moved and turned 33 degrees; GL's matrix and the
    // layer's must give the same picture within `slightly`.
    for (const Frame& f : {Frame{"moved", 130.6f, 110.3f, 0}, Frame{"turned", 150, 120, 33}}) {
        SCOPED_TRACE(f.name);
        ofClearToBackground();
        glPushMatrix();
        glTranslatef(f.x, f.y, 0);
        glRotatef(f.degrees, 0, 0, 1);
        glWideLineStrip(xy, rgba, 20);
        glPopMatrix();
        const std::vector<ofColor> fromGl = wholeWindow();

        ofClearToBackground();
        ofPushMatrix();
        ofTranslate(f.x, f.y);
        if (f.degrees != 0)
            ofRotateZ(f.degrees);
        ofSetLineWidth(20);
        mesh.draw();
        ofPopMatrix();
        ofSetLineWidth(1);
        const Difference d = compare(wholeWindow(), fromGl);
        EXPECT_LE(d.largest, slightly) << d.pixels << " pixels differ";
    }
}

// A disc as a fan of 48 segments, drawn by GL itself: what every circle used to be.
void glFineDisc(float x, float y, float radius) {
    std::vector<float> fan = {x, y};
    for (int i = 0; i <= 48; ++i) {
        const double angle = 2 * 3.14159265358979323846 * (i % 48) / 48;
        fan.push_back(x + radius * float(std::cos(angle)));
        fan.push_back(y + radius * float(std::sin(angle)));
    }
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, fan.data());
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(fan.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// For each radius, five sub-pixel placements compare ofCircle with a 48-segment GL disc. Differing
// pixels must lie within `rim` of the true circle and number at most a quarter of its
// circumference: radius 10 allows int(15.7) = 15 and radius 3 allows 4. At radius 100 no pixel may
// differ.
TEST_F(DrawBatch, SmallDiscsTakeFewerSegmentsAndDifferFromFineOnesOnlyRightOnTheirRim) {
    // Pixels whose centre lies within this of the true circle may fall either side of it.
    const float rim = 0.25f;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0, 1);
    for (float radius : {3.0f, 10.0f, 40.0f, 100.0f}) {
        SCOPED_TRACE(radius);
        for (int placement = 0; placement < 5; ++placement) {
            const float x = 120 + unit(random), y = 120 + unit(random);
            ofClearToBackground();
            ofSetColor(255);
            glFineDisc(x, y, radius);
            const std::vector<ofColor> fine = wholeWindow();
            ofClearToBackground();
            ofCircle(x, y, radius);
            const std::vector<ofColor> drawn = wholeWindow();

            int differing = 0, offTheRim = 0;
            for (int i = 0; i < W * H; ++i) {
                if (drawn[i] == fine[i])
                    continue;
                ++differing;
                // Distance is measured from the pixel's centre, hence the 0.5 added to its column
                // and row.
                const float dx = float(i % W) + 0.5f - x, dy = float(i / W) + 0.5f - y;
                offTheRim += std::fabs(std::sqrt(dx * dx + dy * dy) - radius) > rim;
            }
            EXPECT_EQ(offTheRim, 0);
            EXPECT_LE(differing, int(2 * 3.1416f * radius / 4)) << "a quarter of the rim at most";
            if (radius >= 100) {
                EXPECT_EQ(differing, 0) << "large circles keep every segment";
            }
        }
    }
}

TEST_F(DrawBatch, FullyTransparentDrawingNeverReachesGl) {
    ofSetColor(200, 100, 50);
    // Covers the whole window, so any later painting would show as a changed pixel.
    ofRect(0, 0, W, H);
    const std::vector<ofColor> before = wholeWindow();
    const uint64_t calls = ofGetDrawCallCount();

    // Alpha 0 for a rect, a circle and a wide strip: the picture must stay unchanged and no draw
    // call may be made.
    ofSetColor(255, 0, 0, 0);
    ofRect(10, 10, 100, 100);
    ofCircle(200, 100, 30);
    ofMesh faded;
    faded.setMode(OF_PRIMITIVE_LINE_STRIP);
    for (int i = 0; i < 5; ++i) {
        faded.addColor(ofFloatColor(1, 1, 1, 0));
        faded.addVertex(ofVec3f(20.0f + i * 30, 200.0f - i * 20, 0));
    }
    ofSetLineWidth(20);
    faded.draw();
    ofSetLineWidth(1);
    EXPECT_EQ(compare(wholeWindow(), before).pixels, 0);
    EXPECT_EQ(ofGetDrawCallCount(), calls);

    ofMesh lastVisible;
    for (int i = 0; i < 5; ++i) {
        // Only the last vertex is opaque, yet the strip must still draw; the line width is back to
        // 1 here.
        lastVisible.addColor(ofFloatColor(1, 1, 1, i == 4 ? 1.0f : 0.0f));
        lastVisible.addVertex(ofVec3f(20.0f + i * 30, 200.0f - i * 20, 0));
    }
    lastVisible.setMode(OF_PRIMITIVE_LINE_STRIP);
    lastVisible.draw();
    EXPECT_GT(compare(wholeWindow(), before).pixels, 0) << "one visible vertex is enough";

    // With blending off, alpha 0 still paints, so this rect must reach GL and show blue.
    ofDisableAlphaBlending();
    ofSetColor(0, 0, 255, 0);
    ofRect(250, 10, 40, 40);
    ofEnableAlphaBlending();
    const ofColor painted = OffscreenApp::readPixel(270, 30);
    EXPECT_EQ(ofColor(painted.r, painted.g, painted.b), ofColor(0, 0, 255)) << "without blending it paints";
}

// The program's camera modes with a player walking in front of the camera, frames drawn at the
// program's own size.
class CameraModeFrames : public ::testing::Test {
  protected:
    // Opens a window at the app's size, then creates and starts the app; TearDown finishes it
    // after each test.
    void SetUp() override {
        OffscreenApp::open(1280, 720);
        app = new testApp;
        OffscreenApp::start(app);
    }
    void TearDown() override { OffscreenApp::finish(); }

    // Builds one blurred random 320x240 room from a fixed seed. Each frame clones it, so figures
    // never pile up, and draws a dark ellipse whose x runs from 100 to 184 and repeats every 15
    // frames. It publishes the frame to the camera hand-over and runs one app frame.
    void walk(int frames) {
        cv::Mat room(240, 320, CV_8UC3);
        cv::RNG(3).fill(room, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(room, room, cv::Size(0, 0), 3.0);
        for (int i = 0; i < frames; ++i) {
            cv::Mat frame = room.clone();
            cv::ellipse(frame, cv::Point(100 + 6 * (i % 15), 130), cv::Size(35, 90), 0, 0, 360,
                        cv::Scalar(40, 40, 60), cv::FILLED);
            shared().cam.handOver().publish(frame);
            OffscreenApp::runFrames(1);
        }
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }

    testApp* app = nullptr;
};

TEST_F(CameraModeFrames, FlowAndSpaceDrawAFrameInAFewDrawCalls) {
    for (const char* mode : {"flow", "space"}) {
        SCOPED_TRACE(mode);
        app->modeMachine.changeState(mode);
        walk(30);
        // The cast succeeds only for the flow state, so the particle check is skipped for space.
        if (auto flow = std::dynamic_pointer_cast<FlowState>(app->modeMachine.getCurrentState())) {
            int lit = 0;
            for (const Particle& particle : flow->particles)
                lit += particle.alpha > 0;
            ASSERT_GT(lit, 50) << "particles to draw";
        }
        const uint64_t before = ofGetDrawCallCount();
        walk(10);
        // Ten frames after a 30-frame warm-up may take at most 100 calls, about ten per frame.
        EXPECT_LE(ofGetDrawCallCount() - before, 10u * 10u);
    }
}

} // namespace
