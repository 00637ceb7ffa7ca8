#pragma once
#include "ofBaseSound.h"
#include "ofEvents.h"

// The application object the runner drives: each operation is called from the core event of the same
// name, at the application's priority, and does nothing unless overridden.
class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
  public:
    virtual ~ofBaseApp() = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int /*w*/, int /*h*/) {}

    virtual void keyPressed(int /*key*/) {}
    virtual void keyReleased(int /*key*/) {}

    virtual void mouseMoved(int /*x*/, int /*y*/) {}
    virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}

    virtual void windowEntry(int /*state*/) {}
    virtual void dragEvent(ofDragInfo /*dragInfo*/) {}
    virtual void gotMessage(ofMessage /*message*/) {}

    // The last mouse position the runner delivered.
    int mouseX = 0;
    int mouseY = 0;
};
