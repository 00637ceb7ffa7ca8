#include "ofEvents.h"

ofCoreEvents& ofEvents() {
    // Never destroyed, so listeners may still be removed from destructors that run at exit.
    static ofCoreEvents* events = new ofCoreEvents;
    return *events;
}
