#pragma once
#include "ofVectorMath.h"

#include <cstddef>
#include <vector>

// An open or closed chain of points, drawn as an outline in the current colour and line width.
class ofPolyline {
  public:
    void addVertex(float x, float y, float z = 0) { points.emplace_back(x, y, z); }
    void addVertex(const ofPoint& point) { points.push_back(point); }
    void close() { closed = true; }
    bool isClosed() const { return closed; }
    std::size_t size() const { return points.size(); }
    const std::vector<ofPoint>& getVertices() const { return points; }
    void clear();
    void draw() const;

    // Even-odd rule in x and y over all edges, the closing edge included, whether closed or not.
    bool inside(float x, float y) const;
    // The centre of the enclosed area; the mean of the points when the area is zero.
    ofPoint getCentroid2D() const;
    // Shoelace area over x and y, the closing edge included; its sign follows the winding
    // (positive for points going clockwise on screen, where y points down).
    float getArea() const;

  private:
    std::vector<ofPoint> points;
    bool closed = false;
};
