#include "ofFramePacer.h"

namespace {

// Frames this close to their moment count as on time: waking for less is not worth a sleep, and
// a swap that waited for the display lands within it.
constexpr auto slack = std::chrono::milliseconds(1);

} // namespace

void ofFramePacer::setRefreshRate(int hertz) {
    const int rate = hertz > 0 ? hertz : 60;
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

ofFramePacer::Clock::duration ofFramePacer::holdAfter(Clock::time_point frameEnd) {
    if (!started_ || frameEnd + slack >= nextFrame_) {
        started_ = true;
        nextFrame_ = frameEnd + period_;
        return Clock::duration::zero();
    }
    const Clock::duration hold = nextFrame_ - frameEnd;
    nextFrame_ += period_;
    return hold;
}
