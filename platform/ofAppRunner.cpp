#include "ofAppRunner.h"

#include "ofProcessEnd.h"
#include "ofTerminationSignals.h"

int ofRunApp(ofBaseApp* app) {
    ofTerminationSignals::keepToTheEnd();
    ofMainLoop::start(app);
    while (ofMainLoop::runPass()) {
    }
    int status = ofMainLoop::finish();
    ofWindowDetail::close();
    ofProcessEnd::now(status);
}
