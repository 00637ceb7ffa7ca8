#include "ofWindow.h"

#include "ofAddressSpace.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofProcessEnd.h"
#include "ofStandardStreams.h"
#include "ofTerminationSignals.h"
#include "ofWindowSize.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Window {
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext context = nullptr;
    int windowedWidth = 1280;
    int windowedHeight = 720;
    bool fullscreen = false;
    bool changesDeferred = false;
    bool fullscreenPending = false;
    bool pendingFullscreen = false;
    bool cursorShown = true;
    // SDL's offscreen driver draws into a surface of the size the window was created with and never
    // resizes it.
    bool surfaceKeepsItsSize = false;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
};

Window window;
const char* const windowTitle = "Quillmere";

// Drivers that draw nowhere a person can see: for tests, used only when SDL_VIDEODRIVER asks.
bool drawsUnseen(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

// Every driver that shows a picture, in SDL's order of preference. Wayland's client library looks
// for its compositor in the runtime folder and complains on the terminal when there is none.
std::string displayDrivers() {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (drawsUnseen(driver) || (std::strcmp(driver, "wayland") == 0 && !std::getenv("XDG_RUNTIME_DIR")))
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += driver;
    }
    return drivers;
}

std::string describeDisplayVariable() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr)
        return "DISPLAY is not set";
    if (*display == '\0')
        return "DISPLAY is empty";
    return std::string("DISPLAY is ") + display;
}

// Without a display the program can do nothing, so it says why and ends at once.
[[noreturn]] void failWithoutDisplay(const std::string& what) {
    ofLogFatalError("ofAppRunner") << "no display, " << what;
    ofProcessEnd::now(1);
}

void startVideo() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    std::string drivers = asked != nullptr && *asked != '\0' ? asked : displayDrivers();
    if (drivers.empty())
        failWithoutDisplay("this SDL has no video driver that shows a picture");
    // Overriding: SDL reads SDL_VIDEODRIVER before its hint, and set but empty it would try every
    // driver, the unseen offscreen one among them, and run where nobody sees it.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::replace(drivers.begin(), drivers.end(), ',', ' ');
        failWithoutDisplay("the video system did not start with " + drivers + " (" +
                           describeDisplayVariable() + ")");
    }
}

void requestContextProfile() {
#ifdef QUILLMERE_GLES
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

SDL_Rect displayBounds() {
    int display = window.sdlWindow ? SDL_GetWindowDisplayIndex(window.sdlWindow) : 0;
    SDL_Rect bounds{0, 0, window.windowedWidth, window.windowedHeight};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0)
        ofLogWarning("ofAppRunner") << "the display's size is unknown: " << SDL_GetError();
    return bounds;
}

// SDL's idea of the window's size becomes the one the platform reads.
void refreshWindowSize() {
    int drawableWidth = 0, drawableHeight = 0, windowWidth = 0, windowHeight = 0;
    if (window.sdlWindow) {
        SDL_GL_GetDrawableSize(window.sdlWindow, &drawableWidth, &drawableHeight);
        SDL_GetWindowSize(window.sdlWindow, &windowWidth, &windowHeight);
    }
    ofWindowSize::set(drawableWidth, drawableHeight, windowWidth, windowHeight);
}

