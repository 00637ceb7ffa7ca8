#include "Tile.h"

#include "ofGraphics.h"

#include <cmath>
#include <cstdlib>

Tile::Tile(int x, int y, int w, int h) : x(x), y(y), w(w), h(h), fullW(w) {}

void Tile::update(ofColor c) {
    // 98 % of the full width: past it an inactive tile counts as resting.
    const float threshold = float(fullW - fullW * 0.02);
    const float width = float(std::abs(w));

    if (!active && width > threshold) {
        if (w < 0) {
            w = -fullW;
        } else if (w > 0) {
            w = fullW;
        }
        return;
    }
    if (!active && width == threshold) {
        return;
    }

    const int previous = w;
    w = int(float(fullW) * std::cos(angle));
    angle += angleStep;
    // Exactly 0 counts as the front face, so only a crossing into a strictly negative or from a
    // negative into a strictly positive width changes the colour.
    const bool crossedToFront = previous < 0 && w > 0;
    const bool crossedToBack = previous >= 0 && w < 0;
    if (crossedToFront || crossedToBack) {
        col = c;
    }
}

void Tile::display() const {
    ofPushStyle();
    ofSetRectMode(OF_RECTMODE_CENTER);
    ofSetColor(ofColor(col, 127));
    ofRect(float(x), float(y), float(w), float(h));
    ofPopStyle();
}
