#include "ofAppRunner.h"

int ofRunApp(ofBaseApp* app) {
    ofMainLoop::start(app);
    while (ofMainLoop::runPass()) {
    }
    return ofMainLoop::finish();
}
