#pragma once
#include "ofColor.h"

#include <vector>

// A real window on SDL's offscreen driver, for tests that draw and read back what they drew.
class OffscreenApp {
  public:
    // Opens the window once per test program; a later call with another size resizes it.
    static void open(int width, int height);

    // What is drawn so far in the current frame, origin top left.
    static ofColor readPixel(int x, int y);
    // Rows from the top, each left to right.
    static std::vector<ofColor> readRegion(int x, int y, int width, int height);
};
