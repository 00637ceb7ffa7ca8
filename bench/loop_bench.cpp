/*
 * Times the event and loop machinery: an event notified to 1, 2 or 8 listeners, a listener added
 * over and over to an event that already holds another, and one pass of the main loop with an idle
 * application on the offscreen window.
 */
#include "BenchSupport.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofEvents.h"

#include <benchmark/benchmark.h>

namespace {

struct Counter {
    int calls = 0;
    void onEvent(ofEventArgs&) { ++calls; }
    void onOtherEvent(ofEventArgs&) { ++calls; }
};

void BM_NotifyEvent(benchmark::State& state) {
    ofEvent<ofEventArgs> event;
    std::vector<Counter> listeners(static_cast<std::size_t>(state.range(0)));
    // Each listener is added once to the same event, so one notify reaches state.range(0)
    // handlers.
    for (Counter& listener : listeners)
        ofAddListener(event, &listener, &Counter::onEvent);
    ofEventArgs args;
    for (auto _ : state)
        ofNotifyEvent(event, args);
    // One item per notify, however many listeners it reached.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotifyEvent)->Arg(1)->Arg(2)->Arg(8);

void BM_AddListenerReplacingAnEqualOne(benchmark::State& state) {
    ofEvent<ofEventArgs> event;
    Counter a, b;
    ofAddListener(event, &b, &Counter::onOtherEvent);
    for (auto _ : state)
        ofAddListener(event, &a, &Counter::onEvent);
}
BENCHMARK(BM_AddListenerReplacingAnEqualOne);

// One pass of the main loop with an application that does nothing, on the offscreen window.
void BM_EmptyLoopPass(benchmark::State& state) {
    openBenchWindow(320, 240);
    ofSetVerticalSync(false);
    // The loop is started once before the timed passes and finished after them.
    ofMainLoop::start(new ofBaseApp);
    for (auto _ : state)
        ofMainLoop::runPass();
    ofMainLoop::finish();
}
BENCHMARK(BM_EmptyLoopPass);

} // namespace
