#pragma once

#include <chrono>
#include <sys/types.h>

// How busy the busiest thread of a process is over `span`: its CPU time as a share of one core (1.0
// is a thread that never rests). A thread spinning in a loop shows near 1, an idle one near 0.
double busiestThreadLoad(pid_t process, std::chrono::milliseconds span);
