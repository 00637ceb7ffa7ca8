#pragma once
#include <string>

// The built-in fixed-cell font: 5 x 7 glyphs (descenders 2 more) for printable ASCII, drawn 1:1 in
// the current colour. Other bytes leave an empty cell.
constexpr int ofBitmapFontAdvance = 7;     // pixels from one character to the next
constexpr int ofBitmapFontLineHeight = 12; // pixels from one line's baseline to the next
constexpr int ofBitmapFontAscent = 7;      // capitals reach this far above the baseline

// (x, y) is the baseline-left of the first line; each "\n" starts a line below the one before.
// Only the first 16 KiB of a text are drawn, and only the cells that fall in the window: however
// long a text, a call costs no more than a screenful. Main thread only; needs the window's GL context.
void ofDrawBitmapString(const std::string& text, float x, float y);
