#include "ofGraphics.h"

#include "ofGL.h"
#include "ofWindowSize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Style {
    ofColor color = ofColor::white;
    bool fill = true;
    ofRectMode rectMode = OF_RECTMODE_CORNER;
    float lineWidth = 1;
    bool blending = true;
};

Style current;
uint64_t drawCallCount = 0; // main thread only, as GL is
std::vector<Style> styleStack;
ofColor background(200, 200, 200);
bool normalizedTexCoords = false;

constexpr int circleSegments = 48;
float unitCircle[circleSegments * 2];
bool unitCircleReady = false;
// Centre, one point per segment and the first again for the fan; the outline uses the ring only.
float circleScratch[(circleSegments + 2) * 2];

int clampChannel(int value) {
    return std::min(std::max(value, 0), 255);
}

void applyColor() {
    const ofColor& c = current.color;
    glColor4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void applyBlending() {
    if (current.blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
#ifdef QUILLMERE_GLES
    glOrthof(left, right, bottom, top, nearZ, farZ);
#else
    glOrtho(left, right, bottom, top, nearZ, farZ);
#endif
}

// Plain coloured geometry: no texture.
void drawPlain(GLenum mode, const float* xy, int count) {
    glDisable(GL_TEXTURE_2D);
    ofGraphicsDetail::drawArrays(mode, count, xy, 2);
}

// The current colour once per vertex; grows to the largest draw, then is reused.
std::vector<float> currentColorScratch;

const float* currentColorFor(int count) {
    std::size_t needed = std::size_t(count) * 4;
    if (currentColorScratch.size() < needed)
        currentColorScratch.resize(needed);
    const ofColor& c = current.color;
    const float rgba[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    for (std::size_t i = 0; i < needed; i += 4)
        std::copy(rgba, rgba + 4, &currentColorScratch[i]);
    return currentColorScratch.data();
}

void prepareUnitCircle() {
    if (unitCircleReady)
        return;
    for (int i = 0; i < circleSegments; ++i) {
        double angle = 2 * 3.14159265358979323846 * i / circleSegments;
        unitCircle[i * 2] = float(std::cos(angle));
        unitCircle[i * 2 + 1] = float(std::sin(angle));
    }
    unitCircleReady = true;
}

} // namespace

void ofSetupGraphicsDefaults() {
    current = Style();
    styleStack.clear();
    styleStack.reserve(16);
    normalizedTexCoords = false;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    applyBlending();
    applyColor();
    glLineWidth(current.lineWidth);
}

void ofSetupScreen() {
    ofSetupScreen(ofGetWidth(), ofGetHeight());
}

void ofSetupScreen(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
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
    if (styleStack.empty())
        return;
    current = styleStack.back();
    styleStack.pop_back();
    applyColor();
    applyBlending();
    glLineWidth(current.lineWidth);
}

void ofSetRectMode(ofRectMode mode) {
    current.rectMode = mode;
}
ofRectMode ofGetRectMode() {
    return current.rectMode;
}

void ofRect(float x, float y, float w, float h) {
    if (current.rectMode == OF_RECTMODE_CENTER) {
        x -= w * 0.5f;
        y -= h * 0.5f;
    }
    if (current.fill) {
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
    prepareUnitCircle();
    circleScratch[0] = x;
    circleScratch[1] = y;
    float* ring = circleScratch + 2;
    for (int i = 0; i < circleSegments; ++i) {
        ring[i * 2] = x + radius * unitCircle[i * 2];
        ring[i * 2 + 1] = y + radius * unitCircle[i * 2 + 1];
    }
    if (current.fill) {
        ring[circleSegments * 2] = ring[0];
        ring[circleSegments * 2 + 1] = ring[1];
        drawPlain(GL_TRIANGLE_FAN, circleScratch, circleSegments + 2);
    } else {
        drawPlain(GL_LINE_LOOP, ring, circleSegments);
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
    glLineWidth(width);
}
float ofGetLineWidth() {
    return current.lineWidth;
}

void ofPushMatrix() {
    glPushMatrix();
}
void ofPopMatrix() {
    glPopMatrix();
}
void ofTranslate(float x, float y, float z) {
    glTranslatef(x, y, z);
}
void ofRotateZ(float degrees) {
    glRotatef(degrees, 0, 0, 1);
}
void ofRotate(float degrees) {
    glRotatef(degrees, 0, 0, 1);
}
void ofScale(float x, float y, float z) {
    glScalef(x, y, z);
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

void ofGraphicsDetail::countDrawCall() {
    ++drawCallCount;
}

uint64_t ofGetDrawCallCount() {
    return drawCallCount;
}

void ofGraphicsDetail::drawArrays(unsigned int glMode, int count, const float* positions,
                                  int componentsPerPosition, const float* texCoords, const float* colors) {
    if (count <= 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(componentsPerPosition, GL_FLOAT, 0, positions);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, colors ? colors : currentColorFor(count));
    if (texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    }
    glDrawArrays(glMode, 0, count);
    countDrawCall();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // A colour array leaves GL's current colour undefined; raw GL drawing relies on it.
    applyColor();
}
