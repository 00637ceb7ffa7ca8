#pragma once
#include <cstddef>
#include <string>

// The overlay's four-line status text, written into `text` (its buffer is reused, so a steady
// redraw allocates nothing). Floats carry a stream's default formatting: six significant digits,
// no trailing zeros.
void writeDebugStatus(std::string& text, float threshold, std::size_t blobCount, float frameRate);
