/*
 * Works out where GL's wide-line rasterisation places a segment so it can be drawn as a
 * parallelogram. wideLineSegment moves both ends to window pixels, picks the major axis and asks
 * xMajorShift or yMajorShift how far each end must move along that axis. Each of those compares
 * the diamond-exit rule's verdict on the end pixels with what the unmoved end would give, and
 * moves only the ends where the two disagree. The moves are then applied in the caller's
 * coordinates, carried along the slope, and turned into colour positions.
 */
#include "ofWideLine.h"

#include <cmath>

namespace ofGraphicsDetail {

namespace {

// Zero counts as positive, as the rasteriser's rule takes it: axis-parallel lines meet the tests below.
float sign(float v) {
    return v >= 0 ? 1.0f : -1.0f;
}

float fraction(float v) {
    // Always in [0, 1), negatives included: -0.25 gives 0.75.
    return v - std::floor(v);
}

// Offset of the pixel centre nearest below-left of v: -0.5 .. 0.5.
float fromCentre(float v) {
    return v - std::floor(v) - 0.5f;
}

// How far along the major axis each end moves so that the parallelogram starts and stops where
// the diamond-exit rule does. a and b in window pixels, d = a - b.
struct EndShift {
    float start = 0, end = 0;
};

// drawStart and drawEnd are the diamond rule's verdicts on the end pixels. drawsStart and drawsEnd
// are what the unmoved ends give. Only a mismatch moves an end.
EndShift xMajorShift(const float* a, const float* b, float dx, float dy) {
    const float dydx = dy / dx;
    const float x1diff = fromCentre(a[0]), y1diff = fromCentre(a[1]);
    const float x2diff = fromCentre(b[0]);
    float y2diff = fromCentre(b[1]);
    // An end exactly on a pixel row's edge has offset -0.5; with dy < 0 it is counted as +0.5, at
    // the far edge of the row before.
    if (y2diff == -0.5f && dy < 0)
        y2diff = 0.5f;

    bool drawStart;
    // The start pixel is drawn when a lies inside the pixel's diamond; an end inside its diamond
    // is not, since the line never exits it.
    if (std::fabs(x1diff) + std::fabs(y1diff) < 0.5f)
        drawStart = true;
    else if (sign(x1diff) == sign(-dx))
        drawStart = false;
    else if (sign(-y1diff) != sign(dy))
        drawStart = true;
    else {
        // The line's y fraction carried to the pixel's centre column; within (0, 1) it crosses
        // inside this row. For a = (2.2, 5.3) and slope 0.5: 0.3 + (-0.3)(0.5) = 0.15, so the
        // start is drawn.
        const float crossing = fraction(a[1]) + x1diff * dydx;
        drawStart = crossing < 1 && crossing > 0;
    }
    bool drawEnd;
    if (std::fabs(x2diff) + std::fabs(y2diff) < 0.5f)
        drawEnd = false;
    else if (sign(x2diff) != sign(-dx))
        drawEnd = false;
    else if (sign(-y2diff) == sign(dy))
        drawEnd = true;
    else {
        const float crossing = fraction(b[1]) + x2diff * dydx;
        drawEnd = crossing < 1 && crossing > 0;
    }
    const bool drawsStart = sign(-x1diff) != sign(dx);
    const bool drawsEnd = sign(x2diff) == sign(-dx) || x2diff == 0;

    // A moved end lands on the pixel edge half a pixel past the centre. For a[0] = 3.7 with dx >
    // 0, x1diff is 0.2 and the shift is 0.3, giving 4.0.
    const float half = dx < 0 ? -0.5f : 0.5f;
    EndShift shift;
    if (drawsStart != drawStart)
        shift.start = -x1diff + half;
    if (drawsEnd != drawEnd)
        shift.end = -x2diff + half;
    return shift;
}

EndShift yMajorShift(const float* a, const float* b, float dx, float dy) {
    const float dxdy = dx / dy;
    const float x1diff = fromCentre(a[0]), y1diff = fromCentre(a[1]);
    const float y2diff = fromCentre(b[1]);
    float x2diff = fromCentre(b[0]);
    if (x2diff == -0.5f && dx < 0)
        x2diff = 0.5f;

    bool drawStart;
    if (std::fabs(x1diff) + std::fabs(y1diff) < 0.5f)
        drawStart = true;
    else if (sign(-y1diff) == sign(dy))
        drawStart = false;
    else if (sign(x1diff) != sign(-dx))
        drawStart = true;
    else {
        const float crossing = fraction(a[0]) + y1diff * dxdy;
        drawStart = crossing < 1 && crossing > 0;
    }
    bool drawEnd;
    if (std::fabs(x2diff) + std::fabs(y2diff) < 0.5f)
        drawEnd = false;
    else if (sign(-y2diff) != sign(dy))
        drawEnd = false;
    else if (sign(x2diff) == sign(-dx))
        drawEnd = true;
    else {
        const float crossing = fraction(b[0]) + y2diff * dxdy;
        drawEnd = crossing < 1 && crossing >= 0;
    }
    const bool drawsStart = sign(y1diff) == sign(dy);
    const bool drawsEnd = sign(-y2diff) == sign(dy) || y2diff == 0;

    const float half = dy > 0 ? 0.5f : -0.5f;
    EndShift shift;
    if (drawsStart != drawStart)
        shift.start = -y1diff + half;
    if (drawsEnd != drawEnd)
        shift.end = -y2diff + half;
    return shift;
}

} // namespace

bool wideLineSegment(const float* a, const float* b, float toWindowX, float toWindowY, float width,
                     WideLineSegment& segment) {
    // Window coordinates serve only the pixel tests; a translation leaves differences unchanged,
    // so the shifts apply to a and b as given.
    const float wa[2] = {a[0] + toWindowX, a[1] + toWindowY};
    const float wb[2] = {b[0] + toWindowX, b[1] + toWindowY};
    // d runs from the end back to the start, as the rule is written.
    const float dx = wa[0] - wb[0], dy = wa[1] - wb[1];
    if (dx == 0 && dy == 0)
        return false;
    // Ties go to x-major, so 45-degree lines are x-major.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const int major = xMajor ? 0 : 1, minor = 1 - major;
    const EndShift shift = xMajor ? xMajorShift(wa, wb, dx, dy) : yMajorShift(wa, wb, dx, dy);
    const float slope = xMajor ? dy / dx : dx / dy;
    // Since d = a − b, this is b − a along the major axis and carries its sign.
    const float length = -(xMajor ? dx : dy);

    segment.start[major] = a[major] + shift.start;
    // The minor coordinate moves by the slope so each end stays on the line.
    segment.start[minor] = a[minor] + shift.start * slope;
    segment.end[major] = b[major] + shift.end;
    segment.end[minor] = b[minor] + shift.end * slope;
    // If the shifts meet or cross the ends over, the rule leaves nothing to draw.
    if ((segment.end[major] - segment.start[major]) * length <= 0)
        return false;
    segment.halfOffset[major] = 0;
    // The offset is purely across the major axis, so for an x-major line the ends are vertical
    // rather than perpendicular to the segment.
    segment.halfOffset[minor] = width / 2;
    // For length 10, a start shift of 0.3 gives startT 0.03 and an end shift of -0.2 gives endT
    // 0.98.
    segment.startT = shift.start / length;
    segment.endT = 1 + shift.end / length;
    return true;
}

} // namespace ofGraphicsDetail
