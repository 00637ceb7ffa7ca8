#pragma once
// The application's runner, with the window and the main loop it runs in.
#include "ofMainLoop.h"
#include "ofWindow.h"
#include "ofWindowSize.h"

class ofBaseApp;

// Takes the application over, fires setup, then runs the main loop until Escape, a termination
// signal, ofExit or the window closing; fires exit, deletes the application, closes the window and
// ends the process with the status. What escapes the application uncaught ends the process with one
// fatal line and status 1. It does not return.
int ofRunApp(ofBaseApp* app);
