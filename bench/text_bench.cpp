#include "BenchSupport.h"
#include "ofAppRunner.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofTrueTypeFont.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace {

const ofTrueTypeFont& fontOfSize(int size) {
    openBenchWindow();
    static ofTrueTypeFont text32;
    static ofTrueTypeFont name128;
    ofTrueTypeFont& font = size == 32 ? text32 : name128;
    if (!font.isLoaded())
        font.loadFont("Futura.ttc", size);
    return font;
}

void BM_LoadFont(benchmark::State& state) {
    openBenchWindow();
    for (auto _ : state) {
        ofTrueTypeFont font;
        benchmark::DoNotOptimize(font.loadFont("Futura.ttc", static_cast<int>(state.range(0))));
    }
}
BENCHMARK(BM_LoadFont)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_StringBoundingBox(benchmark::State& state) {
    const ofTrueTypeFont& font = fontOfSize(32);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.getStringBoundingBox("Call & Response", 0, 0));
}
BENCHMARK(BM_StringBoundingBox);

// A menu label and a player's name, as a frame draws them; the GL queue is drained now and then so
// the measurement includes the driver's share without waiting on every string.
void BM_DrawString(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const ofTrueTypeFont& font = fontOfSize(size);
    const char* text = size == 32 ? "Call & Response" : "Quillmere";
    ofSetColor(255);
    int drawn = 0;
    for (auto _ : state) {
        font.drawString(text, 100, 300);
        if (++drawn % 64 == 0)
            glFinish();
    }
    glFinish();
}
BENCHMARK(BM_DrawString)->Arg(32)->Arg(128);

// A name as the sound wheel draws it, measured and then centred: a screenful of 32-point text for
// comparison, and a 25 MiB name of which the window shows a line.
void BM_CentredName(benchmark::State& state) {
    const ofTrueTypeFont& font = fontOfSize(32);
    std::string screenful;
    for (int line = 0; line < 18; ++line)
        screenful += std::string(70, 'W') + "\n";
    const std::string endless(std::size_t(25) << 20, 'W');
    const std::string& text = state.range(0) == 0 ? screenful : endless;
    ofSetColor(255);
    int drawn = 0;
    for (auto _ : state) {
        const float width = font.getStringBoundingBox(text, 0, 0).width;
        font.drawString(text, 640 - width * 0.5f, 360);
        if (++drawn % 16 == 0)
            glFinish();
    }
    glFinish();
    state.SetLabel(state.range(0) == 0 ? "a screenful" : "a 25 MiB name");
}
BENCHMARK(BM_CentredName)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
