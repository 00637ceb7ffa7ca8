#pragma once

namespace ofGraphicsDetail {

// One segment of a line wider than a pixel, as GL rasterises it: a parallelogram whose ends are
// the segment's ends after GL's diamond-exit rule (each moved by up to half a pixel along the
// segment, so the first and last rows or columns are those the one-pixel line would draw), offset
// by half the width across the segment's major axis. Colours run along the major axis, so each end
// carries the blend of the two vertex colours at its moved position.
struct WideLineSegment {
    float start[2], end[2]; // the moved ends, in the caller's coordinates
    float halfOffset[2];    // half the width, across the major axis
    float startT, endT;     // where the moved ends lie between the two vertex colours (0 .. 1)
};

// a and b are x, y in the caller's coordinates, which (toWindowX, toWindowY) moves to window
// pixels; width in whole pixels. False when GL draws nothing: a segment of no length, or one the
// rule shortens to nothing.
bool wideLineSegment(const float* a, const float* b, float toWindowX, float toWindowY, float width,
                     WideLineSegment& segment);

} // namespace ofGraphicsDetail
