/*
 * Turns '1' to '4' into a mode name for changeState. Any other key returns false before the mode
 * or the name switch is touched, so callers can try every key here first.
 */
#include "ModeKeys.h"

bool switchModeByDigit(State<SharedData>& mode, int key) {
    const char* target = nullptr;
    switch (key) {
    case '1':
        target = "soundWheel";
        break;
    case '2':
        target = "mirror";
        break;
    case '3':
        target = "space";
        break;
    case '4':
        target = "flow";
        break;
    default:
        return false;
    }
    mode.changeState(target);
    mode.sharedState->showNames = false;
    return true;
}
