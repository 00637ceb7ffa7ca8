#include "ofAppRunner.h"
#include "testApp.h"

int main() {
    ofSetupOpenGL(1280, 720, OF_FULLSCREEN);
    // Value-initialised: every scalar that start-up does not set begins at zero.
    ofRunApp(new testApp());
    return 0;
}
