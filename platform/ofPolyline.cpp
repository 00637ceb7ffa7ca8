/*
 * Keeps a list of points and a closed flag. draw queues them to the draw batch as a strip or loop,
 * while the three geometric queries walk every edge by pairing each point with the one before it,
 * so the last-to-first edge always counts.
 */
#include "ofPolyline.h"

#include "ofDrawBatch.h"
#include "ofGL.h"

void ofPolyline::clear() {
    points.clear();
    closed = false;
}

void ofPolyline::draw() const {
    if (points.size() < 2)
        return;
    ofGraphicsDetail::VertexArrays arrays;
    arrays.count = int(points.size());
    // Each point is read as three consecutive floats, starting at the first point's x.
    arrays.positions = &points[0].x;
    arrays.componentsPerPosition = 3;
    ofGraphicsDetail::queue(closed ? GL_LINE_LOOP : GL_LINE_STRIP, arrays);
}

bool ofPolyline::inside(float x, float y) const {
    bool in = false;
    std::size_t n = points.size();
    // j starts at the last point. With no points, n - 1 wraps, but the body never runs.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const ofPoint& a = points[i];
        const ofPoint& b = points[j];
        // Only an edge that straddles the line through y can flip the parity, which also keeps b.y
        // - a.y from being zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

float ofPolyline::getArea() const {
    double twice = 0;
    std::size_t n = points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++)
        twice += double(points[j].x) * points[i].y - double(points[i].x) * points[j].y;
    return float(twice / 2);
}

ofPoint ofPolyline::getCentroid2D() const {
    std::size_t n = points.size();
    if (n == 0)
        return ofPoint();
    double twiceArea = 0, cx = 0, cy = 0;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const ofPoint& a = points[j];
        const ofPoint& b = points[i];
        double cross = double(a.x) * b.y - double(b.x) * a.y;
        twiceArea += cross;
        cx += (double(a.x) + b.x) * cross;
        cy += (double(a.y) + b.y) * cross;
    }
    // Collinear points enclose nothing, so the mean of the points is used instead.
    if (twiceArea == 0) {
        double sx = 0, sy = 0;
        for (const ofPoint& p : points) {
            sx += p.x;
            sy += p.y;
        }
        return ofPoint(float(sx / n), float(sy / n));
    }
    return ofPoint(float(cx / (3 * twiceArea)), float(cy / (3 * twiceArea)));
}
