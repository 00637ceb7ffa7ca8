#pragma once

// Counts the test program's allocations, so a test can show that a path makes none. A program that
// calls it gets every plain form of the global operator new and delete replaced by counting ones.
class AllocationCounter {
  public:
    // Counts from zero, on every thread, until stop().
    static void start();
    // Stops counting; returns the allocations made since start().
    static long stop();
};
