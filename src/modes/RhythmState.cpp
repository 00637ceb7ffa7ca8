#include "RhythmState.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofxCv.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

void RhythmState::setup() {
    SharedData& shared = *sharedState;
    contourScale = 0.5f;
    shared.sound.loadSound("pongSound.ogg", false);
    ball.setCol(shared.palette[1]);
    ball.setFrame(int(float(shared.camWidth) * contourScale), int(contourScale * float(shared.camHeight)));
}

void RhythmState::update() {
    ball.update();
    ball.checkEdges();

    SharedData& shared = *sharedState;
    shared.takeNewestFrame();
    if (shared.hasFrame()) {
        findOutlines(shared);
    }
    // Also without a frame: the ball meets the outlines found last.
    bounceOffOutlines(shared);
}

void RhythmState::findOutlines(SharedData& shared) {
    const cv::Size half(int(lroundf(float(shared.frame.cols) * contourScale)),
                        int(lroundf(float(shared.frame.rows) * contourScale)));
    cv::resize(shared.frame, shared.small, half, 0, 0, cv::INTER_LINEAR);

    // The settings mode learns its background from the full frame. Compared with a picture of
    // another size the background would be re-made blank, and the whole picture would become one
    // outline, so such a background is learned anew from this picture instead.
    const int grayType = CV_MAKETYPE(shared.small.depth(), 1);
    if (shared.grayBg.size() != shared.small.size() || shared.grayBg.type() != grayType) {
        shared.learnBackground = true;
    }
    shared.subtractBackground(shared.small);
}

// Every hull is tested, even after a hit: a ball inside two hulls is turned back twice.
void RhythmState::bounceOffOutlines(const SharedData& shared) {
    const ofxCv::ContourFinder& finder = shared.contourFinder;
    for (std::size_t i = 0; i < finder.size(); ++i) {
        outline.clear();
        for (const cv::Point& point : finder.getConvexHull(static_cast<unsigned int>(i))) {
            outline.addVertex(float(point.x), float(point.y));
        }
        outline.close();
        ball.checkContour(outline);
    }
}

void RhythmState::draw() {
    // Not mirrored, like the picture the outlines come from, so they line up with what is seen.
    ofSetColor(255);
    ofxCv::drawMat(sharedState->frame, 0, 0, float(ofGetWidth()), float(ofGetHeight()));
    ball.display();
    sharedState->drawDebug();
}

const std::string RhythmState::getName() {
    return "rhythm";
}

void RhythmState::keyPressed(int key) {
    if (key == 's') {
        changeState("splash");
    }
    // Every key, 's' too, still reaches the shared helpers, even after leaving.
    sharedState->handleDebug(key);
    sharedState->handleThreshold(key);
    sharedState->handleBackground(key);
}

void RhythmState::mousePressed(int, int, int) {
    changeState("splash");
}
