/*
 * Draws the camera picture as a kaleidoscope. update copies the newest shared frame into a
 * texture, and draw rebuilds a fan of wedges with buildKaleidoscopeFan and draws it, textured,
 * around the window's centre.
 */
#include "MirrorState.h"

#include "ofAppRunner.h"
#include "ofGL.h"
#include "ModeKeys.h"
#include "ofGraphics.h"
#include "ofUtils.h"
#include "ofxCv.h"

#include <cmath>

namespace {

const int wedgeCount = 6;
const double degreesToRadians = 3.14159265358979323846 / 180.0;

} // namespace

void buildKaleidoscopeFan(ofMesh& mesh, int segments, float radius, float offset) {
    mesh.clear();
    mesh.setMode(OF_PRIMITIVE_TRIANGLE_FAN);

    // The wedge angle in radians with its cosine and sine: 6 segments give 60 degrees, c 0.5 and s
    // about 0.866.
    const float wedgeDegrees = 360.0f / float(segments);
    const float theta = float(double(wedgeDegrees) * degreesToRadians);
    const float c = std::cos(theta);
    const float s = std::sin(theta);

    // The hub comes first, as a triangle fan needs; each rim point then comes from the last one by
    // a single rotation.
    mesh.addVertex(ofVec3f(0, 0, 0));
    ofVec3f rim(radius, 0, 0);
    for (int k = 0; k < segments; ++k) {
        mesh.addVertex(rim);
        rim = ofVec3f(rim.x * c - rim.y * s, rim.x * s + rim.y * c, rim.z);
    }
    // Closes the rim a full turn from the first point, equal to it but for rounding.
    mesh.addVertex(rim);

    // The tangent of half the wedge angle is the wedge's half-width per unit of height, so the
    // texture triangle, one unit high, has the wedge's proportions in texture coordinates.
    const float halfWidth = float(std::fabs(std::tan(double(theta) / 2.0)));
    // An offset of 0.5 puts the apex at the middle of the picture's bottom edge.
    const float apexX = ofMap(offset, 0, 1, halfWidth, 1 - halfWidth);
    mesh.addTexCoord(ofVec2f(apexX, 1));
    for (int k = 0; k <= segments; ++k) {
        // Alternating ends make each pair of neighbouring wedges mirror images of each other.
        mesh.addTexCoord(ofVec2f(k % 2 == 0 ? apexX - halfWidth : apexX + halfWidth, 0));
    }
}

void MirrorState::stateEnter() {
    // Each entry overwrites the shared loud-sound count with 2.
    sharedState->counter = 2;
}

void MirrorState::setup() {
    cameraImage.allocate(320, 240, OF_IMAGE_COLOR);
    offset = 0.5f;
    overlay.reset(*sharedState);
}

void MirrorState::update() {
    SharedData& shared = *sharedState;
    // Unflipped, unlike the other camera modes: the kaleidoscope mirrors it anyway.
    shared.takeNewestFrame();
    if (shared.hasFrame()) {
        ofxCv::toOf(shared.frame, cameraImage);
    }
    // Without a new frame the texture keeps the last picture taken.
    cameraImage.update();
    // Reset on every update, so the fan always has wedgeCount wedges.
    segments = wedgeCount;
}

void MirrorState::draw() {
    const int w = ofGetWidth();
    const int h = ofGetHeight();

    ofSetHexColor(0xffffff);
    // The setting found here is restored afterwards, so other drawing keeps its own texture
    // coordinates.
    const bool wasNormalised = ofGetUsingNormalizedTexCoords();
    if (!wasNormalised) {
        ofEnableNormalizedTexCoords();
    }
    ofTexture& texture = cameraImage.getTextureReference();
    texture.bind();

    // A radius equal to the window height lets the wedges reach past the top and bottom edges.
    buildKaleidoscopeFan(fan, segments, float(h), offset);
    glPushMatrix();
    glTranslatef(float(w / 2), float(h / 2), 0);
    fan.draw();
    glPopMatrix();

    texture.unbind();
    if (!wasNormalised) {
        ofDisableNormalizedTexCoords();
    }

    overlay.draw(*sharedState);
}

const std::string MirrorState::getName() {
    return "mirror";
}

// Clicks do nothing here; leaving takes the 's' key.
void MirrorState::mousePressed(int, int, int) {}

void MirrorState::keyPressed(int key) {
    SharedData& shared = *sharedState;
    // After 's' has switched modes, the same key still goes through every helper and through the
    // switch below.
    if (key == 's') {
        changeState("splash");
    }
    shared.handlePerformance(key);
    shared.handleDebug(key);
    shared.handleBackground(key);
    shared.handleThreshold(key);
    shared.handleUtils(key);

    switch (key) {
    case 'p':
        overlay.toggle(shared);
        break;
    default:
        switchModeByDigit(*this, key);
        break;
    }
}
