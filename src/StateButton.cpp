/*
 * Draws a button as its loaded picture stretched over its rectangle, or else as a rectangle filled
 * with its colour, and tests points against that rectangle.
 */
#include "StateButton.h"

#include <utility>

#include "ofGraphics.h"

// A zero-size rectangle, so isInside is false for every point.
StateButton::StateButton() : StateButton(0, 0, 0, 0, "null") {}

StateButton::StateButton(int x, int y, int w, int h, std::string link)
    : x(x), y(y), w(w), h(h), link(std::move(link)), col(255, 255, 255, 255), hasImage(false) {}

void StateButton::display() const {
    // Both owners draw their white labels straight after this, so it ends white and filling.
    ofSetColor(255);
    ofFill();
    if (hasImage) {
        img.draw(x, y, w, h);
        return;
    }
    ofPushStyle();
    ofSetColor(col);
    ofRect(x, y, w, h);
    ofPopStyle();
}

bool StateButton::isInside(float px, float py) const {
    const int right = x + w;
    const int bottom = y + h;
    return float(x) < px && px < float(right) && float(y) < py && py < float(bottom);
}

void StateButton::setImage(std::string path) {
    // A failed load leaves hasImage false, so the colour is drawn instead.
    hasImage = img.loadImage(path);
}

void StateButton::setCol(ofColor c) {
    col = c;
}
