/*
 * Translates SDL keyboard symbols and mouse button state into the platform's key codes and button
 * numbers. platformKey tests ranges in order (letters, other printable characters, function keys,
 * keypad digits) and then a switch of named keys, returning -1 for anything left over. heldButton
 * picks one button out of a bitmask. Both are pure functions with no shared state.
 */
#include "ofInputMapping.h"

#include "ofEvents.h"

#include <SDL.h>
#include <cstddef>

namespace {

// Printable keys arrive as their character; keys that shift a symbol use the US layout.
int shiftedSymbol(int c) {
    // The two strings are parallel: shift turns plain[i] into shifted[i], so '-' becomes '_'. The
    // loop stops at plain's terminating null, and a character that is not listed comes back
    // unchanged.
    static const char plain[] = "`1234567890-=[]\\;',./";
    static const char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
    for (std::size_t i = 0; plain[i]; ++i)
        if (plain[i] == c)
            return shifted[i];
    return c;
}

} // namespace

int ofInputMapping::platformKey(const SDL_Keysym& keysym) {
    SDL_Keycode sym = keysym.sym;
    bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    if (sym >= 'a' && sym <= 'z') {
        // Caps Lock inverts shift for letters only; with both held the comparison is false, so 'a'
        // stays 'a'.
        bool upper = shift != ((keysym.mod & KMOD_CAPS) != 0);
        return upper ? sym - 'a' + 'A' : sym;
    }
    // Letters were handled above, so this range covers space, digits and punctuation, whose SDL
    // keycodes are their characters.
    if (sym >= 32 && sym < 127)
        return shift ? shiftedSymbol(sym) : sym;
    // Mapped by offset, so SDLK_F5 gives OF_KEY_F1 + 4.
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return OF_KEY_F1 + (sym - SDLK_F1);
    // Keypad digits become plain digit characters by offset; KP_0 is matched separately in the
    // switch below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return '1' + (sym - SDLK_KP_1);
    switch (sym) {
    case SDLK_ESCAPE:
        return OF_KEY_ESC;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return OF_KEY_RETURN;
    case SDLK_BACKSPACE:
        return OF_KEY_BACKSPACE;
    case SDLK_TAB:
        return OF_KEY_TAB;
    case SDLK_DELETE:
        return OF_KEY_DEL;
    case SDLK_KP_0:
        return '0';
    case SDLK_KP_PLUS:
        return '+';
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_KP_MULTIPLY:
        return '*';
    case SDLK_KP_DIVIDE:
        return '/';
    case SDLK_KP_PERIOD:
        return '.';
    case SDLK_KP_EQUALS:
        return '=';
    case SDLK_LEFT:
        return OF_KEY_LEFT;
    case SDLK_UP:
        return OF_KEY_UP;
    case SDLK_RIGHT:
        return OF_KEY_RIGHT;
    case SDLK_DOWN:
        return OF_KEY_DOWN;
    case SDLK_PAGEUP:
        return OF_KEY_PAGE_UP;
    case SDLK_PAGEDOWN:
        return OF_KEY_PAGE_DOWN;
    case SDLK_HOME:
        return OF_KEY_HOME;
    case SDLK_END:
        return OF_KEY_END;
    case SDLK_INSERT:
        return OF_KEY_INSERT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return OF_KEY_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return OF_KEY_ALT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return OF_KEY_SHIFT;
    case SDLK_LGUI:
    case SDLK_RGUI:
        return OF_KEY_SUPER;
    default:
        // Callers treat -1 as a key to drop; the main loop's queue skips it.
        return -1;
    }
}

int ofInputMapping::heldButton(uint32_t state) {
    // Only one button is reported: left wins over middle and middle over right, so a drag with
    // left and right held gives 0.
    if (state & SDL_BUTTON_LMASK)
        return 0;
    if (state & SDL_BUTTON_MMASK)
        return 1;
    if (state & SDL_BUTTON_RMASK)
        return 2;
    return -1;
}
