#include "ofWindow.h"

#include "ofGraphics.h"
#include "ofLog.h"
#include "ofTerminationSignals.h"
#include "ofWindowSize.h"

#include <SDL.h>
#include <cstdlib>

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
};

Window window;

[[noreturn]] void failWithoutDisplay(const char* what) {
    ofLogFatalError("ofAppRunner") << what << ": " << SDL_GetError();
    std::exit(1);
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

// SDL's idea of the window's size becomes the one the platform reads.
void refreshWindowSize() {
    int drawableWidth = 0, drawableHeight = 0, windowWidth = 0, windowHeight = 0;
    if (window.sdlWindow) {
        SDL_GL_GetDrawableSize(window.sdlWindow, &drawableWidth, &drawableHeight);
        SDL_GetWindowSize(window.sdlWindow, &windowWidth, &windowHeight);
    }
    ofWindowSize::set(drawableWidth, drawableHeight, windowWidth, windowHeight);
}

void applyFullscreen(bool fullscreen) {
    window.fullscreen = fullscreen;
    if (!window.sdlWindow)
        return;
    if (fullscreen) {
        SDL_SetWindowFullscreen(window.sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window.sdlWindow, 0);
        SDL_SetWindowSize(window.sdlWindow, window.windowedWidth, window.windowedHeight);
    }
    refreshWindowSize();
    ofSetupScreen();
}

} // namespace

void ofSetupOpenGL(int width, int height, int mode) {
    // The program's first platform call: from here on a termination signal, even one during the slow
    // start-up, ends the program through the loop.
    ofTerminationSignals::install();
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
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        failWithoutDisplay("no display, the video system did not start");
    requestContextProfile();

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (window.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window.sdlWindow =
        SDL_CreateWindow("Quillmere", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window.sdlWindow)
        failWithoutDisplay("no display, the window could not be opened");
    window.context = SDL_GL_CreateContext(window.sdlWindow);
    if (!window.context)
        failWithoutDisplay("no display, the GL context could not be created");
    SDL_GL_MakeCurrent(window.sdlWindow, window.context);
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
        refreshWindowSize();
        ofSetupScreen();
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

void ofWindowDetail::swapBuffers() {
    SDL_GL_SwapWindow(window.sdlWindow);
}
