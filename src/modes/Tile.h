#pragma once
#include "ofColor.h"

// One cell of the space grid: a translucent card that turns about its vertical axis. Its drawn
// width follows the cosine of the turning angle, and each time it passes edge-on it takes a new
// face colour. An inactive tile finishes its half turn and rests on whichever face it reached.
class Tile {
  public:
    Tile(int x, int y, int w, int h);

    void update(ofColor c);
    void activate() { active = true; }
    void deactivate() { active = false; }
    void display() const;

    int x;
    int y;
    int w;
    int h;
    int fullW;
    float angle = 0;
    ofColor col{0, 0, 0, 0};
    bool active = false;
    float angleStep = 0.15f;
};
