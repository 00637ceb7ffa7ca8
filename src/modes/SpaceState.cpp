#include "SpaceState.h"

#include "MirroredCameraStep.h"
#include "ofAppRunner.h"
#include "ModeKeys.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

// Below this average flow length the picture counts as still and no tile starts turning.
const double movingThreshold = 0.02;

// One side of clipToField, truncated as the field's queries truncate it.
bool clipSide(float& start, float& length, int limit) {
    const int first = int(start);
    const int count = int(length);
    const int from = std::max(first, 0);
    const int to = std::min(first + count, limit);
    if (to <= from) {
        return false;
    }
    if (from != first || to != first + count) {
        // Each pixel weighs length / count in the average; the narrowed side keeps that weight.
        length = float(to - from) * (length / float(count));
        start = float(from);
    }
    return true;
}

void passToKeyHelpers(SharedData& shared, int key) {
    shared.handleDebug(key);
    shared.handleBackground(key);
    shared.handleThreshold(key);
}

} // namespace

void SpaceState::setup() {
    flowScale = 0.15f;
    ofSetRectMode(OF_RECTMODE_CORNER);

    tiles.clear();
    tiles.reserve(gridSize * gridSize);
    const int tileWidth = ofGetWidth() / gridSize;
    const int tileHeight = ofGetHeight() / gridSize;
    for (int row = 0; row < gridSize; ++row) {
        for (int column = 0; column < gridSize; ++column) {
            tiles.emplace_back(tileWidth / 2 + column * tileWidth, tileHeight / 2 + row * tileHeight,
                               tileWidth, tileHeight);
        }
    }
    overlay.reset(*sharedState);
}

void SpaceState::update() {
    SharedData& shared = *sharedState;
    // Without a new frame the tiles are still judged, on the last field there is.
    runMirroredCameraStep(shared, flow, flowScale, mirrored);

    // One colour per update for every tile that passes edge-on. ofRandom(7) may return 7 itself,
    // which is white, still inside the palette.
    const ofColor colour = shared.palette[int(ofRandom(7))];

    const float regionWidth = windowXToFlowField(shared, flowScale, float(tiles[0].fullW));
    const float regionHeight = windowYToFlowField(shared, flowScale, float(tiles[0].h));

    const float wholeFlow = flow.getAverageFlow().length();
    std::cout << formatFlowLength(wholeFlow) << std::endl;

    for (Tile& tile : tiles) {
        // The region's corner is the tile's centre, so it reads the tile's lower right quarter and
        // its neighbours beyond.
        const ofRectangle region(windowXToFlowField(shared, flowScale, float(tile.x)),
                                 windowYToFlowField(shared, flowScale, float(tile.y)), regionWidth,
                                 regionHeight);
        steerTile(tile, wholeFlow, regionFlow(region));
        tile.update(colour);
    }
}

void SpaceState::draw() {
    SharedData& shared = *sharedState;
    ofSetColor(255);
    ofSetRectMode(OF_RECTMODE_CORNER);
    shared.image.draw(0, 0, float(ofGetWidth()), float(ofGetHeight()));
    for (const Tile& tile : tiles) {
        tile.display();
    }
    overlay.draw(shared);
}

const std::string SpaceState::getName() {
    return "space";
}

void SpaceState::keyPressed(int key) {
    SharedData& shared = *sharedState;
    // 's' and 'v' act before the helpers see the key; every other key after.
    const bool ownActionFirst = key == 's' || key == 'v';
    if (!ownActionFirst) {
        passToKeyHelpers(shared, key);
    }
    switch (key) {
    case 's':
        changeState("splash");
        break;
    case 'v':
        shared.videoOn = !shared.videoOn;
        break;
    case 'p':
        overlay.toggle(shared);
        break;
    default:
        switchModeByDigit(*this, key);
        break;
    }
    if (ownActionFirst) {
        passToKeyHelpers(shared, key);
    }
}

void SpaceState::mousePressed(int, int, int) {
    changeState("splash");
}

std::string SpaceState::formatFlowLength(float length) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(length));
    return text;
}

void SpaceState::steerTile(Tile& tile, float wholeFlow, float regionFlow) {
    if (wholeFlow < regionFlow) {
        if (double(wholeFlow) > movingThreshold) {
            tile.activate();
        }
    } else {
        tile.deactivate();
    }
}

bool SpaceState::clipToField(ofRectangle& region, int cols, int rows) {
    return clipSide(region.x, region.width, cols) && clipSide(region.y, region.height, rows);
}

// A region that has left the field (the window shrank after the grid was laid out) has no picture
// under it, so it counts as still and its tile comes to rest.
float SpaceState::regionFlow(const ofRectangle& region) {
    ofRectangle inside = region;
    const cv::Mat& field = flow.getFlow();
    if (!clipToField(inside, field.cols, field.rows)) {
        return 0;
    }
    return flow.getAverageFlowInRegion(inside).length();
}
