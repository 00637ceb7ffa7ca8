#pragma once
#include "NameOverlay.h"
#include "Particle.h"
#include "SharedData.h"
#include "State.h"
#include "ofxCv.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

// "flow": trail particles over the mirrored camera picture, each pushed by the optical flow under
// its head. The whole picture's motion sets how fast they may go, so they brighten and turn orange
// while the players move and fade out, purple, when the scene is still.
class FlowState : public State<SharedData> {
  public:
    static constexpr int particleCount = 150;

    FlowState() : overlay(NameOverlay::flow) {}
    ~FlowState() override = default;

    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;

    void keyPressed(int key) override;
    void mousePressed(int x, int y, int button) override;

    ofxCv::FlowFarneback flow;
    float flowScale = 0;
    std::vector<Particle> particles;
    NameOverlay overlay;
    cv::Mat mirrored;
};
