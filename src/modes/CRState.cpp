#include "CRState.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

static_assert(std::atomic<bool>::is_always_lock_free, "the audio thread must not lock");
static_assert(std::atomic<int>::is_always_lock_free, "the audio thread must not lock");

namespace {

const double peakDecay = 0.9995;
// The random draws pick among the first seven palette colours and the seven shapes.
const float drawRange = 7;

} // namespace

// The stream's callback reads the members below, so it stops before any of them goes.
CRState::~CRState() {
    soundStream.close();
}

void CRState::setup() {
    // All in place before setInput: the detector may run as soon as the mode is the receiver.
    loudThreshold = startThreshold;
    peak = 0;
    samplesSinceTrigger = 0;
    minGapSamples = startMinGapSamples;
    shapeIndex = 0;
    colorIndex = 0;
    swapRequested = false;

    soundStream.setDeviceID(microphoneDevice);
    soundStream.setup(0, 1, sampleRate, blockSize, 1);
    soundStream.setInput(this);
}

void CRState::update() {
    if (swapRequested.load()) {
        swap();
        swapRequested.store(false);
    }
}

void CRState::draw() {
    const SharedData& shared = *sharedState;
    ofPushStyle();
    ofSetColor(shared.palette[colorIndex]);
    ofSetRectMode(OF_RECTMODE_CENTER);
    shared.shapes[shapeIndex].draw(float(ofGetWidth() / 2), float(ofGetHeight() / 2));
    ofPopStyle();
}

const std::string CRState::getName() {
    return "cr";
}

void CRState::mousePressed(int, int, int) {
    changeState("splash");
}

void CRState::keyPressed(int key) {
    if (key == 's') {
        changeState("splash");
    }
}

// A peak follower: a louder sample takes over at once, anything else lets it decay. Its square root
// above the threshold, with more than the minimum gap since the last trigger, is one loud sound.
void CRState::audioIn(float* input, int bufferSize, int) {
    std::atomic<int>& loudSounds = sharedState->counter;
    for (int i = 0; i < bufferSize; ++i) {
        float a = std::fabs(input[i]);
        if (!(a > peak)) {
            a = float(double(peak) * peakDecay);
            // After a loud sound and exact digital silence the follower would sink into denormals,
            // which are slow on the board's floating-point unit; that far down it triggers nothing.
            if (a < FLT_MIN) {
                a = 0;
            }
        }
        peak = a;
        const float level = sqrtf(peak);
        if (level > loudThreshold && samplesSinceTrigger > minGapSamples) {
            tryToSwap();
            loudSounds.fetch_add(1);
            samplesSinceTrigger = 1;
        } else if (samplesSinceTrigger <= minGapSamples) {
            // Every count above the gap acts alike, so it stops there instead of overflowing.
            ++samplesSinceTrigger;
        }
    }
}

void CRState::tryToSwap() {
    swapRequested.store(true);
}

// Never the background colour: a draw that lands on it is drawn again, and the shape moves on once
// for every colour drawn.
void CRState::swap() {
    const SharedData& shared = *sharedState;
    int colourDraws = 0;
    do {
        // ofRandom(7) may return 7 itself: white, still inside the palette.
        colorIndex = int(ofRandom(drawRange));
        ++colourDraws;
    } while (shared.palette[colorIndex] == shared.background);
    for (int i = 0; i < colourDraws; ++i) {
        stepShape();
    }
}

// Always ends on another shape than it started from.
void CRState::stepShape() {
    // A draw of exactly 7 counts as the last shape, the end of the range it closes.
    const int drawn = std::min(int(ofRandom(drawRange)), SharedData::shapeCount - 1);
    shapeIndex = drawn == shapeIndex ? (shapeIndex + 1) % SharedData::shapeCount : drawn;
}
