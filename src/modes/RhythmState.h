#pragma once

#include "Ball.h"
#include "SharedData.h"
#include "State.h"
#include "ofPolyline.h"

#include <string>

// The rhythm mode "rhythm": a ball bounces over the camera picture, off the window's edges and off
// the players' outlines, found by background subtraction on a half-size copy of the frame.
class RhythmState : public State<SharedData> {
  public:
    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;

    void mousePressed(int x, int y, int button) override;
    void keyPressed(int key) override;

    Ball ball;
    // Size of the outlines' picture relative to the camera frame, in each direction.
    float contourScale = 0.5f;

  private:
    void findOutlines(SharedData& shared);
    void bounceOffOutlines(const SharedData& shared);

    // Rebuilt for every hull, so testing the hulls reuses its storage.
    ofPolyline outline;
};
