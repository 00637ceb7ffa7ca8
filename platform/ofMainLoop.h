#pragma once
#include <cstdint>
#include <functional>

class ofBaseApp;

void ofExit(int status = 0); // ends the loop after the current pass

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
// On by default: where the swap does not wait for the display, each pass is held back so the loop
// runs at the display's refresh rate (60 Hz when unknown) instead of spinning a core. Tests and
// benchmarks that drive frames themselves turn it off.
void setFrameLimiter(bool on);
} // namespace ofMainLoop
