#include "ofAppRunner.h"

#include "ofLog.h"
#include "ofProcessEnd.h"
#include "ofTerminationSignals.h"

#include <exception>
#include <new>

int ofRunApp(ofBaseApp* app) {
    ofTerminationSignals::keepToTheEnd();
    int status = 1;
    // What nobody on the way caught (memory that ran out where no step expected it, an image library
    // that failed) would abort the program; it says so in one line and ends instead.
    try {
        ofMainLoop::start(app);
        while (ofMainLoop::runPass()) {
        }
        status = ofMainLoop::finish();
    } catch (const std::bad_alloc&) {
        ofLogFatalError("ofAppRunner") << "no memory left to go on";
        ofProcessEnd::now(1);
    } catch (const std::exception& error) {
        ofLogFatalError("ofAppRunner") << "cannot go on: " << error.what();
        ofProcessEnd::now(1);
    }
    ofWindowDetail::close();
    ofProcessEnd::now(status);
}
