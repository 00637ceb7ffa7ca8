#pragma once
#include <cstddef>

// Counts the test program's allocations, so a test can show that a path makes none, and makes large
// ones fail, so a test can show what a path does when memory runs out. A program that calls it gets
// every plain form of the global operator new and delete replaced by counting ones. OpenCV's
// matrices take their memory from malloc, which neither counts nor fails.
class AllocationCounter {
  public:
    // Counts from zero, on every thread, until stop().
    static void start();
    // Stops counting; returns the allocations made since start().
    static long stop();

    // From now on, on every thread, each operator-new allocation of more than `bytes` fails as if
    // memory had run out (std::bad_alloc; null from the nothrow forms), once the first `spared` of
    // them have been let through. 0 bytes lets every allocation through again.
    static void failAllocationsAbove(std::size_t bytes, int spared = 0);
};
