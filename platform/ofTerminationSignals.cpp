/*
 * Records termination signals from a handler that does only atomic work, and lets the main loop
 * log them later. The first eight signals each take their own slot; later ones are only counted.
 * install saves the previous actions so restore can put them back, unless keepToTheEnd has been
 * called.
 */
#include "ofTerminationSignals.h"

#include "ofLog.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iterator>

namespace {

constexpr int signalSlots = 8;
std::atomic<int> signalsCaught{0};
// A slot holding zero has not been written yet, since every signal number is nonzero.
std::atomic<int> caughtSignals[signalSlots];
int signalsLogged = 0;

const int terminationSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGABRT};
struct sigaction previousActions[std::size(terminationSignals)];
bool installed = false;
bool kept = false;

void recordSignal(int number) {
    // fetch_add hands out a distinct slot even to nested handlers. For example, a ninth signal
    // gets slot 8: it is counted but not stored.
    int slot = signalsCaught.fetch_add(1);
    if (slot < signalSlots)
        caughtSignals[slot].store(number);
}

} // namespace

void ofTerminationSignals::install() {
    if (installed)
        return;
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(terminationSignals); ++i)
        sigaction(terminationSignals[i], &action, &previousActions[i]);
    installed = true;
}

void ofTerminationSignals::restore() {
    if (installed && !kept) {
        for (std::size_t i = 0; i < std::size(terminationSignals); ++i)
            sigaction(terminationSignals[i], &previousActions[i], nullptr);
        installed = false;
    }
    signalsCaught.store(0);
    signalsLogged = 0;
    for (std::atomic<int>& slot : caughtSignals)
        slot.store(0);
}

void ofTerminationSignals::keepToTheEnd() {
    install();
    kept = true;
}

bool ofTerminationSignals::logCaught() {
    // Capped at signalSlots, so only stored slots are read.
    int caught = std::min(signalsCaught.load(), signalSlots);
    for (; signalsLogged < caught; ++signalsLogged) {
        int number = caughtSignals[signalsLogged].load();
        if (number == 0)
            break; // its handler is still storing it; logged at the next look
        ofLogVerbose("ofAppRunner") << "sighandler caught: " << number;
    }
    return signalsCaught.load() > 0;
}
