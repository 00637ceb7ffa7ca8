#pragma once
#include "ofColor.h"
#include "ofPolyline.h"
#include "ofSoundPlayer.h"
#include "ofVectorMath.h"

// The rhythm mode's ball: moves at a constant speed, bounces off the window's edges and off the
// players' outlines (given in the smaller contour space), with a sound at most every 11 updates.
class Ball {
  public:
    Ball();

    void setCol(ofColor c) { col = c; }
    void setFrame(int w, int h);
    void update();
    void checkEdges();
    void checkContour(ofPolyline hull);
    void display() const;

    ofVec2f pos;
    ofVec2f vel{10, -5};
    int contourWidth = 0;
    int contourHeight = 0;
    ofSoundPlayer bounceSound;
    int radius = 50;
    ofColor col{0, 0, 0, 255};
    int framesSinceSound = 0;
    int soundGap = 10;

  private:
    void playBounceSound();
};
