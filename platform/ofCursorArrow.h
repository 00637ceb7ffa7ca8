#pragma once

// The mouse arrow the platform draws itself over the frame while the cursor is shown.
namespace ofCursorArrow {
// A small white arrow outlined in black with its tip at (x, y); leaves the GL state the program set
// as it was.
void draw(float x, float y);
} // namespace ofCursorArrow
