/*
 * Connects one application object to the fourteen core events and forwards each one to the
 * matching virtual operation. attach stores the application and registers a member handler per
 * event at OF_EVENT_ORDER_APP, and detach removes those same fourteen listeners and clears the
 * pointer. Each handler only forwards the call, converting argument types where the application's
 * signature differs. None of the handlers checks app_ for null, so they rely on firing only
 * between attach and detach.
 */
#include "ofAppEventRouter.h"

#include "ofBaseApp.h"

void ofAppEventRouter::attach(ofBaseApp* app) {
    // The pointer is stored before any listener exists, so the first event that reaches a handler
    // already finds an application.
    app_ = app;
    ofCoreEvents& events = ofEvents();
    ofAddListener(events.setup, this, &ofAppEventRouter::setup, OF_EVENT_ORDER_APP);
    ofAddListener(events.update, this, &ofAppEventRouter::update, OF_EVENT_ORDER_APP);
    ofAddListener(events.draw, this, &ofAppEventRouter::draw, OF_EVENT_ORDER_APP);
    ofAddListener(events.exit, this, &ofAppEventRouter::exit, OF_EVENT_ORDER_APP);
    ofAddListener(events.keyPressed, this, &ofAppEventRouter::keyPressed, OF_EVENT_ORDER_APP);
    ofAddListener(events.keyReleased, this, &ofAppEventRouter::keyReleased, OF_EVENT_ORDER_APP);
    ofAddListener(events.mouseMoved, this, &ofAppEventRouter::mouseMoved, OF_EVENT_ORDER_APP);
    ofAddListener(events.mouseDragged, this, &ofAppEventRouter::mouseDragged, OF_EVENT_ORDER_APP);
    ofAddListener(events.mousePressed, this, &ofAppEventRouter::mousePressed, OF_EVENT_ORDER_APP);
    ofAddListener(events.mouseReleased, this, &ofAppEventRouter::mouseReleased, OF_EVENT_ORDER_APP);
    ofAddListener(events.windowResized, this, &ofAppEventRouter::windowResized, OF_EVENT_ORDER_APP);
    ofAddListener(events.windowEntered, this, &ofAppEventRouter::windowEntered, OF_EVENT_ORDER_APP);
    ofAddListener(events.messageEvent, this, &ofAppEventRouter::message, OF_EVENT_ORDER_APP);
    ofAddListener(events.fileDragEvent, this, &ofAppEventRouter::drag, OF_EVENT_ORDER_APP);
}

void ofAppEventRouter::detach() {
    ofCoreEvents& events = ofEvents();
    // Each removal passes the same object, method and priority as its add in attach, so the
    // listener it names is the one attach registered.
    ofRemoveListener(events.setup, this, &ofAppEventRouter::setup, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.update, this, &ofAppEventRouter::update, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.draw, this, &ofAppEventRouter::draw, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.exit, this, &ofAppEventRouter::exit, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.keyPressed, this, &ofAppEventRouter::keyPressed, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.keyReleased, this, &ofAppEventRouter::keyReleased, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.mouseMoved, this, &ofAppEventRouter::mouseMoved, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.mouseDragged, this, &ofAppEventRouter::mouseDragged, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.mousePressed, this, &ofAppEventRouter::mousePressed, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.mouseReleased, this, &ofAppEventRouter::mouseReleased, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.windowResized, this, &ofAppEventRouter::windowResized, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.windowEntered, this, &ofAppEventRouter::windowEntered, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.messageEvent, this, &ofAppEventRouter::message, OF_EVENT_ORDER_APP);
    ofRemoveListener(events.fileDragEvent, this, &ofAppEventRouter::drag, OF_EVENT_ORDER_APP);
    // The pointer is cleared only after every listener is gone, so no handler can still reach the
    // detached application.
    app_ = nullptr;
}

void ofAppEventRouter::setup(ofEventArgs&) {
    app_->setup();
}
void ofAppEventRouter::update(ofEventArgs&) {
    app_->update();
}
void ofAppEventRouter::draw(ofEventArgs&) {
    app_->draw();
}
void ofAppEventRouter::exit(ofEventArgs&) {
    app_->exit();
}
void ofAppEventRouter::keyPressed(ofKeyEventArgs& key) {
    // Only the key code is passed on; the rest of the event's fields never reach the application.
    app_->keyPressed(key.key);
}
void ofAppEventRouter::keyReleased(ofKeyEventArgs& key) {
    app_->keyReleased(key.key);
}
void ofAppEventRouter::mouseMoved(ofMouseEventArgs& mouse) {
    // Event coordinates are floats, and int() truncates them toward zero: 12.7 becomes 12 and -0.5
    // becomes 0. The other three mouse handlers below convert the same way.
    app_->mouseMoved(int(mouse.x), int(mouse.y));
}
void ofAppEventRouter::mouseDragged(ofMouseEventArgs& mouse) {
    app_->mouseDragged(int(mouse.x), int(mouse.y), mouse.button);
}
void ofAppEventRouter::mousePressed(ofMouseEventArgs& mouse) {
    app_->mousePressed(int(mouse.x), int(mouse.y), mouse.button);
}
void ofAppEventRouter::mouseReleased(ofMouseEventArgs& mouse) {
    app_->mouseReleased(int(mouse.x), int(mouse.y), mouse.button);
}
void ofAppEventRouter::windowResized(ofResizeEventArgs& size) {
    // Width and height are forwarded as the event carries them.
    app_->windowResized(size.width, size.height);
}
void ofAppEventRouter::windowEntered(ofEntryEventArgs& entry) {
    // The window-entered event goes to the application's windowEntry, with only its entry state.
    app_->windowEntry(entry.state);
}
void ofAppEventRouter::message(ofMessage& message) {
    // The message is handed over by reference rather than rebuilt.
    app_->gotMessage(message);
}
void ofAppEventRouter::drag(ofDragInfo& info) {
    // The drag information is likewise passed through by reference as it arrived.
    app_->dragEvent(info);
}
