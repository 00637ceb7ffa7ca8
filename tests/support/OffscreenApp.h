#pragma once
#include "ofColor.h"
#include "ofEvents.h"

#include <cstdint>
#include <vector>

class ofBaseApp;

// A real window on SDL's offscreen driver, for tests that draw, run frames through the real main loop
// and read back what was drawn. Input goes into SDL's own queue, so it takes the road a person's does.
class OffscreenApp {
  public:
    // Opens the window once per test program; a later call with another size resizes it. The platform
    // cursor starts hidden so it never lands in a read-back; ofShowCursor() brings it back.
    static void open(int width, int height);

    // Takes the application over, registers its handlers and fires setup (finishing any earlier one).
    static void start(ofBaseApp* app);
    // Runs up to `count` passes of the loop; returns how many ran (fewer once the loop ends).
    static int runFrames(int count = 1);
    // The loop has ended: Escape, a termination signal, ofExit or the window closing.
    static bool ended();
    // Fires exit and deletes the application, then clears every listener of the core events so
    // nothing left registered by it is called later. Returns the exit status.
    static int finish();

    // Platform key codes: printable keys by their character, 27 Escape, OF_KEY_* for the others.
    static void pushKey(int key); // pressed, then released
    static void pushKeyPressed(int key);
    static void pushKeyReleased(int key);
    // Buttons 0 left, 1 middle, 2 right; a drag holds `button`.
    static void pushMouse(ofMouseEventArgs::Type type, float x, float y, int button = 0);

    // What is drawn so far into the current frame, origin top left.
    static ofColor readPixel(int x, int y);
    static std::vector<ofColor> readRegion(int x, int y, int width, int height); // rows from the top
    // The last frame a pass drew, as it was right before its swap; outside it reads transparent black.
    static ofColor framePixel(int x, int y);
    static std::vector<ofColor> frameRegion(int x, int y, int width, int height);

    // A test clock for ofGetElapsedTimeMillis: starts at `millis` and moves only when told.
    static void setClock(uint64_t millis);
    static void advanceClock(uint64_t millis);
    static void useRealClock();
};
