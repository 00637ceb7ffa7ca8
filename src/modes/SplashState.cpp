/*
 * Draws the menu: a title near the top and six picture buttons, each with its label centred on it.
 * setup fixes every button's rectangle, mode link and picture once; draw shows them with the
 * shared font. A mouse press goes to the first button that contains it and switches to the mode
 * that button links to. Keys either toggle the shared name overlay or go to the digit switch.
 */
#include "SplashState.h"

#include "ofAppRunner.h"
#include "ModeKeys.h"
#include "ofGraphics.h"

#include <iostream>

namespace {
// Held once, so drawing a frame builds no strings.
const std::string kTitle = "Quillmere";
const std::string kFlowLabel = "Flow";
const std::string kSoundWheelLabel = "Sound Wheel";
const std::string kCrLabel = "Call & Response";
const std::string kMirrorLabel = "Mirror";
const std::string kSpaceLabel = "Space";
const std::string kOptionsLabel = "Options";
} // namespace

void SplashState::setup() {
    // Laid out once, from the full-screen size at start-up; a later resize leaves it.
    const int W = ofGetWidth();
    const int H = ofGetHeight();
    // Worked for a 640 x 360 window: margin 6 and buttons 308 x 78. The left column starts at x 6
    // and the right at 320, so the columns are 6 pixels apart.
    margin = W / 100;
    buttonWidth = W / 2 - 2 * margin;
    buttonHeight = H / 4 - 2 * margin;

    // Rows start a quarter of the height apart, less the margin. At 360 high the sound wheel
    // button spans y 84 to 162, flow and call and response 174 to 252, and mirror and space 264 to
    // 342. Options, at half size (154 x 39), sits in the top-left corner above them.
    flowButton = StateButton(margin, H / 2 - margin, buttonWidth, buttonHeight, "flow");
    crButton = StateButton(W / 2, H / 2 - margin, buttonWidth, buttonHeight, "cr");
    mirrorButton = StateButton(margin, (3 * H) / 4 - margin, buttonWidth, buttonHeight, "mirror");
    soundWheelButton = StateButton(margin, H / 4 - margin, buttonWidth, buttonHeight, "soundWheel");
    spaceButton = StateButton(W / 2, (3 * H) / 4 - margin, buttonWidth, buttonHeight, "space");
    optionsButton = StateButton(margin, margin, buttonWidth / 2, buttonHeight / 2, "options");

    flowButton.setImage("flowSplash.png");
    crButton.setImage("crSplash.png");
    soundWheelButton.setImage("rhythmSplash.png");
    mirrorButton.setImage("mirrorSplash.png");
    spaceButton.setImage("spaceSplash.png");
    optionsButton.setImage("optionsSplash.png");
}

void SplashState::update() {}

void SplashState::draw() {
    const ofTrueTypeFont& font = sharedState->font;

    // The title follows the current window size; the buttons keep their start-up layout.
    const int W = ofGetWidth();
    const int H = ofGetHeight();
    const float titleX = float(W / 2) - 0.5f * font.getStringBoundingBox(kTitle, 0, 0).width;
    // The baseline is at a tenth of the height, which is 36 in a window 360 high.
    font.drawString(kTitle, titleX, float(H * 0.1));

    drawLabel(flowButton, kFlowLabel);
    drawLabel(soundWheelButton, kSoundWheelLabel);
    drawLabel(crButton, kCrLabel);
    drawLabel(mirrorButton, kMirrorLabel);
    drawLabel(spaceButton, kSpaceLabel);
    drawLabel(optionsButton, kOptionsLabel);
}

void SplashState::drawLabel(const StateButton& button, const std::string& label) const {
    button.display();
    ofSetColor(255);
    const ofTrueTypeFont& font = sharedState->font;
    const float labelX =
        float(button.getX() + button.getW() / 2) - 0.5f * font.getStringBoundingBox(label, 0, 0).width;
    // The label's baseline lies on the button's middle line, so the text stands in the button's
    // upper half.
    font.drawString(label, labelX, float(button.getY() + button.getH() / 2));
}

const std::string SplashState::getName() {
    return "splash";
}

void SplashState::keyPressed(int key) {
    switch (key) {
    case 'p':
        sharedState->showNames = !sharedState->showNames;
        break;
    default:
        switchModeByDigit(*this, key);
        break;
    }
}

void SplashState::mousePressed(int x, int y, int /*button*/) {
    std::cout << "Mouse Pressed in Splash State!" << std::endl;

    const float px = float(x);
    const float py = float(y);
    for (const StateButton* button :
         {&flowButton, &crButton, &soundWheelButton, &mirrorButton, &spaceButton, &optionsButton}) {
        // The first button in this list that contains the point decides, and the rest are not
        // tested. A press outside every button changes nothing.
        if (button->isInside(px, py)) {
            changeState(button->getLink());
            return;
        }
    }
}
