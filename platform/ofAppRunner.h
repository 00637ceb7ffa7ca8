#pragma once
#include <cstdint>

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

// Opens the one window with its GL context. Full screen covers the whole display; width x height is
// the window's size whenever full screen is off. Without a display it logs the reason and exits with 1.
void ofSetupOpenGL(int width, int height, int mode);

// Full-screen changes asked for during a frame take effect from the next frame on.
void ofToggleFullscreen();
void ofSetFullscreen(bool fullscreen);
void ofHideCursor();
void ofShowCursor();
void ofSetVerticalSync(bool sync);
// The window's size whenever full screen is off.
void ofSetWindowShape(int width, int height);

int ofGetWidth();  // the drawable size
int ofGetHeight();
int ofGetWindowWidth();
int ofGetWindowHeight();
