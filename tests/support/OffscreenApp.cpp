/*
 * Runs openFrameworks in an SDL offscreen window for tests. The first open sets up the window and
 * later ones only reset its shape. Tests step the main loop pass by pass and push key and mouse
 * events into SDL's queue. readPixel and readRegion flush any pending drawing and read the live
 * framebuffer, while framePixel and frameRegion read the copy that captureFrame takes just before
 * each buffer swap. A settable clock can stand in for real time, and finish clears every core
 * listener so the next app starts with none.
 */
#include "OffscreenApp.h"

#include "ofAppRunner.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <SDL.h>
#include <cstdlib>

namespace {

// This is set once the window exists, so later opens only reshape it.
bool windowOpen = false;
bool loopEnded = false;
// The installed clock lambda reads this each time, so advanceClock takes effect without
// reinstalling the clock.
uint64_t clockMillis = 0;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // bottom row first, as GL reads it
};

Frame lastFrame;

// GL counts y from the bottom. Setting pack alignment to 1 keeps every row exactly width * 4
// bytes, with no padding.
void readBottomUp(int x, int bottomY, int width, int height, std::vector<unsigned char>& into) {
    into.resize(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, bottomY, width, height, GL_RGBA, GL_UNSIGNED_BYTE, into.data());
}

// This is registered as the before-swap hook in open, so it holds the frame as it was just before
// it was presented.
void captureFrame() {
    lastFrame.width = ofGetWidth();
    lastFrame.height = ofGetHeight();
    readBottomUp(0, 0, lastFrame.width, lastFrame.height, lastFrame.rgba);
}

ofColor colorAt(const unsigned char* rgba) {
    return ofColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// The top-based y is turned into GL's bottom row: in a 720-high window, a 1x1 read at y = 30 reads
// GL row 720 - 30 - 1 = 689. The loop below walks the rows from the top so the result starts with
// the top row.
std::vector<ofColor> currentRegion(int x, int y, int width, int height) {
    // Drawing still waiting in the layer's batch is part of what is drawn so far. The frame a pass
    // swaps is read as the loop leaves it, so a loop that forgot to flush shows up in the tests.
    ofFlushDrawing();
    std::vector<unsigned char> rgba;
    readBottomUp(x, ofGetHeight() - y - height, width, height, rgba);
    std::vector<ofColor> region;
    region.reserve(static_cast<std::size_t>(width) * height);
    for (int row = height - 1; row >= 0; --row)
        for (int column = 0; column < width; ++column)
            region.push_back(colorAt(&rgba[(static_cast<std::size_t>(row) * width + column) * 4]));
    return region;
}

Uint32 windowId() {
    return SDL_GetWindowID(SDL_GL_GetCurrentWindow());
}

// The F keys map as one run. An uppercase letter is sent as its lowercase keycode, and
// pushKeyEvent adds shift.
SDL_Keycode keycodeFor(int key) {
    if (key >= OF_KEY_F1 && key <= OF_KEY_F12)
        return SDLK_F1 + (key - OF_KEY_F1);
    switch (key) {
    case OF_KEY_LEFT:
        return SDLK_LEFT;
    case OF_KEY_UP:
        return SDLK_UP;
    case OF_KEY_RIGHT:
        return SDLK_RIGHT;
    case OF_KEY_DOWN:
        return SDLK_DOWN;
    case OF_KEY_PAGE_UP:
        return SDLK_PAGEUP;
    case OF_KEY_PAGE_DOWN:
        return SDLK_PAGEDOWN;
    case OF_KEY_HOME:
        return SDLK_HOME;
    case OF_KEY_END:
        return SDLK_END;
    case OF_KEY_INSERT:
        return SDLK_INSERT;
    case OF_KEY_CONTROL:
        return SDLK_LCTRL;
    case OF_KEY_ALT:
        return SDLK_LALT;
    case OF_KEY_SHIFT:
        return SDLK_LSHIFT;
    case OF_KEY_SUPER:
        return SDLK_LGUI;
    default:
        return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; // the rest share SDL's values
    }
}

void pushKeyEvent(Uint32 type, int key) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId();
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = keycodeFor(key);
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    // Shift is held only for uppercase letters, so that together with the lowercase keycode they
    // arrive as capitals.
    event.key.keysym.mod = key >= 'A' && key <= 'Z' ? KMOD_LSHIFT : KMOD_NONE;
    SDL_PushEvent(&event);
}

