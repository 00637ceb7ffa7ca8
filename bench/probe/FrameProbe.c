// Preloaded into the real program by the program benchmarks: reports the first frame the program
// swaps to the screen, and presses Escape when told, through pipes the benchmark hands over.
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

static int descriptor(const char* name) {
    const char* value = getenv(name);
    return value != NULL ? atoi(value) : -1;
}

static void pressEscape(SDL_Window* window) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_ESCAPE;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&event);
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*swap)(SDL_Window*) = NULL;
    static int report = -1, commands = -1, frames = 0;
    if (swap == NULL) {
        swap = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        report = descriptor("QUILLMERE_PROBE_REPORT_FD");
        commands = descriptor("QUILLMERE_PROBE_COMMAND_FD");
        if (commands >= 0)
            fcntl(commands, F_SETFL, fcntl(commands, F_GETFL) | O_NONBLOCK);
    }
    swap(window);
    if (++frames == 1 && report >= 0) {
        const char shown = 'F';
        if (write(report, &shown, 1) != 1)
            report = -1;
    }
    char command;
    if (commands >= 0 && read(commands, &command, 1) == 1 && command == 'E')
        pressEscape(window);
}
