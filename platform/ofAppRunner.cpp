#include "ofAppRunner.h"

#include "ofGL.h"
#include "ofLog.h"

#include <SDL.h>
#include <cstdlib>

#if __has_include("ofGraphics.h")
#include "ofGraphics.h"
#define QUILLMERE_HAS_GRAPHICS 1
#endif

namespace {

struct Window {
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext context = nullptr;
    int windowedWidth = 1280;
    int windowedHeight = 720;
    bool fullscreen = false;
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

void setGraphicsDefaults() {
#ifdef QUILLMERE_HAS_GRAPHICS
    ofEnableAlphaBlending();
    ofSetupScreen();
#else
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    int width = ofGetWidth();
    int height = ofGetHeight();
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
#ifdef QUILLMERE_GLES
    glOrthof(0, static_cast<GLfloat>(width), static_cast<GLfloat>(height), 0, -1, 1);
#else
    glOrtho(0, width, height, 0, -1, 1);
#endif
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
#endif
}

void applyFullscreen(bool fullscreen) {
    if (!window.sdlWindow) {
        window.fullscreen = fullscreen;
        return;
    }
    if (fullscreen) {
        SDL_SetWindowFullscreen(window.sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window.sdlWindow, 0);
        SDL_SetWindowSize(window.sdlWindow, window.windowedWidth, window.windowedHeight);
    }
    window.fullscreen = fullscreen;
    setGraphicsDefaults();
}

} // namespace

void ofSetupOpenGL(int width, int height, int mode) {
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
    ofSetVerticalSync(true);
    setGraphicsDefaults();
}

void ofToggleFullscreen() { ofSetFullscreen(!window.fullscreen); }

void ofSetFullscreen(bool fullscreen) {
    if (fullscreen != window.fullscreen)
        applyFullscreen(fullscreen);
}

void ofSetWindowShape(int width, int height) {
    window.windowedWidth = width;
    window.windowedHeight = height;
    if (window.sdlWindow && !window.fullscreen) {
        SDL_SetWindowSize(window.sdlWindow, width, height);
        setGraphicsDefaults();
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

int ofGetWidth() {
    if (!window.sdlWindow)
        return 0;
    int width = 0;
    SDL_GL_GetDrawableSize(window.sdlWindow, &width, nullptr);
    return width;
}

int ofGetHeight() {
    if (!window.sdlWindow)
        return 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window.sdlWindow, nullptr, &height);
    return height;
}

int ofGetWindowWidth() {
    if (!window.sdlWindow)
        return 0;
    int width = 0;
    SDL_GetWindowSize(window.sdlWindow, &width, nullptr);
    return width;
}

int ofGetWindowHeight() {
    if (!window.sdlWindow)
        return 0;
    int height = 0;
    SDL_GetWindowSize(window.sdlWindow, nullptr, &height);
    return height;
}
