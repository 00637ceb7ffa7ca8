#pragma once
#include "ofEvents.h"

class ofBaseApp;

// Routes the core events to the application's virtual operations, at the application's priority,
// so every other listener of the same events runs before or after it as its priority says.
class ofAppEventRouter {
  public:
    void attach(ofBaseApp* app);
    void detach(); // removes exactly the listeners attach added

  private:
    void setup(ofEventArgs&);
    void update(ofEventArgs&);
    void draw(ofEventArgs&);
    void exit(ofEventArgs&);
    void keyPressed(ofKeyEventArgs& key);
    void keyReleased(ofKeyEventArgs& key);
    void mouseMoved(ofMouseEventArgs& mouse);
    void mouseDragged(ofMouseEventArgs& mouse);
    void mousePressed(ofMouseEventArgs& mouse);
    void mouseReleased(ofMouseEventArgs& mouse);
    void windowResized(ofResizeEventArgs& size);
    void windowEntered(ofEntryEventArgs& entry);
    void message(ofMessage& message);
    void drag(ofDragInfo& info);

    ofBaseApp* app_ = nullptr;
};
