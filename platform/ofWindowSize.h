#pragma once

// The window's size, kept in one place that the graphics and the main loop read: the window writes
// it whenever its size may have changed. Zero while there is no window.
int ofGetWidth(); // the drawable size, in pixels
int ofGetHeight();
int ofGetWindowWidth(); // in the desktop's units, which differ from pixels on dense displays
int ofGetWindowHeight();

namespace ofWindowSize {
void set(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight);
} // namespace ofWindowSize
