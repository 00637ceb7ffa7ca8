#pragma once
#include "ofColor.h"
#include "ofMesh.h"
#include "ofVectorMath.h"

#include <list>

// One trail particle of the flow mode: a head that moves by a steered velocity, a trail of its
// last positions drawn as a line fading to the tail, and a colour between a slow and a fast one.
class Particle {
  public:
    static constexpr int trailLength = 20;

    Particle(float x, float y);

    void setCols(ofColor slow, ofColor fast);
    void setMaxVel(float v);
    void modAcc(ofVec2f f) { acc = f; }
    void modAlpha();
    void update();
    void checkEdges();
    ofVec2f getLoc() const { return trail.front(); }
    void display();

    std::list<ofVec2f> trail;
    int alpha = 0;
    ofVec2f vel{5, 0};
    ofVec2f acc{0, 0};
    float maxForce = 1;
    float maxVel = 10;
    ofMesh mesh;
    ofColor col;
    ofColor slowCol;
    ofColor fastCol;

  private:
    void moveTrailTo(float x, float y);
};
