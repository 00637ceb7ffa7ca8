#pragma once

// Interrupt, quit, hang-up, terminate and abort end the program through the main loop: the handler
// only records the signal, and the loop logs it and ends, since little is safe inside a handler.
namespace ofTerminationSignals {
// Catches the signals from now on; when the handlers are already in place, signals recorded
// since then are kept, so one that came during start-up still ends the first pass.
void install();
// Puts back the handlers that were there before install and forgets the recorded signals, for a
// process that goes on after its loop (as a test's does). Once keepToTheEnd was called it only
// forgets.
void restore();
// For the program's own run: the handlers stay until the process ends, so a signal during the
// tear-down is recorded rather than killing the program half-way.
void keepToTheEnd();
// Logs each signal caught since the last call ("sighandler caught: N", verbose, module
// "ofAppRunner"); returns whether any termination signal has arrived since install.
bool logCaught();
} // namespace ofTerminationSignals
