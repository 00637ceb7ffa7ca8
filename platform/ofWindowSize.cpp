/*
 * Keeps the last size the window reported in one file-local record; set replaces all four values
 * at once, each getter returns one of them, and all read zero until the first set.
 */
#include "ofWindowSize.h"

namespace {

struct Size {
    int drawableWidth = 0;
    int drawableHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;
};

Size current; // main thread only, as the window is

} // namespace

void ofWindowSize::set(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight) {
    current = {drawableWidth, drawableHeight, windowWidth, windowHeight};
}

int ofGetWidth() {
    return current.drawableWidth;
}

int ofGetHeight() {
    return current.drawableHeight;
}

int ofGetWindowWidth() {
    return current.windowWidth;
}

int ofGetWindowHeight() {
    return current.windowHeight;
}
