#include "SoundWheelState.h"

#include "ModeKeys.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <algorithm>

namespace {

const float portraitWidth = 540;
const float portraitHeight = 360;
const float maskSize = 320;
const float wheelShapeSize = 80;

} // namespace

void SoundWheelState::setup() {
    SharedData& shared = *sharedState;
    const int players = int(shared.users.size());
    // ofRandom(n) may return n itself, one past the last player.
    userIndex = players > 0 ? std::min(int(ofRandom(float(players))), players - 1) : 0;
    shared.counter = 0;
}

// Sounds heard in other modes do not show here.
void SoundWheelState::stateEnter() {
    sharedState->counter = 0;
}

void SoundWheelState::update() {
    SharedData& shared = *sharedState;
    if (shared.counter.load() > wheelPlaces) {
        swap();
        shared.counter = 0;
    }
}

void SoundWheelState::swap() {
    const unsigned players = unsigned(sharedState->users.size());
    if (players == 0) {
        return;
    }
    userIndex = int((unsigned(userIndex) + 1u) % players);
}

void SoundWheelState::draw() {
    const SharedData& shared = *sharedState;
    ofBackground(shared.background);
    if (shared.users.empty()) {
        return;
    }
    const SharedData::User& player = shared.users[userIndex];
    const ofImage& shape = shared.shapes[player.shape];
    const float cx = float(ofGetWidth() / 2);
    const float cy = float(ofGetHeight() / 2);

    ofPushStyle();
    ofSetRectMode(OF_RECTMODE_CENTER);
    ofSetColor(255);
    player.portrait.draw(cx, cy, portraitWidth, portraitHeight);
    ofSetColor(shared.background);
    shared.shapesRev[player.shape].draw(cx, cy, maskSize, maskSize);
    fillPage();

    ofSetColor(shared.palette[player.color]);
    // The count is read again before every place: a sound heard meanwhile shows at once.
    for (int i = 0; i < shared.counter.load(); ++i) {
        ofPushMatrix();
        ofTranslate(cx, cy, 0);
        ofRotateZ(ofMap(float(i), 0, float(wheelPlaces), 0, 360));
        shape.draw(0, -shape.getHeight() * 0.25f, wheelShapeSize, wheelShapeSize);
        ofPopMatrix();
    }

    const float nameWidth = shared.font.getStringBoundingBox(player.name, 0, 0).width;
    shared.font.drawString(player.name, cx - nameWidth * 0.5f, cy);
    ofPopStyle();
}

// Covers everything outside the mask's square, which the shape picture's own size sets: half of it,
// centred, as the mask is drawn at half the shape pictures' size.
void SoundWheelState::fillPage() {
    const SharedData& shared = *sharedState;
    const ofImage& shape = shared.shapes[shared.users[userIndex].shape];
    const float w = float(ofGetWidth());
    const float h = float(ofGetHeight());

    ofPushStyle();
    ofSetRectMode(OF_RECTMODE_CORNER);
    ofSetColor(shared.background);
    const float bandH = (h - shape.getHeight() * 0.5f) * 0.5f;
    const float bandW = (w - shape.getWidth() * 0.5f) * 0.5f;
    ofRect(0, 0, w, bandH);
    ofRect(0, 0, bandW, h);
    ofRect(0, h - bandH - 1, w, bandH + 10);
    ofRect(w - bandW - 1, 0, bandW + 10, h);
    ofPopStyle();
}

const std::string SoundWheelState::getName() {
    return "soundWheel";
}

void SoundWheelState::keyPressed(int key) {
    SharedData& shared = *sharedState;
    switch (key) {
    case 's':
        changeState("splash");
        break;
    case 'p':
        shared.showNames = !shared.showNames;
        break;
    default:
        switchModeByDigit(*this, key);
        break;
    }
}
