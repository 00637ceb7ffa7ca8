#pragma once

#include <chrono>
#include <sys/types.h>

enum class Threads { All, BesidesMain };

// How busy the busiest thread of a process is over `span`: its CPU time as a share of one core (1.0
// is a thread that never rests). A thread spinning in a loop shows near 1, an idle one near 0. The
// main thread can be left out, for a program that draws on it.
double busiestThreadLoad(pid_t process, std::chrono::milliseconds span, Threads which = Threads::All);
