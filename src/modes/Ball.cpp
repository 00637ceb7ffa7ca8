#include "Ball.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <cmath>

Ball::Ball() : pos(float(ofGetWidth() / 2), float(ofGetHeight() / 2)) {
    bounceSound.loadSound("pongSound.ogg", false);
}

void Ball::setFrame(int w, int h) {
    contourWidth = w;
    contourHeight = h;
}

void Ball::update() {
    pos += vel;
    framesSinceSound += 1;
}

// A bounce sounds only when the last sound has finished and more than soundGap updates have
// passed; a silent bounce is never made up for later.
void Ball::playBounceSound() {
    if (!bounceSound.getIsPlaying() && framesSinceSound > soundGap) {
        bounceSound.play();
        framesSinceSound = 0;
    }
}

void Ball::checkEdges() {
    const int w = ofGetWindowWidth();
    const int h = ofGetWindowHeight();
    const int bottom = h - radius;
    const int right = w - radius;

    if (pos.y > float(bottom)) {
        playBounceSound();
        vel.y = -vel.y;
        pos.y = float(bottom);
    } else if (pos.y < float(radius)) {
        playBounceSound();
        pos.y = float(radius);
        vel.y = -vel.y;
    }

    if (pos.x > float(right)) {
        playBounceSound();
        vel.x = -vel.x;
        pos.x = float(right);
    } else if (pos.x < float(radius)) {
        playBounceSound();
        pos.x = float(radius);
        vel.x = -vel.x;
    }
}

void Ball::checkContour(ofPolyline hull) {
    const float windowW = float(ofGetWidth());
    const float windowH = float(ofGetHeight());
    const float cx = ofMap(pos.x, 0, windowW, 0, float(contourWidth));
    const float cy = ofMap(pos.y, 0, windowH, 0, float(contourHeight));
    if (!hull.inside(cx, cy)) {
        return;
    }

    playBounceSound();

    // Pushed away from the outline's centroid, with the direction taken in window space so the
    // step is as long on screen as one update's travel: the reversed velocity then carries the
    // ball out instead of trapping it inside.
    const ofPoint centroid = hull.getCentroid2D();
    if (centroid.x != cx || centroid.y != cy) {
        const ofVec2f centroidOnScreen(ofMap(centroid.x, 0, float(contourWidth), 0, windowW),
                                       ofMap(centroid.y, 0, float(contourHeight), 0, windowH));
        ofVec2f away = pos - centroidOnScreen;
        if (away.lengthSquared() > 0) {
            away.normalize();
            pos += away * vel.length();
        }
    }

    vel = -vel;
}

void Ball::display() const {
    ofPushStyle();
    ofSetColor(col);
    ofFill();
    ofCircle(pos.x, pos.y, radius);
    ofPopStyle();
}
