/*
 * Holds the drawing state that GL and ofGraphicsDetail's batching need, and turns shapes into
 * vertex arrays queued through drawPlain. Colour, blending and line width go to the current Style
 * and are passed on at once; fill and rect mode are only read when a shape is built. A Placement
 * stack follows the GL modelview stack level by level: each push, pop, translate, rotate and scale
 * changes both, then reports the top level. ofSetupGraphicsDefaults resets all of it and comes
 * before ofSetupScreen, with the window's GL context current.
 */
#include "ofGraphics.h"

#include "ofDrawBatch.h"
#include "ofGL.h"
#include "ofWindowSize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Everything ofPushStyle saves and ofPopStyle restores; `current` is the live copy the setters
// change.
struct Style {
    ofColor color = ofColor::white;
    bool fill = true;
    ofRectMode rectMode = OF_RECTMODE_CORNER;
    float lineWidth = 1;
    bool blending = true;
};

Style current;
std::vector<Style> styleStack;
ofColor background(200, 200, 200);
bool normalizedTexCoords = false;

// What each level of the GL matrix stack does to drawing coordinates, as far as wide lines need to
// know: whether it only moves them, and by how much. The top is the current level.
struct Placement {
    bool translationOnly = true;
    float x = 0, y = 0;
};
// Starts with one level, the untransformed bottom; ofPopMatrix never removes it, so back() always
// has a level to read.
std::vector<Placement> placements(1);

constexpr int maxCircleSegments = 48;
// Fewer segments for small circles: the polygon then still stays within this many pixels of the
// true circle, so it covers the same pixels but for a few on its rim.
constexpr float circleTolerance = 0.2f;
constexpr int minCircleSegments = 8;
// Unit circles by segment count, made the first time a count is drawn.
std::vector<float> unitCircles[maxCircleSegments + 1];
// Centre, then one point per segment and the first again for the fan; the outline uses the ring only.
float circleScratch[(maxCircleSegments + 2) * 2];

// Out-of-range values are pinned, not wrapped: 300 gives 255 and -5 gives 0.
int clampChannel(int value) {
    return std::min(std::max(value, 0), 255);
}

void applyColor() {
    ofGraphicsDetail::setColor(current.color);
}

void applyBlending() {
    ofGraphicsDetail::setBlending(current.blending);
}

// OpenGL ES 1.1 offers only the float form glOrthof; desktop GL uses glOrtho.
void orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
#ifdef QUILLMERE_GLES
    glOrthof(left, right, bottom, top, nearZ, farZ);
#else
    glOrtho(left, right, bottom, top, nearZ, farZ);
#endif
}

void drawPlain(GLenum mode, const float* xy, int count) {
    ofGraphicsDetail::VertexArrays vertices;
    vertices.count = count;
    vertices.positions = xy;
    ofGraphicsDetail::queue(mode, vertices);
}

// Replaces the top level rather than pushing one, then tells the batching layer whether drawing is
// only moved, and by how much.
void setPlacement(const Placement& placement) {
    placements.back() = placement;
    ofGraphicsDetail::setTranslationOnly(placement.translationOnly, placement.x, placement.y);
}

// The rim of an n-sided polygon sags r(1 - cos(pi/n)) inside the circle, so n = pi / acos(1 -
// tolerance/r) keeps that within the tolerance. For r = 10, acos(0.98) is about 0.2003 and n =
// ceil(15.68) = 16; r = 1 gives 5, raised to 8; r = 100 gives 50, cut to 48.
int circleSegmentsFor(float radius) {
    const float r = std::fabs(radius);
    // Below this radius 1 - tolerance/r drops under zero, and at zero it divides by zero, so tiny
    // circles skip the formula.
    if (r <= circleTolerance)
        return minCircleSegments;
    const double needed = std::ceil(3.14159265358979323846 / std::acos(1.0 - double(circleTolerance) / r));
    return int(std::min(std::max(needed, double(minCircleSegments)), double(maxCircleSegments)));
}

