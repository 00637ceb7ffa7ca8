#pragma once

#include "ofEvents.h"

#include <string>

// One screen of the program. The machine owns every mode, hands it the shared state before setup()
// and forwards the frame and input events to whichever mode is current.
template <class SharedData> class State {
  public:
    virtual ~State() = default;

    virtual void stateEnter() {}
    virtual void stateExit() {}
    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual const std::string getName() = 0;

    virtual void touchDown(ofTouchEventArgs&) {}
    virtual void touchMoved(ofTouchEventArgs&) {}
    virtual void touchUp(ofTouchEventArgs&) {}
    virtual void touchDoubleTap(ofTouchEventArgs&) {}
    virtual void touchCancelled(ofTouchEventArgs&) {}

    virtual void mouseMoved(int, int) {}
    virtual void mouseDragged(int, int, int) {}
    virtual void mousePressed(int, int, int) {}
    virtual void mouseReleased(int, int, int) {}

    virtual void keyPressed(int) {}
    virtual void keyReleased(int) {}

    // Asks the machine to switch. The switch has happened when this returns; the caller's handler
    // then goes on with the new mode already current.
    void changeState(const std::string& name) {
        std::string target = name;
        ofNotifyEvent(modeChangeEvent, target, this);
    }

    ofEvent<std::string> modeChangeEvent;
    SharedData* sharedState = nullptr;
};
