#pragma once
#include <cstdint>

struct SDL_Keysym;

// SDL's key and mouse codes in the platform's terms.
namespace ofInputMapping {
// Printable keys as their character (shifted symbols after the US layout), the others as OF_KEY_*;
// -1 for a key the platform does not report.
int platformKey(const SDL_Keysym& keysym);
// The button a motion holds, from SDL's button state: 0 left, 1 middle, 2 right, -1 none.
int heldButton(uint32_t state);
} // namespace ofInputMapping
