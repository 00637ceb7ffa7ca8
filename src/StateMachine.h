/*
 * Keeps every mode by name, owns the state they share, and forwards the platform's frame and touch
 * events (and key and mouse events once asked for) to the current mode. addState points a mode at
 * the shared state, sets it up and listens for its change requests. changeState, called directly
 * or through a mode's own changeState, exits the old mode and enters the new one. Until the first
 * successful switch, update and draw only log a warning on each call.
 */
#pragma once

#include "State.h"
#include "ofEvents.h"
#include "ofLog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The registry of modes and the dispatcher of the platform's events to the current one.
template <class SharedData> class StateMachine {
  public:
    typedef std::shared_ptr<State<SharedData>> StatePtr;

    // These listeners run after the application's own, so the app's update and draw handlers come
    // before the current mode's in each frame.
    static constexpr int listenerPriority = OF_EVENT_ORDER_AFTER_APP;

    // Frame and touch events are forwarded from construction on; key and mouse events are
    // forwarded only after addKeyListeners or addMouseListeners.
    StateMachine() {
        ofCoreEvents& events = ofEvents();
        ofAddListener(events.update, this, &StateMachine::onUpdate, listenerPriority);
        ofAddListener(events.draw, this, &StateMachine::onDraw, listenerPriority);
        ofAddListener(events.touchUp, this, &StateMachine::onTouchUp, listenerPriority);
        ofAddListener(events.touchDown, this, &StateMachine::onTouchDown, listenerPriority);
        ofAddListener(events.touchMoved, this, &StateMachine::onTouchMoved, listenerPriority);
        ofAddListener(events.touchCancelled, this, &StateMachine::onTouchCancelled, listenerPriority);
        ofAddListener(events.touchDoubleTap, this, &StateMachine::onTouchDoubleTap, listenerPriority);
    }

    // The modes go first: a mode may own a stream whose thread writes into the shared state (the
    // microphone writes the loud-sound count), so every mode must be closed while that state exists.
    // The listeners are dropped too, so nothing can reach a machine that is gone.
    ~StateMachine() {
        removeListeners();
        // Cleared by hand because members die in reverse order of declaration: sharedData would
        // otherwise go before modesByName and currentMode, while those modes are still open.
        modesByName.clear();
        currentMode.reset();
    }

    // The platform's listeners and each mode's sharedState point at this object, so it is neither
    // copied nor assigned.
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    void addKeyListeners() {
        ofCoreEvents& events = ofEvents();
        ofAddListener(events.keyPressed, this, &StateMachine::onKeyPressed, listenerPriority);
        ofAddListener(events.keyReleased, this, &StateMachine::onKeyReleased, listenerPriority);
    }

    void addMouseListeners() {
        ofCoreEvents& events = ofEvents();
        ofAddListener(events.mouseReleased, this, &StateMachine::onMouseReleased, listenerPriority);
        ofAddListener(events.mousePressed, this, &StateMachine::onMousePressed, listenerPriority);
        ofAddListener(events.mouseMoved, this, &StateMachine::onMouseMoved, listenerPriority);
        ofAddListener(events.mouseDragged, this, &StateMachine::onMouseDragged, listenerPriority);
    }

    // A second mode under a name already stored is set up and listened to, but the first one stays.
    StatePtr addState(StatePtr mode) {
        // Set before setup() so that setup can already read the shared state.
        mode->sharedState = &sharedData;
        // Every added mode is set up here, at once, whether or not it is ever entered.
        mode->setup();
        ofAddListener(mode->modeChangeEvent, this, &StateMachine::onChangeState, listenerPriority);
        // Held weakly so this list keeps no mode alive; it only lets removeListeners reach each
        // mode's event.
        listenedModes.push_back(mode);
        modesByName.insert(std::make_pair(mode->getName(), mode));
        return mode;
    }

    template <class T> StatePtr addState() { return addState(std::make_shared<T>()); }

    // Exits the old mode before entering the new one: going from "cr" to "flow" runs cr's
    // stateExit, then flow's stateEnter. The very first switch has no old mode to exit.
    void changeState(const std::string& name) {
        auto found = modesByName.find(name);
        if (found == modesByName.end()) {
            // An unknown name changes nothing: the current mode stays and keeps receiving events.
            ofLog(OF_LOG_ERROR,
                  "No state with name: %s.  Make sure you have added it to the state machine and you have "
                  "set the state's name correctly.  Set the name by implementing \"const string getName()\" "
                  "in your state class",
                  name.c_str());
            return;
        }
        // Asking for the mode that is already current is a no-op, so stateExit and stateEnter are
        // not rerun.
        if (found->second == currentMode) {
            return;
        }
        if (currentMode) {
            currentMode->stateExit();
        }
        currentMode = found->second;
        currentMode->stateEnter();
    }

    SharedData& getSharedData() { return sharedData; }
    const SharedData& getSharedData() const { return sharedData; }
    StatePtr getCurrentState() const { return currentMode; }

    // Reached from a mode's modeChangeEvent, so the old mode's stateExit runs while that mode's
    // own handler is still on the stack.
    void onChangeState(std::string& name) { changeState(name); }

    // With no mode set, update, draw and the two key handlers log a warning on every call; the
    // mouse and touch handlers below stay silent.
    void onUpdate(ofEventArgs&) {
        if (currentMode) {
            currentMode->update();
        } else {
            ofLog(OF_LOG_WARNING, "State machine update called with no state set");
        }
    }

    void onDraw(ofEventArgs&) {
        if (currentMode) {
            currentMode->draw();
        } else {
            ofLog(OF_LOG_WARNING, "State machine draw called with no state set");
        }
    }

    void onKeyPressed(ofKeyEventArgs& args) {
        if (currentMode) {
            currentMode->keyPressed(args.key);
        } else {
            ofLog(OF_LOG_WARNING, "State machine keyPressed called with no state set");
        }
    }

    void onKeyReleased(ofKeyEventArgs& args) {
        if (currentMode) {
            currentMode->keyReleased(args.key);
        } else {
            ofLog(OF_LOG_WARNING, "State machine keyReleased called with no state set");
        }
    }

    // The platform carries mouse positions as floats; modes get whole pixels, truncated toward zero.
    void onMouseMoved(ofMouseEventArgs& args) {
        if (currentMode) {
            currentMode->mouseMoved(static_cast<int>(args.x), static_cast<int>(args.y));
        }
    }

    void onMouseDragged(ofMouseEventArgs& args) {
        if (currentMode) {
            currentMode->mouseDragged(static_cast<int>(args.x), static_cast<int>(args.y), args.button);
        }
    }

    void onMousePressed(ofMouseEventArgs& args) {
        if (currentMode) {
            currentMode->mousePressed(static_cast<int>(args.x), static_cast<int>(args.y), args.button);
        }
    }

    void onMouseReleased(ofMouseEventArgs& args) {
        if (currentMode) {
            currentMode->mouseReleased(static_cast<int>(args.x), static_cast<int>(args.y), args.button);
        }
    }

    // Touch arguments are passed through as they came, unlike the mouse positions.
    void onTouchDown(ofTouchEventArgs& args) {
        if (currentMode) {
            currentMode->touchDown(args);
        }
    }

    void onTouchMoved(ofTouchEventArgs& args) {
        if (currentMode) {
            currentMode->touchMoved(args);
        }
    }

    void onTouchUp(ofTouchEventArgs& args) {
        if (currentMode) {
            currentMode->touchUp(args);
        }
    }

    void onTouchDoubleTap(ofTouchEventArgs& args) {
        if (currentMode) {
            currentMode->touchDoubleTap(args);
        }
    }

    void onTouchCancelled(ofTouchEventArgs& args) {
        if (currentMode) {
            currentMode->touchCancelled(args);
        }
    }

  private:
    // Drops every listener this class can add, key and mouse ones included, and the change
    // listener of each mode still alive.
    void removeListeners() {
        ofCoreEvents& events = ofEvents();
        ofRemoveListener(events.update, this, &StateMachine::onUpdate, listenerPriority);
        ofRemoveListener(events.draw, this, &StateMachine::onDraw, listenerPriority);
        ofRemoveListener(events.touchUp, this, &StateMachine::onTouchUp, listenerPriority);
        ofRemoveListener(events.touchDown, this, &StateMachine::onTouchDown, listenerPriority);
        ofRemoveListener(events.touchMoved, this, &StateMachine::onTouchMoved, listenerPriority);
        ofRemoveListener(events.touchCancelled, this, &StateMachine::onTouchCancelled, listenerPriority);
        ofRemoveListener(events.touchDoubleTap, this, &StateMachine::onTouchDoubleTap, listenerPriority);
        ofRemoveListener(events.keyPressed, this, &StateMachine::onKeyPressed, listenerPriority);
        ofRemoveListener(events.keyReleased, this, &StateMachine::onKeyReleased, listenerPriority);
        ofRemoveListener(events.mouseReleased, this, &StateMachine::onMouseReleased, listenerPriority);
        ofRemoveListener(events.mousePressed, this, &StateMachine::onMousePressed, listenerPriority);
        ofRemoveListener(events.mouseMoved, this, &StateMachine::onMouseMoved, listenerPriority);
        ofRemoveListener(events.mouseDragged, this, &StateMachine::onMouseDragged, listenerPriority);
        for (auto& weakMode : listenedModes) {
            // A mode already destroyed fails the lock and is skipped; its event went with it.
            if (StatePtr mode = weakMode.lock()) {
                ofRemoveListener(mode->modeChangeEvent, this, &StateMachine::onChangeState, listenerPriority);
            }
        }
    }

    // Null until the first successful changeState; it shares ownership of its mode with
    // modesByName.
    StatePtr currentMode;
    std::map<std::string, StatePtr> modesByName;
    // Each mode's sharedState points here, so that pointer is valid only while this machine lives.
    SharedData sharedData;
    // Every mode handed to addState, stored or not, so its event can let go of this machine.
    std::vector<std::weak_ptr<State<SharedData>>> listenedModes;
};
