#pragma once

#include <cstdint>
#include <random>

// Repeatable random numbers: the engine's sequence is fixed by the standard, and the mapping to a
// range is done here rather than by a library distribution, whose results may differ between
// standard libraries.
class Dice {
  public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}

    double uniform(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
    int below(int count) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(count)); }

  private:
    std::mt19937 engine_;
};
