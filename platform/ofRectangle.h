/*
 * A plain value type that stores corner and size exactly as given; the min and max getters
 * normalise a negative size.
 */
#pragma once
#include <algorithm>

// An axis-aligned rectangle by its corner and size; a negative size extends left or up.
class ofRectangle {
  public:
    float x = 0, y = 0, width = 0, height = 0;

    ofRectangle() = default;
    ofRectangle(float x, float y, float w, float h) : x(x), y(y), width(w), height(h) {}

    float getX() const { return x; }
    float getY() const { return y; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    // For example, x 10 with width -4 gives a min of 6 and a max of 10.
    float getMinX() const { return std::min(x, x + width); }
    float getMaxX() const { return std::max(x, x + width); }
    float getMinY() const { return std::min(y, y + height); }
    float getMaxY() const { return std::max(y, y + height); }

    // Edges count as inside.
    bool inside(float px, float py) const {
        return px >= getMinX() && px <= getMaxX() && py >= getMinY() && py <= getMaxY();
    }

    bool operator==(const ofRectangle& o) const {
        // Compares the stored fields exactly, so x 6 width 4 and x 10 width -4 differ although
        // they cover the same area.
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const ofRectangle& o) const { return !(*this == o); }
};
