#pragma once
#include "NameOverlay.h"
#include "SharedData.h"
#include "State.h"
#include "ofImage.h"
#include "ofMesh.h"

#include <string>

// Fills `mesh` with a triangle fan of `segments` wedges around the origin, reaching `radius` along
// +x first and turning about z by 360 / segments degrees per wedge. Every wedge shows the same
// triangle of the picture, one way and then mirrored, so the wedges meet along identical lines.
// Texture coordinates are normalised: the triangle's apex sits on the picture's bottom edge, its top
// edge on the top; `offset` slides it from the leftmost (0) to the rightmost (1) place.
void buildKaleidoscopeFan(ofMesh& mesh, int segments, float radius, float offset);

// "mirror": the camera picture, unflipped, as a six-wedge kaleidoscope around the window's centre,
// under a slowly fading player name. The only mode that hands every key to all five key helpers, so
// full screen and the cursor are switched here.
class MirrorState : public State<SharedData> {
  public:
    MirrorState() : overlay(NameOverlay::mirror) {}

    void stateEnter() override;
    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;
    void mousePressed(int x, int y, int button) override;
    void keyPressed(int key) override;
    ~MirrorState() override = default;

    float offset = 0;
    int segments = 0;
    ofImage cameraImage;
    NameOverlay overlay;

  private:
    // Rebuilt at every draw; kept between draws so the rebuild reuses its storage.
    ofMesh fan;
};
