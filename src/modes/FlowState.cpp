#include "FlowState.h"

#include "MirroredCameraStep.h"
#include "ofAppRunner.h"
#include "ModeKeys.h"
#include "ofGraphics.h"
#include "ofRectangle.h"
#include "ofUtils.h"

namespace {
// How strongly the flow under a particle's head steers it (the particle limits the force to 1).
const float flowForce = 20;
} // namespace

void FlowState::setup() {
    SharedData& shared = *sharedState;
    ofSetVerticalSync(true);

    const int w = ofGetWidth();
    const int h = ofGetHeight();
    particles.reserve(particleCount);
    for (int i = 0; i < particleCount; ++i) {
        // One row per particle from the top margin down, each at a random x.
        const float x = ofRandom(float(w));
        const float y = ofMap(float(i), 0, float(particleCount), 10, float(h - 10));
        particles.emplace_back(x, y);
        particles.back().setCols(shared.palette[6], shared.palette[0]);
    }
    flowScale = 0.15f;
    overlay.reset(shared);
}

void FlowState::update() {
    SharedData& shared = *sharedState;
    if (!runMirroredCameraStep(shared, flow, flowScale, mirrored)) {
        return;
    }
    // Opposite motions cancel: a player waving in place moves the particles less than one walking.
    const float totalFlow = flow.getTotalFlow().length();
    for (Particle& particle : particles) {
        particle.setMaxVel(2 * totalFlow);
        particle.modAlpha();
        particle.update();
        particle.checkEdges();
        // checkEdges has just kept the head inside the margins, so its cell lies inside the field.
        const ofVec2f head = particle.getLoc();
        const float cellX = windowXToFlowField(shared, flowScale, head.x);
        const float cellY = windowYToFlowField(shared, flowScale, head.y);
        const ofVec2f push = flow.getAverageFlowInRegion(ofRectangle(cellX, cellY, 1, 1));
        particle.modAcc(push * flowForce);
    }
}

void FlowState::draw() {
    SharedData& shared = *sharedState;
    ofPushStyle();
    ofSetColor(255);
    shared.image.draw(0, 0, float(ofGetWidth()), float(ofGetHeight()));
    for (Particle& particle : particles) {
        particle.display();
    }
    ofPopStyle();
    shared.drawDebug();
    overlay.draw(shared);
}

const std::string FlowState::getName() {
    return "flow";
}

void FlowState::keyPressed(int key) {
    SharedData& shared = *sharedState;
    switch (key) {
    case 's':
        changeState("splash");
        break;
    case 'p':
        overlay.toggle(shared);
        break;
    default:
        switchModeByDigit(*this, key);
        break;
    }
    shared.handleDebug(key);
}

void FlowState::mousePressed(int, int, int) {
    changeState("splash");
}
