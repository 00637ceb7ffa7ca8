#include "StandInModes.h"

void StandInMode::stateEnter() {
    ++entries;
    sharedState->showNames = true;
}

AppWithStandIns::AppWithStandIns(std::initializer_list<const char*> names)
    : names(names.begin(), names.end()) {}

void AppWithStandIns::setup() {
    // A repeated name replaces the map entry, but addState still runs once per listed name.
    for (const std::string& name : names) {
        auto mode = std::make_shared<StandInMode>(name);
        standIns[name] = mode;
        modeMachine.addState(mode);
    }
    testApp::setup();
}