// A window whose drawing surface cannot follow its size gets a new one of the right size; the GL
// context, and with it every texture, moves over.
void matchSurfaceToWindow() {
    if (!window.surfaceKeepsItsSize)
        return;
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(window.sdlWindow, &width, &height);
    if (width == window.surfaceWidth && height == window.surfaceHeight)
        return;
    SDL_GetWindowPosition(window.sdlWindow, &x, &y);
    const Uint32 fullscreen = SDL_GetWindowFlags(window.sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* replacement = SDL_CreateWindow(windowTitle, x, y, width, height, SDL_WINDOW_OPENGL);
    if (replacement == nullptr || SDL_GL_MakeCurrent(replacement, window.context) != 0) {
        ofLogError("ofAppRunner") << "the window's surface stays " << window.surfaceWidth << " x "
                                  << window.surfaceHeight << ": " << SDL_GetError();
        if (replacement != nullptr)
            SDL_DestroyWindow(replacement);
        SDL_GL_MakeCurrent(window.sdlWindow, window.context);
        return;
    }
    SDL_SetWindowFullscreen(replacement, fullscreen);
    SDL_DestroyWindow(window.sdlWindow);
    window.sdlWindow = replacement;
    window.surfaceWidth = width;
    window.surfaceHeight = height;
}

// A window manager makes a full-screen window cover its display; where none runs (a kiosk's bare X
// server) SDL only records the wish. So the window is also made borderless and set over the display's
// bounds before full screen is asked for.
void coverDisplay() {
    SDL_Rect bounds = displayBounds();
    SDL_SetWindowBordered(window.sdlWindow, SDL_FALSE);
    SDL_SetWindowPosition(window.sdlWindow, bounds.x, bounds.y);
    SDL_SetWindowSize(window.sdlWindow, bounds.w, bounds.h);
    SDL_SetWindowFullscreen(window.sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void showWindowed() {
    int display = std::max(SDL_GetWindowDisplayIndex(window.sdlWindow), 0);
    SDL_SetWindowFullscreen(window.sdlWindow, 0);
    SDL_SetWindowBordered(window.sdlWindow, SDL_TRUE);
    SDL_SetWindowSize(window.sdlWindow, window.windowedWidth, window.windowedHeight);
    SDL_SetWindowPosition(window.sdlWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

void followNewSize() {
    matchSurfaceToWindow();
    refreshWindowSize();
    ofSetupScreen();
}

void applyFullscreen(bool fullscreen) {
    window.fullscreen = fullscreen;
    if (!window.sdlWindow)
        return;
    if (fullscreen)
        coverDisplay();
    else
        showWindowed();
    followNewSize();
}

// The GL driver crashes rather than fails when it runs out of address space while it starts, and the
// program cannot run without the window: it says so and ends, as it does without a display.
void makeSureOfRoomForTheWindow() {
    const std::size_t need = ofAddressSpace::windowNeed() + ofAddressSpace::runningReserve;
    if (ofAddressSpace::hasRoomFor(need))
        return;
    ofLogFatalError("ofAppRunner") << "not enough memory to run: the window, its GL context and the running "
                                      "program need about "
                                   << ofAddressSpace::inWords(need, ofAddressSpace::Rounding::up)
                                   << ", and the address-space limit leaves "
                                   << ofAddressSpace::inWords(ofAddressSpace::left(),
                                                              ofAddressSpace::Rounding::down);
    ofProcessEnd::now(1);
}

void openWindow() {
    makeSureOfRoomForTheWindow();
    // A reference of the platform's own, so closing the window at exit never unloads the GL driver.
    SDL_GL_LoadLibrary(nullptr);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int width = window.windowedWidth, height = window.windowedHeight;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (window.fullscreen) {
        // Opened over the whole display, for the same reason as coverDisplay.
        SDL_Rect bounds = displayBounds();
        x = bounds.x;
        y = bounds.y;
        width = bounds.w;
        height = bounds.h;
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window.sdlWindow = SDL_CreateWindow(windowTitle, x, y, width, height, flags);
    if (!window.sdlWindow)
        failWithoutDisplay(std::string("the window could not be opened: ") + SDL_GetError());
    window.context = SDL_GL_CreateContext(window.sdlWindow);
    if (!window.context)
        failWithoutDisplay(std::string("the GL context could not be created: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window.sdlWindow, window.context);
    window.surfaceKeepsItsSize = std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
    SDL_GL_GetDrawableSize(window.sdlWindow, &window.surfaceWidth, &window.surfaceHeight);
}

} // namespace

void ofSetupOpenGL(int width, int height, int mode) {
    // The program's first platform call: before anything opens a file or a connection, and from here
    // on a termination signal, even one during the slow start-up, ends the program through the loop.
    ofStandardStreams::keepOpen();
    ofTerminationSignals::install();
    ofAddressSpace::keepSmall();
    if (window.sdlWindow) {
        // There is one window; asking again reshapes it.
        ofSetWindowShape(width, height);
        ofSetFullscreen(mode == OF_FULLSCREEN);
        return;
    }
    window.windowedWidth = width;
    window.windowedHeight = height;
    window.fullscreen = mode == OF_FULLSCREEN;
    if (const char* display = std::getenv("DISPLAY"))
        ofLogNotice("ofAppRunner") << "DISPLAY is " << display;

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    startVideo();
    requestContextProfile();
    openWindow();
    SDL_StopTextInput();
    ofSetVerticalSync(true);
    ofSetupGraphicsDefaults();
    refreshWindowSize();
    ofSetupScreen();
}

void ofToggleFullscreen() {
    bool current = window.fullscreenPending ? window.pendingFullscreen : window.fullscreen;
    ofSetFullscreen(!current);
}

void ofSetFullscreen(bool fullscreen) {
    if (window.changesDeferred) {
        window.fullscreenPending = fullscreen != window.fullscreen;
        window.pendingFullscreen = fullscreen;
    } else if (fullscreen != window.fullscreen) {
        applyFullscreen(fullscreen);
    }
}

void ofSetWindowShape(int width, int height) {
    window.windowedWidth = width;
    window.windowedHeight = height;
    if (window.sdlWindow && !window.fullscreen) {
        SDL_SetWindowSize(window.sdlWindow, width, height);
        followNewSize();
    }
}

void ofHideCursor() {
    window.cursorShown = false;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(SDL_DISABLE);
}

void ofShowCursor() {
    window.cursorShown = true;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(SDL_ENABLE);
}

void ofSetVerticalSync(bool sync) {
    if (window.context)
        SDL_GL_SetSwapInterval(sync ? 1 : 0);
}

void ofWindowDetail::ensureOpen() {
    if (!window.sdlWindow)
        ofSetupOpenGL(window.windowedWidth, window.windowedHeight, OF_WINDOW);
}

void ofWindowDetail::deferChanges(bool deferred) {
    window.changesDeferred = deferred;
}

void ofWindowDetail::applyDeferredChanges() {
    if (window.fullscreenPending) {
        window.fullscreenPending = false;
        applyFullscreen(window.pendingFullscreen);
    }
}

void ofWindowDetail::sizeChanged() {
    refreshWindowSize();
}

bool ofWindowDetail::cursorShown() {
    return window.cursorShown;
}

void ofWindowDetail::close() {
    // A display server cleans up after a client that goes; a console driver (KMSDRM) must itself give
    // back the screen's mode and the console's keyboard. The GL library stays loaded either way (see
    // openWindow): unloading it frees the whole GL driver, which takes long.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool serverCleansUp =
        driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0 ||
                              std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (!serverCleansUp)
        SDL_Quit();
    window.sdlWindow = nullptr;
    window.context = nullptr;
    refreshWindowSize();
}

int ofWindowDetail::refreshRate() {
    if (!window.sdlWindow)
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window.sdlWindow), 0), &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

void ofWindowDetail::swapBuffers() {
    ofFlushDrawing();
    SDL_GL_SwapWindow(window.sdlWindow);
}
