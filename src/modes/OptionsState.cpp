/*
 * Shows the camera frame and the shared grayBg image side by side in the lower half, with a button
 * that toggles the shared video flag. A click on the right-hand picture raises the shared
 * learnBackground flag.
 */
#include "OptionsState.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofxCv.h"

namespace {
// Held once, so drawing a frame builds no strings.
const std::string kVideoOn = "Video On";
const std::string kVideoOff = "Video Off";
const std::string kSpace = " ";
const std::string kTitle = "Options";
const std::string kCameraCaption = "Camera Input";
const std::string kBackgroundCaption = "Background Image";

// Starts the text half its bounding width left of the centre: a 200-pixel-wide string centred at
// 640 starts at 540.
float centredX(const ofTrueTypeFont& font, const std::string& text, int centre) {
    return float(centre) - 0.5f * font.getStringBoundingBox(text, 0, 0).width;
}
} // namespace

void OptionsState::setup() {
    // A 50-pixel square at (50, 50) in the second palette colour; its link is never read here.
    videoButton = StateButton(50, 50, 50, 50, "null");
    videoButton.setCol(sharedState->palette[1]);
}

void OptionsState::update() {
    SharedData& shared = *sharedState;
    shared.takeNewestFrame();
    if (!shared.hasFrame()) {
        return;
    }

    shared.subtractBackground(shared.frame);
}

void OptionsState::draw() {
    SharedData& shared = *sharedState;
    const ofTrueTypeFont& font = shared.font;
    const int W = ofGetWidth();
    const int H = ofGetHeight();

    ofSetColor(255);
    videoButton.display();
    // 100 is the button's right edge, so the label starts one space's width to its right.
    const float labelX = 100 + font.getStringBoundingBox(kSpace, 0, 0).width;
    font.drawString(shared.videoOn ? kVideoOn : kVideoOff, labelX, 100);

    ofxCv::drawMat(shared.frame, 0, H / 2, W / 2, H / 2);
    ofxCv::drawMat(shared.grayBg, W / 2, H / 2, W / 2, H / 2);
    shared.drawDebug();

    // The texts take whatever colour the overlay left: white with it off, black with it on.
    font.drawString(kTitle, centredX(font, kTitle, W / 2), font.getStringBoundingBox(kTitle, 0, 0).height);
    font.drawString(kCameraCaption, centredX(font, kCameraCaption, W / 4), H / 2);
    font.drawString(kBackgroundCaption, centredX(font, kBackgroundCaption, (3 * W) / 4), H / 2);
}

const std::string OptionsState::getName() {
    return "options";
}

void OptionsState::keyPressed(int key) {
    if (key == 's') {
        changeState("splash");
    }
    // Every key, 's' too, still reaches the shared helpers, even after leaving.
    sharedState->handleDebug(key);
    sharedState->handleBackground(key);
    sharedState->handleThreshold(key);
}

void OptionsState::mousePressed(int x, int y, int /*button*/) {
    const int W = ofGetWidth();
    const int H = ofGetHeight();
    // Strictly inside the lower-right quarter, where the grayBg picture is drawn.
    const bool onBackgroundPicture = W / 2 < x && x < W && H / 2 < y && y < H;
    if (onBackgroundPicture) {
        sharedState->learnBackground = true;
    }
    // Checked separately from the picture; the button lies in the upper-left quarter, so one click
    // never does both.
    if (videoButton.isInside(float(x), float(y))) {
        sharedState->videoOn = !sharedState->videoOn;
    }
}
