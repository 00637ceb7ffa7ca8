#pragma once
#include "NameOverlay.h"
#include "SharedData.h"
#include "State.h"
#include "Tile.h"
#include "ofRectangle.h"
#include "ofxCv.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

// "space": a 20 x 20 grid of translucent cards over the mirrored camera picture. A card whose own
// patch of the picture moves more than the picture as a whole starts turning, and comes to rest
// once its patch is no busier than the whole; each card passing edge-on takes the update's colour.
class SpaceState : public State<SharedData> {
  public:
    static constexpr int gridSize = 20;

    SpaceState() : overlay(NameOverlay::space) {}
    ~SpaceState() override = default;

    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;

    void keyPressed(int key) override;
    void mousePressed(int x, int y, int button) override;

    // The line printed for the whole picture's average flow length: general notation, six
    // significant digits ("0", "0.0123457", "0.25", "5e-05").
    static std::string formatFlowLength(float length);

    // Starts a tile turning when its region moves more than the whole picture and the whole moves
    // at all; stops it when the region moves no more than the whole; otherwise leaves it be.
    static void steerTile(Tile& tile, float wholeFlow, float regionFlow);

    // Narrows a flow-field region to the whole field pixels it covers inside a field of
    // cols x rows, read the way the field's queries read it (corner and size each truncated).
    // A narrowed side keeps the region's weight per pixel, so a clipped region averages on the
    // same scale as a whole one. False when no pixel of the region lies inside the field.
    static bool clipToField(ofRectangle& region, int cols, int rows);

    std::vector<Tile> tiles;
    ofxCv::FlowFarneback flow;
    float flowScale = 0;
    NameOverlay overlay;
    cv::Mat mirrored;

  private:
    float regionFlow(const ofRectangle& region);
};
