#pragma once
// The application's runner, with the window and the main loop it runs in.
#include "ofMainLoop.h"
#include "ofWindow.h"
#include "ofWindowSize.h"

class ofBaseApp;

// Takes the application over, fires setup, then runs the main loop until Escape, a termination
// signal, ofExit or the window closing; fires exit and deletes the application. Returns the status.
int ofRunApp(ofBaseApp* app);
