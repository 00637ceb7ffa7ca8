/*
 * Signed-distance helpers for flat shapes, built on a small two-component vector with its own
 * arithmetic. Each shape function returns the distance from a point to the shape's edge, negative
 * inside; toCapsule builds on toSegment, and toPolygon combines toSegment with a crossing count
 * for the sign. regularPolygon gives corner lists that toPolygon takes.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Signed distances for flat shapes: negative inside, positive outside, in the
// caller's units. They give the pictures exact, resolution-free antialiasing.
namespace distance {

struct Vec2 {
    double x;
    double y;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double s) {
    return {a.x * s, a.y * s};
}
inline double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline double length(Vec2 a) {
    return std::sqrt(dot(a, a));
}

// Standard rotation matrix about the origin, by radians.
inline Vec2 rotated(Vec2 p, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

inline double toCircle(Vec2 p, Vec2 centre, double radius) {
    return length(p - centre) - radius;
}

// An axis-aligned box centred on the origin.
inline double toBox(Vec2 p, Vec2 halfSize) {
    // Per-axis excess beyond the half size. Outside, the positive parts give the distance to the
    // nearest corner or edge; inside, the larger negative value gives the distance to the nearest
    // edge. With halfSize (2, 1): p (3, 3) gives √5, p (0, 0) gives -1.
    const double qx = std::abs(p.x) - halfSize.x;
    const double qy = std::abs(p.y) - halfSize.y;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0);
}

inline double toSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    // Projection of p onto the segment, clamped so points past either end measure to that end.
    const double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    return length(p - (a + ab * t));
}

inline double toCapsule(Vec2 p, Vec2 a, Vec2 b, double radius) {
    return toSegment(p, a, b) - radius;
}

// Any simple polygon: the nearest edge gives the size, an even-odd crossing test the sign.
inline double toPolygon(Vec2 p, const std::vector<Vec2>& vertices) {
    double nearest = INFINITY;
    bool inside = false;
    // j starts at the last vertex, so the first edge joins the last corner to the first and the
    // polygon is closed.
    for (size_t i = 0, j = vertices.size() - 1; i < vertices.size(); j = i++) {
        const Vec2 a = vertices[j];
        const Vec2 b = vertices[i];
        nearest = std::min(nearest, toSegment(p, a, b));
        // Counts edges that straddle the horizontal line through p and cross it to the right of p;
        // an odd count means inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside ? -nearest : nearest;
}

// Corners lie on a circle of the given radius, starting at firstAngle and going evenly around: 4
// corners from angle 0 give (r, 0), (0, r), (-r, 0), (0, -r).
inline std::vector<Vec2> regularPolygon(int corners, double radius, double firstAngle) {
    std::vector<Vec2> vertices;
    for (int i = 0; i < corners; ++i) {
        const double angle = firstAngle + 2.0 * M_PI * i / corners;
        vertices.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return vertices;
}

} // namespace distance