// finish calls this so listeners left by one app or test do not fire for the next.
void clearCoreListeners() {
    ofCoreEvents& events = ofEvents();
    events.setup.clear();
    events.update.clear();
    events.draw.clear();
    events.exit.clear();
    events.windowResized.clear();
    events.windowEntered.clear();
    events.keyPressed.clear();
    events.keyReleased.clear();
    events.mouseMoved.clear();
    events.mouseDragged.clear();
    events.mousePressed.clear();
    events.mouseReleased.clear();
    events.touchDown.clear();
    events.touchUp.clear();
    events.touchMoved.clear();
    events.touchDoubleTap.clear();
    events.touchCancelled.clear();
    events.messageEvent.clear();
    events.fileDragEvent.clear();
}

} // namespace

// On a reopen, the window leaves fullscreen before taking the requested size.
void OffscreenApp::open(int width, int height) {
    if (windowOpen) {
        ofSetFullscreen(false);
        ofSetWindowShape(width, height);
        return;
    }
    // The last argument 0 keeps any driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ofSetupOpenGL(width, height, OF_WINDOW);
    ofHideCursor();
    ofMainLoop::setBeforeSwap(captureFrame);
    // Tests step frames as fast as they can.
    ofMainLoop::setFrameLimiter(false);
    windowOpen = true;
}

void OffscreenApp::start(ofBaseApp* app) {
    // Events still queued from an earlier run or pushed before start are dropped, so the new app
    // sees only the ones pushed after this.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    loopEnded = false;
    ofMainLoop::start(app);
}

// Stops early once a pass reports that the loop ended, and returns how many passes ran. For
// example, a count of 5 with the loop ending on the third pass returns 3, and a later call returns
// 0.
int OffscreenApp::runFrames(int count) {
    int ran = 0;
    while (ran < count && !loopEnded) {
        loopEnded = !ofMainLoop::runPass();
        ++ran;
    }
    return ran;
}

bool OffscreenApp::ended() {
    return loopEnded;
}

int OffscreenApp::finish() {
    int status = ofMainLoop::finish();
    clearCoreListeners();
    return status;
}

void OffscreenApp::pushKey(int key) {
    pushKeyPressed(key);
    pushKeyReleased(key);
}

void OffscreenApp::pushKeyPressed(int key) {
    pushKeyEvent(SDL_KEYDOWN, key);
}

void OffscreenApp::pushKeyReleased(int key) {
    pushKeyEvent(SDL_KEYUP, key);
}

// SDL numbers buttons from 1, so button + 1 is sent. A drag carries that button in its state mask,
// and the positions are cut to whole pixels.
void OffscreenApp::pushMouse(ofMouseEventArgs::Type type, float x, float y, int button) {
    SDL_Event event{};
    if (type == ofMouseEventArgs::Moved || type == ofMouseEventArgs::Dragged) {
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId();
        event.motion.x = static_cast<Sint32>(x);
        event.motion.y = static_cast<Sint32>(y);
        event.motion.state = type == ofMouseEventArgs::Dragged ? SDL_BUTTON(button + 1) : 0;
    } else {
        event.type = type == ofMouseEventArgs::Pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId();
        event.button.button = static_cast<Uint8>(button + 1);
        event.button.state = type == ofMouseEventArgs::Pressed ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = static_cast<Sint32>(x);
        event.button.y = static_cast<Sint32>(y);
    }
    SDL_PushEvent(&event);
}

ofColor OffscreenApp::readPixel(int x, int y) {
    return currentRegion(x, y, 1, 1).front();
}

std::vector<ofColor> OffscreenApp::readRegion(int x, int y, int width, int height) {
    return currentRegion(x, y, width, height);
}

ofColor OffscreenApp::framePixel(int x, int y) {
    return frameRegion(x, y, 1, 1).front();
}

// Rows are counted from the top and flipped into the stored bottom-first copy. Pixels outside the
// last frame come back as transparent black.
std::vector<ofColor> OffscreenApp::frameRegion(int x, int y, int width, int height) {
    std::vector<ofColor> region;
    region.reserve(static_cast<std::size_t>(width) * height);
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            bool inside = row >= 0 && row < lastFrame.height && column >= 0 && column < lastFrame.width;
            std::size_t glRow = static_cast<std::size_t>(lastFrame.height - 1 - row);
            region.push_back(inside ? colorAt(&lastFrame.rgba[(glRow * lastFrame.width + column) * 4])
                                    : ofColor(0, 0, 0, 0));
        }
    }
    return region;
}

void OffscreenApp::setClock(uint64_t millis) {
    clockMillis = millis;
    ofSetClockForTests([] { return clockMillis; });
}

void OffscreenApp::advanceClock(uint64_t millis) {
    clockMillis += millis;
}

// Passing nullptr hands timing back to the platform's real clock.
void OffscreenApp::useRealClock() {
    ofSetClockForTests(nullptr);
}
