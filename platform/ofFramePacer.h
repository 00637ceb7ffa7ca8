#pragma once
#include <chrono>

// Keeps the loop at the display's rate where the swap does not wait for the display (vertical sync
// asked for but not honoured, as on many drivers and X servers): without it the loop spins a core at
// full speed. Each frame is given until one period after the one before; a frame that ends earlier
// is held back to that moment, a frame that took the period or longer (the swap waited, or the
// frame was heavy) is not held at all and starts the count afresh, so late frames never cause a burst.
class ofFramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    // hertz <= 0: the rate is unknown, 60 is taken.
    void setRefreshRate(int hertz);
    Clock::duration period() const { return period_; }

    // How long to wait after a frame that ended at frameEnd. Forgets the last frame when restarted.
    Clock::duration holdAfter(Clock::time_point frameEnd);
    void restart() { started_ = false; }

  private:
    Clock::duration period_ = std::chrono::microseconds(16667);
    Clock::time_point nextFrame_{};
    bool started_ = false;
};
