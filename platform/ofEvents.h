#pragma once
#include "ofVectorMath.h"

#include <Poco/PriorityDelegate.h>
#include <Poco/PriorityEvent.h>
#include <exception>
#include <string>
#include <vector>

enum { OF_EVENT_ORDER_BEFORE_APP = 0, OF_EVENT_ORDER_APP = 100, OF_EVENT_ORDER_AFTER_APP = 200 };

// Thrown by a listener that has dealt with an event: the listeners after it are skipped and the
// notification returns normally.
class ofEventAttendedException : public std::exception {
  public:
    const char* what() const noexcept override { return "event attended"; }
};

// A priority event: listeners run synchronously in ascending priority, equal priorities in the order
// they were added. A delivery works on a snapshot of the listeners taken under the event's lock and
// calls them with the lock released, so a listener may fire events or add and remove listeners; one
// added during a delivery is first called at the next one, one removed is not called again.
template <class T> class ofEvent : public Poco::PriorityEvent<T> {
    using Delegate = Poco::AbstractPriorityDelegate<T>;
    using Strategy = Poco::PriorityStrategy<T, Delegate>;

  public:
    // Replaces an equal registration (same object, method and priority) rather than adding a second.
    void addOnce(const Delegate& delegate) {
        Poco::FastMutex::ScopedLock lock(this->_mutex);
        this->_strategy.remove(delegate);
        this->_strategy.add(delegate);
    }

    void notify(const void* sender, T& args) {
        Poco::ScopedLockWithUnlock<Poco::FastMutex> lock(this->_mutex);
        if (!this->_enabled)
            return;
        if (snapshotInUse_) {
            // A nested or concurrent delivery takes a snapshot of its own.
            Strategy snapshot(this->_strategy);
            lock.unlock();
            deliver(snapshot, sender, args);
            return;
        }
        snapshotInUse_ = true;
        snapshot_ = this->_strategy; // reuses the snapshot's storage: no allocation once warmed up
        lock.unlock();
        SnapshotRelease release{*this};
        deliver(snapshot_, sender, args);
    }

  private:
    struct SnapshotRelease {
        ofEvent& event;
        ~SnapshotRelease() {
            Poco::FastMutex::ScopedLock lock(event._mutex);
            event.snapshot_ = Strategy();
            event.snapshotInUse_ = false;
        }
    };

    static void deliver(Strategy& listeners, const void* sender, T& args) {
        try {
            listeners.notify(sender, args);
        } catch (const ofEventAttendedException&) {
        }
    }

    Strategy snapshot_;
    bool snapshotInUse_ = false;
};

// The listener may be any object whose class has the method, a class derived from the method's own.
template <class T, class Object, class Listener>
void ofAddListener(ofEvent<T>& event, Object* listener, void (Listener::*method)(T&),
                   int priority = OF_EVENT_ORDER_AFTER_APP) {
    event.addOnce(Poco::priorityDelegate(static_cast<Listener*>(listener), method, priority));
}

template <class T, class Object, class Listener>
void ofRemoveListener(ofEvent<T>& event, Object* listener, void (Listener::*method)(T&),
                      int priority = OF_EVENT_ORDER_AFTER_APP) {
    event -= Poco::priorityDelegate(static_cast<Listener*>(listener), method, priority);
}

template <class T> void ofNotifyEvent(ofEvent<T>& event, T& args) {
    event.notify(nullptr, args);
}

template <class T, class Sender> void ofNotifyEvent(ofEvent<T>& event, T& args, Sender* sender) {
    event.notify(sender, args);
}

struct ofEventArgs {};

// Key codes: printable keys are their character; these are the others.
enum {
    OF_KEY_BACKSPACE = 8,
    OF_KEY_TAB = 9,
    OF_KEY_RETURN = 13,
    OF_KEY_ESC = 27,
    OF_KEY_DEL = 127,
    OF_KEY_F1 = 257,
    OF_KEY_F2,
    OF_KEY_F3,
    OF_KEY_F4,
    OF_KEY_F5,
    OF_KEY_F6,
    OF_KEY_F7,
    OF_KEY_F8,
    OF_KEY_F9,
    OF_KEY_F10,
    OF_KEY_F11,
    OF_KEY_F12,
    OF_KEY_LEFT = 356,
    OF_KEY_UP,
    OF_KEY_RIGHT,
    OF_KEY_DOWN,
    OF_KEY_PAGE_UP,
    OF_KEY_PAGE_DOWN,
    OF_KEY_HOME,
    OF_KEY_END,
    OF_KEY_INSERT,
    OF_KEY_CONTROL = 0x200,
    OF_KEY_ALT = 0x400,
    OF_KEY_SHIFT = 0x800,
    OF_KEY_SUPER = 0x1000
};

struct ofKeyEventArgs : ofEventArgs {
    enum Type { Pressed, Released } type = Pressed;
    int key = 0;
};

// Buttons: 0 left, 1 middle, 2 right.
struct ofMouseEventArgs : ofEventArgs {
    enum Type { Pressed, Moved, Released, Dragged } type = Moved;
    float x = 0;
    float y = 0;
    int button = 0;
};

struct ofTouchEventArgs : ofEventArgs {
    enum Type { down, up, move, doubleTap, cancel } type = down;
    int id = 0;
    int time = 0;
    int numTouches = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float angle = 0;
    float pressure = 0;
    float xspeed = 0;
    float yspeed = 0;
    float xaccel = 0;
    float yaccel = 0;
};

struct ofResizeEventArgs : ofEventArgs {
    int width = 0;
    int height = 0;
};

struct ofEntryEventArgs : ofEventArgs {
    int state = 0; // 1 entered, 0 left
};

struct ofMessage {
    std::string message;
};

struct ofDragInfo {
    std::vector<std::string> files;
    ofPoint position;
};

class ofCoreEvents {
  public:
    ofEvent<ofEventArgs> setup;
    ofEvent<ofEventArgs> update;
    ofEvent<ofEventArgs> draw;
    ofEvent<ofEventArgs> exit;

    ofEvent<ofResizeEventArgs> windowResized;
    ofEvent<ofEntryEventArgs> windowEntered;

    ofEvent<ofKeyEventArgs> keyPressed;
    ofEvent<ofKeyEventArgs> keyReleased;

    ofEvent<ofMouseEventArgs> mouseMoved;
    ofEvent<ofMouseEventArgs> mouseDragged;
    ofEvent<ofMouseEventArgs> mousePressed;
    ofEvent<ofMouseEventArgs> mouseReleased;

    ofEvent<ofTouchEventArgs> touchDown;
    ofEvent<ofTouchEventArgs> touchUp;
    ofEvent<ofTouchEventArgs> touchMoved;
    ofEvent<ofTouchEventArgs> touchDoubleTap;
    ofEvent<ofTouchEventArgs> touchCancelled;

    ofEvent<ofMessage> messageEvent;
    ofEvent<ofDragInfo> fileDragEvent;
};

ofCoreEvents& ofEvents();
