#pragma once
#include "ofColor.h"
#include "ofRectangle.h"

#include <cstdint>

// 2D drawing on the fixed-function GL subset shared with OpenGL ES 1.1, batched (see ofFlushDrawing).
// Main thread only; every call needs the window's GL context.

enum ofRectMode { OF_RECTMODE_CORNER = 0, OF_RECTMODE_CENTER = 1 };

// The state a fresh window starts from: opaque white, filled, corner mode, line width 1, alpha
// blending on, pixel texture coordinates, an empty style stack. The window calls it once its GL
// context exists, before ofSetupScreen.
void ofSetupGraphicsDefaults();

// 2D projection over the drawable: origin top left, y down, one unit per pixel.
void ofSetupScreen();
void ofSetupScreen(int width, int height);

// Sets the background colour and clears the current frame to it.
void ofBackground(int gray);
void ofBackground(int r, int g, int b);
void ofBackground(const ofColor& color);
ofColor ofGetBackgroundColor();
void ofClearToBackground();

// Integer channels are clamped to 0..255: a negative alpha is transparent, never wrapped.
// Takes effect in GL at once, so raw GL drawing is tinted by it too.
void ofSetColor(int gray);
void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);
void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int alpha);
void ofSetHexColor(int hex); // 0xRRGGBB, opaque
ofColor ofGetCurrentColor();

void ofFill();
void ofNoFill();
bool ofGetFill();

// Saves and restores colour, fill, rect mode, line width and blending.
void ofPushStyle();
void ofPopStyle();

void ofSetRectMode(ofRectMode mode);
ofRectMode ofGetRectMode();

// In centre mode (x, y) is the middle; a negative size spans the same area as the positive one.
void ofRect(float x, float y, float w, float h);
void ofRect(const ofRectangle& rect);
void ofCircle(float x, float y, float radius);
void ofTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
void ofLine(float x1, float y1, float x2, float y2);
void ofSetLineWidth(float width);
float ofGetLineWidth();

void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);
void ofRotateZ(float degrees);
void ofRotate(float degrees);
void ofScale(float x, float y, float z = 1);

void ofEnableAlphaBlending();
void ofDisableAlphaBlending();

// With normalised coordinates on, a bound texture maps 0..1 over its picture; else pixels.
void ofEnableNormalizedTexCoords();
void ofDisableNormalizedTexCoords();
bool ofGetUsingNormalizedTexCoords();

// Drawing is gathered into batches and sent to GL when the state it depends on changes, so GL may
// not have drawn it yet. Call before reading pixels back, before swapping buffers and before raw GL
// calls (between a texture's bind() and unbind() drawing goes to GL at once).
void ofFlushDrawing();

// Every draw call the layer has sent to GL since start: the difference across a frame is its
// draw-call count.
uint64_t ofGetDrawCallCount();
