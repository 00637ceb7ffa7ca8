#pragma once
#include "ofWindowSize.h"

#include <cstdint>
#include <functional>

class ofBaseApp;

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

// Opens the one window with its GL context. Full screen covers the whole display; width x height is
// the window's size whenever full screen is off. Without a display it logs the reason and exits with 1.
void ofSetupOpenGL(int width, int height, int mode);

// Takes the application over, fires setup, then runs the main loop until Escape, a termination
// signal, ofExit or the window closing; fires exit and deletes the application. Returns the status.
int ofRunApp(ofBaseApp* app);
void ofExit(int status = 0); // ends the loop after the current pass

// Full-screen changes asked for during a pass take effect from the next pass on.
void ofToggleFullscreen();
void ofSetFullscreen(bool fullscreen);
void ofHideCursor();
void ofShowCursor();
void ofSetVerticalSync(bool sync);
// The window's size whenever full screen is off.
void ofSetWindowShape(int width, int height);

float ofGetFrameRate(); // 60 until the first estimate, after a second of frames
uint64_t ofGetFrameNum();

// The loop ofRunApp runs, in its steps, for tests that drive frames themselves. Each pass delivers
// the queued mouse events, then the queued key events, then update; clears to the background colour,
// draws, draws the cursor while it is shown and swaps.
namespace ofMainLoop {
void start(ofBaseApp* app); // takes ownership; registers its handlers, seeds, fires setup
bool runPass();             // false once the loop is to end (the pass that saw Escape did no update)
int finish();               // fires exit, removes the app's handlers, deletes it; the exit status
bool isRunning();           // between start and finish
// Called right before each swap, with the frame complete in the back buffer.
void setBeforeSwap(std::function<void()> hook);
} // namespace ofMainLoop
