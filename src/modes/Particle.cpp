#include "Particle.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the direction and shortens to m; vectors already within m are left alone.
void limitLength(ofVec2f& v, float m) {
    const float squared = v.x * v.x + v.y * v.y;
    if (squared > m * m && squared > 0) {
        const float scale = m / std::sqrt(squared);
        v.x *= scale;
        v.y *= scale;
    }
}

} // namespace

Particle::Particle(float x, float y) : trail(trailLength, ofVec2f(x, y)) {}

void Particle::setCols(ofColor slow, ofColor fast) {
    col = slow;
    slowCol = slow;
    fastCol = fast;
}

void Particle::setMaxVel(float v) {
    maxVel = std::min(ofMap(v, 0, 2500, 1, 20), 20.0f);
}

void Particle::modAlpha() {
    const float speed = std::sqrt(vel.x * vel.x + vel.y * vel.y);
    alpha += speed < 2 ? -5 : 5;
    if (alpha > 255) {
        alpha = 255;
    } else if (alpha < 0) {
        alpha = 0;
    }
}

void Particle::update() {
    limitLength(acc, maxForce);
    vel += acc;
    limitLength(vel, maxVel);

    // The head moves, then a copy of it is pushed in front: the newest position shows twice.
    // The oldest node is reused for the copy, so the trail never allocates.
    trail.front() += vel;
    trail.splice(trail.begin(), trail, std::prev(trail.end()));
    trail.front() = *std::next(trail.begin());

    mesh.clear();
    const float speed = vel.length();
    const float t = std::min(ofMap(speed, 0, 20, 0, 1), 1.0f);
    col = slowCol;
    col.lerp(fastCol, t);

    float divisor = 1;
    for (const ofVec2f& point : trail) {
        const int vertexAlpha = int(float(alpha) / divisor);
        mesh.addColor(ofFloatColor(ofColor(col.r, col.g, col.b, vertexAlpha)));
        mesh.addVertex(ofVec3f(point.x, point.y, 0));
        divisor = float(divisor + 0.3);
    }
}

void Particle::checkEdges() {
    const int w = ofGetWidth();
    const int h = ofGetHeight();
    // Both numbers are drawn on every call, moved or not.
    const float rx = ofRandom(10, float(w - 10));
    const float ry = ofRandom(10, float(h - 10));

    const ofVec2f& head = trail.front();
    if (head.x > w - 10 || head.x < 10) {
        moveTrailTo(rx, ry);
    }
    if (trail.front().y > h - 10) {
        moveTrailTo(rx, ry);
    }
    if (trail.front().y < 10) {
        moveTrailTo(rx, ry);
    }
}

void Particle::moveTrailTo(float x, float y) {
    for (ofVec2f& point : trail) {
        point = ofVec2f(x, y);
    }
}

void Particle::display() {
    ofPushStyle();
    ofSetLineWidth(20);
    mesh.setMode(OF_PRIMITIVE_LINE_STRIP);
    mesh.draw();
    // Before the first update there is no trail line and no vertex colour to take: the head
    // disc is then drawn in the particle's colour at its alpha.
    const ofColor head = mesh.getNumColors() > 0 ? ofColor(mesh.getColor(0)) : ofColor(col, alpha);
    ofSetColor(head);
    ofCircle(trail.front().x, trail.front().y, 10);
    ofPopStyle();
}
