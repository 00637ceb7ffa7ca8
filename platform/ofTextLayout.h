#pragma once
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// What the two text drawers share so that a text of any length costs a call no more than what a
// window can show: how much of a text is laid out at all, and which part of the text's plane the
// window shows.
namespace ofTextLayout {

// Text past this many bytes is neither measured nor drawn. It is more than any window shows at a
// size anyone can read, and it bounds the work of one call however long the text.
constexpr std::size_t longestText = 16 * 1024;

// The first longestText bytes of `text`, ending on a whole UTF-8 character.
std::string_view laidOutPart(const std::string& text);

// Glyphs sent to GL in one draw call, so the vertices of one call never grow past a fixed size.
constexpr std::size_t glyphsPerBatch = 256;

// The part of the plane that text is drawn in (z = 0 under the current transform) that falls in
// the window, as a box in that plane's own coordinates; a glyph wholly outside it cannot show.
struct Region {
    float left = -std::numeric_limits<float>::infinity();
    float top = -std::numeric_limits<float>::infinity();
    float right = std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
    bool empty = false; // the plane is seen edge on: nothing in it shows

    bool overlaps(float x0, float y0, float x1, float y1) const {
        return !empty && x1 >= left && x0 <= right && y1 >= top && y0 <= bottom;
    }
};

// Read from the current GL matrices; everything under a transform with perspective.
Region visibleRegion();

} // namespace ofTextLayout
