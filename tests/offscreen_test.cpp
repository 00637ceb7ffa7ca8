/*
 * Checks the OffscreenApp window that the other suites draw into. Opening sets the size, and reads
 * return what GL drew, in pixels with the origin at the top left and alpha blending on. Opening
 * again resizes, and ofSetupOpenGL reshapes the same window.
 */
#include "OffscreenApp.h"
#include "ofAppRunner.h"
#include "ofGL.h"

#include <gtest/gtest.h>

namespace {

// Draws an axis-aligned rectangle as a four-vertex triangle strip from a client array, straight
// through GL.
void fillRect(float x, float y, float w, float h) {
    const GLfloat corners[] = {x, y, x + w, y, x, y + h, x + w, y + h};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

TEST(OffscreenWindow, OpensAtTheAskedSizeAndReadsBackWhatIsDrawn) {
    OffscreenApp::open(64, 48);
    EXPECT_EQ(ofGetWidth(), 64);
    EXPECT_EQ(ofGetHeight(), 48);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(OffscreenApp::readPixel(3, 4), ofColor(255, 0, 0));
}

TEST(OffscreenWindow, DrawsInPixelsWithTheOriginTopLeftAndBlendsByAlpha) {
    OffscreenApp::open(64, 48);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(0, 1, 0, 1);
    fillRect(0, 0, 10, 5);
    glColor4f(1, 1, 1, 0.5f);
    fillRect(20, 20, 4, 4);

    // The region is row-major, so the index is row·4 + column.
    std::vector<ofColor> corner = OffscreenApp::readRegion(8, 3, 4, 4);
    EXPECT_EQ(corner[0], ofColor(0, 255, 0));       // (8, 3) inside
    EXPECT_EQ(corner[2 * 4 + 0], ofColor(0, 0, 0)); // (8, 5) below
    EXPECT_EQ(corner[2], ofColor(0, 0, 0));         // (10, 3) right of it
    ofColor half = OffscreenApp::readPixel(21, 21);
    // White at alpha 0.5 over black gives about 128.
    EXPECT_NEAR(half.r, 128, 1);
    // Row 26 is black, so y is not flipped.
    EXPECT_EQ(OffscreenApp::readPixel(21, 47 - 21), ofColor(0, 0, 0));
}

TEST(OffscreenWindow, ReopeningAtAnotherSizeResizes) {
    OffscreenApp::open(32, 16);
    EXPECT_EQ(ofGetWidth(), 32);
    EXPECT_EQ(ofGetHeight(), 16);
    OffscreenApp::open(64, 48);
    EXPECT_EQ(ofGetWidth(), 64);
}

TEST(OffscreenWindow, SettingUpAgainReshapesTheOneWindow) {
    OffscreenApp::open(64, 48);
    ofSetupOpenGL(40, 30, OF_WINDOW);
    EXPECT_EQ(ofGetWidth(), 40);
    EXPECT_EQ(ofGetHeight(), 30);
    // Restores 64×48 for later tests.
    OffscreenApp::open(64, 48);
}
