#include "ofAppRunner.h"

#include "ofTerminationSignals.h"

int ofRunApp(ofBaseApp* app) {
    ofTerminationSignals::keepToTheEnd();
    ofMainLoop::start(app);
    while (ofMainLoop::runPass()) {
    }
    return ofMainLoop::finish();
}
