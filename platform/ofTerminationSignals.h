#pragma once

// Interrupt, quit, hang-up, terminate and abort end the program through the main loop: the handler
// only records the signal, and the loop logs it and ends, since little is safe inside a handler.
namespace ofTerminationSignals {
void install(); // forgets signals recorded before
void restore(); // puts back the handlers that were there before install
// Logs each signal caught since the last call ("sighandler caught: N", verbose, module
// "ofAppRunner"); returns whether any termination signal has arrived since install.
bool logCaught();
} // namespace ofTerminationSignals
