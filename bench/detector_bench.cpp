#include "CRState.h"
#include "SharedData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The mode with the detector's start values and the mode as its stream's receiver, but no device
// opened, so only the benchmark's blocks arrive.
class Detector {
  public:
    Detector() {
        cr.sharedState = &shared;
        cr.loudThreshold = CRState::startThreshold;
        cr.minGapSamples = CRState::startMinGapSamples;
        cr.soundStream.setInput(cr);
    }

    SharedData shared;
    CRState cr;
};

std::vector<float> silentBlock() {
    return std::vector<float>(CRState::blockSize, 0.0f);
}

// A 440 Hz tone of amplitude 0.9: above the threshold all along, so it triggers every 13231 samples.
std::vector<float> loudBlock() {
    std::vector<float> block(CRState::blockSize);
    for (int i = 0; i < CRState::blockSize; ++i) {
        block[i] = 0.9f * float(std::sin(2.0 * M_PI * 440.0 * i / CRState::sampleRate));
    }
    return block;
}

// Room noise: the follower rises and decays sample by sample and never reaches the threshold.
std::vector<float> quietNoiseBlock() {
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> level(-0.3f, 0.3f);
    std::vector<float> block(CRState::blockSize);
    for (float& sample : block) {
        sample = level(generator);
    }
    return block;
}

void runBlocks(benchmark::State& state, std::vector<float> block) {
    Detector detector;
    for (auto _ : state) {
        detector.cr.audioIn(block.data(), CRState::blockSize, 1);
        benchmark::DoNotOptimize(detector.cr.peak);
    }
    state.SetItemsProcessed(state.iterations() * CRState::blockSize);
}

void BM_DetectorSilentBlock(benchmark::State& state) {
    runBlocks(state, silentBlock());
}
BENCHMARK(BM_DetectorSilentBlock);

void BM_DetectorQuietNoiseBlock(benchmark::State& state) {
    runBlocks(state, quietNoiseBlock());
}
BENCHMARK(BM_DetectorQuietNoiseBlock);

void BM_DetectorLoudToneBlock(benchmark::State& state) {
    runBlocks(state, loudBlock());
}
BENCHMARK(BM_DetectorLoudToneBlock);

// The whole receiver path the audio callback takes: the stream hands the block to the mode.
void BM_DetectorThroughStream(benchmark::State& state) {
    Detector detector;
    std::vector<float> block = quietNoiseBlock();
    for (auto _ : state) {
        detector.cr.soundStream.deliverInput(block.data(), CRState::blockSize, 1);
        benchmark::DoNotOptimize(detector.cr.peak);
    }
    state.SetItemsProcessed(state.iterations() * CRState::blockSize);
}
BENCHMARK(BM_DetectorThroughStream);

} // namespace
