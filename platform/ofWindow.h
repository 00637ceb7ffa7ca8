#pragma once

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

// Opens the one window with its GL context. Full screen covers the whole display; width x height is
// the window's size whenever full screen is off. Without a display it logs the reason and exits with 1.
void ofSetupOpenGL(int width, int height, int mode);

// Full-screen changes asked for during a pass take effect from the next pass on.
void ofToggleFullscreen();
void ofSetFullscreen(bool fullscreen);
void ofHideCursor();
void ofShowCursor();
void ofSetVerticalSync(bool sync);
// The window's size whenever full screen is off.
void ofSetWindowShape(int width, int height);

// What the main loop asks of the window.
namespace ofWindowDetail {
void ensureOpen(); // a window at the windowed size, unless one is open
// While changes are deferred (during a pass of the loop), full-screen switches wait for the next
// applyDeferredChanges.
void deferChanges(bool deferred);
void applyDeferredChanges();
void sizeChanged(); // SDL reported a new size
bool cursorShown();
void swapBuffers();
int refreshRate(); // the display's, in hertz; 0 when it cannot be known
// Hands the display back: the GL context, the window and the video system go.
void close();
} // namespace ofWindowDetail