// Built once per count and kept for the program's life, so later circles of that count only scale
// and shift it.
const float* unitCircle(int segments) {
    std::vector<float>& circle = unitCircles[segments];
    if (circle.empty()) {
        circle.resize(std::size_t(segments) * 2);
        for (int i = 0; i < segments; ++i) {
            double angle = 2 * 3.14159265358979323846 * i / segments;
            circle[i * 2] = float(std::cos(angle));
            circle[i * 2 + 1] = float(std::sin(angle));
        }
    }
    return circle.data();
}

} // namespace

void ofSetupGraphicsDefaults() {
    ofGraphicsDetail::reset();
    current = Style();
    styleStack.clear();
    styleStack.reserve(16);
    placements.assign(1, Placement());
    placements.reserve(32);
    normalizedTexCoords = false;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Modulate multiplies a texture by the current colour, which is how pictures get tinted by
    // ofSetColor.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Rows are taken as tightly packed, so a 3-channel picture of odd width uploads and reads back
    // without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    applyBlending();
    applyColor();
    ofGraphicsDetail::setLineWidth(current.lineWidth);
}

void ofSetupScreen() {
    ofSetupScreen(ofGetWidth(), ofGetHeight());
}

void ofSetupScreen(int width, int height) {
    ofGraphicsDetail::beforeMatrixChange();
    placements.assign(1, Placement());
    // Reports the fresh bottom level to the batching layer, since assign alone does not.
    setPlacement(Placement());
    glViewport(0, 0, width, height);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, which flips y: y = 0 is the top row and y = height the
    // bottom.
    orthographic(0, float(width), float(height), 0, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ofBackground(int gray) {
    ofBackground(gray, gray, gray);
}
void ofBackground(int r, int g, int b) {
    ofBackground(ofColor(clampChannel(r), clampChannel(g), clampChannel(b)));
}
void ofBackground(const ofColor& color) {
    background = color;
    ofClearToBackground();
}
ofColor ofGetBackgroundColor() {
    return background;
}

void ofClearToBackground() {
    // Queued drawing is sent first; without this it would reach GL after the clear and land on the
    // new frame.
    ofFlushDrawing();
    glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, background.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ofSetColor(int gray) {
    ofSetColor(gray, gray, gray, 255);
}
void ofSetColor(int r, int g, int b) {
    ofSetColor(r, g, b, 255);
}
void ofSetColor(int r, int g, int b, int a) {
    current.color = ofColor(clampChannel(r), clampChannel(g), clampChannel(b), clampChannel(a));
    applyColor();
}
void ofSetColor(const ofColor& color) {
    current.color = color;
    applyColor();
}
void ofSetColor(const ofColor& color, int alpha) {
    ofSetColor(color.r, color.g, color.b, alpha);
}
void ofSetHexColor(int hex) {
    // 0xFF8000 gives 255, 128, 0: each byte is shifted down and masked.
    ofSetColor((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, 255);
}
ofColor ofGetCurrentColor() {
    return current.color;
}

void ofFill() {
    current.fill = true;
}
void ofNoFill() {
    current.fill = false;
}
bool ofGetFill() {
    return current.fill;
}

void ofPushStyle() {
    styleStack.push_back(current);
}

void ofPopStyle() {
    // A pop without a matching push is ignored.
    if (styleStack.empty())
        return;
    current = styleStack.back();
    styleStack.pop_back();
    // Colour, blending and line width also live in GL and the batching layer, so they are sent
    // again; fill and rect mode need nothing, being read at draw time.
    applyColor();
    applyBlending();
    ofGraphicsDetail::setLineWidth(current.lineWidth);
}

void ofSetRectMode(ofRectMode mode) {
    current.rectMode = mode;
}
ofRectMode ofGetRectMode() {
    return current.rectMode;
}

void ofRect(float x, float y, float w, float h) {
    // A width of 20 at x = 50 starts the rectangle at 40.
    if (current.rectMode == OF_RECTMODE_CENTER) {
        x -= w * 0.5f;
        y -= h * 0.5f;
    }
    if (current.fill) {
        // Zigzag order for the strip gives two triangles; the loop below walks the rim in order
        // instead.
        const float strip[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
        drawPlain(GL_TRIANGLE_STRIP, strip, 4);
    } else {
        const float loop[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
        drawPlain(GL_LINE_LOOP, loop, 4);
    }
}

void ofRect(const ofRectangle& rect) {
    ofRect(rect.x, rect.y, rect.width, rect.height);
}

void ofCircle(float x, float y, float radius) {
    const int segments = circleSegmentsFor(radius);
    // A negative radius picks the same segment count and puts each point on the opposite side,
    // giving the same circle.
    const float* unit = unitCircle(segments);
    circleScratch[0] = x;
    circleScratch[1] = y;
    float* ring = circleScratch + 2;
    for (int i = 0; i < segments; ++i) {
        ring[i * 2] = x + radius * unit[i * 2];
        ring[i * 2 + 1] = y + radius * unit[i * 2 + 1];
    }
    if (current.fill) {
        // Repeating the first rim point closes the fan, which has the centre plus segments + 1 rim
        // points.
        ring[segments * 2] = ring[0];
        ring[segments * 2 + 1] = ring[1];
        drawPlain(GL_TRIANGLE_FAN, circleScratch, segments + 2);
    } else {
        drawPlain(GL_LINE_LOOP, ring, segments);
    }
}

void ofTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float corners[6] = {x1, y1, x2, y2, x3, y3};
    drawPlain(current.fill ? GL_TRIANGLES : GL_LINE_LOOP, corners, 3);
}

void ofLine(float x1, float y1, float x2, float y2) {
    const float ends[4] = {x1, y1, x2, y2};
    drawPlain(GL_LINES, ends, 2);
}

void ofSetLineWidth(float width) {
    current.lineWidth = width;
    ofGraphicsDetail::setLineWidth(width);
}
float ofGetLineWidth() {
    return current.lineWidth;
}

void ofPushMatrix() {
    ofGraphicsDetail::beforeMatrixChange();
    glPushMatrix();
    // The new level starts as a copy, so its translation-only state and offset carry over until it
    // is changed.
    placements.push_back(placements.back());
}
void ofPopMatrix() {
    ofGraphicsDetail::beforeMatrixChange();
    glPopMatrix();
    if (placements.size() > 1)
        placements.pop_back();
    setPlacement(placements.back());
}
void ofTranslate(float x, float y, float z) {
    ofGraphicsDetail::beforeMatrixChange();
    glTranslatef(x, y, z);
    // Offsets add up level by level; translating by (10, 5) under (3, 4) places drawing at (13,
    // 9).
    Placement moved = placements.back();
    moved.x += x;
    moved.y += y;
    setPlacement(moved);
}
void ofRotateZ(float degrees) {
    ofGraphicsDetail::beforeMatrixChange();
    glRotatef(degrees, 0, 0, 1);
    // After a rotation or scale drawing is no longer only moved, so the level is marked so and its
    // offset dropped.
    setPlacement({false, 0, 0});
}
void ofRotate(float degrees) {
    ofRotateZ(degrees);
}
void ofScale(float x, float y, float z) {
    ofGraphicsDetail::beforeMatrixChange();
    glScalef(x, y, z);
    setPlacement({false, 0, 0});
}

void ofEnableAlphaBlending() {
    current.blending = true;
    applyBlending();
}
void ofDisableAlphaBlending() {
    current.blending = false;
    applyBlending();
}

void ofEnableNormalizedTexCoords() {
    normalizedTexCoords = true;
}
void ofDisableNormalizedTexCoords() {
    normalizedTexCoords = false;
}
bool ofGetUsingNormalizedTexCoords() {
    return normalizedTexCoords;
}
