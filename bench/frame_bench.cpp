// The board's frame: the camera modes' update and draw side by side with their floors, measured in
// the same iterations so a busy machine slows both alike.
//   update floor: the bare OpenCV calls the camera step needs (the take's frame copy, mirror,
//                 scale, grey, Farneback), on the same frames; main-thread CPU time.
//   draw floor:   the same picture and geometry, built once, sent as one call each; wall time to
//                 glFinish (the software renderer's threads included) and main-thread CPU time,
//                 which is what the board's CPU pays while its GPU fills the pixels.
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "FlowState.h"
#include "SpaceState.h"

#include "ofDrawBatch.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofTexture.h"
#include "ofWideLine.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return seconds(CLOCK_MONOTONIC);
}

double cpuSeconds() {
    return seconds(CLOCK_THREAD_CPUTIME_ID);
}

// The camera step with nothing but the OpenCV calls it needs.
class BareCameraStep {
  public:
    void run(const cv::Mat& delivered) {
        delivered.copyTo(frame);
        cv::flip(frame, mirrored, 1);
        cv::resize(mirrored, small, cv::Size(48, 36), 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
        if (!previous.empty()) {
            cv::calcOpticalFlowFarneback(previous, grey, flow, 0.5, 4, 8, 2, 7, 1.5,
                                         flow.empty() ? 0 : cv::OPTFLOW_USE_INITIAL_FLOW);
        }
        cv::swap(previous, grey);
    }

  private:
    cv::Mat frame, mirrored, small, grey, previous, flow;
};

// Times of the two sides, summed over the iterations, reported per iteration with their ratio.
class SideBySide {
  public:
    void report(benchmark::State& state, const std::string& what, const char* unit, double scale) const {
        const double n = double(state.iterations());
        state.counters[what + "_" + unit] = mode / n * scale;
        state.counters[what + "Floor_" + unit] = floor / n * scale;
        state.counters[what + "Ratio"] = mode / floor;
    }
    double mode = 0, floor = 0;
};

// Each iteration a new frame (the camera keeping pace with the loop): first the floor's calls on
// it, then the mode's whole update on the same frame.
void updateVsFloor(benchmark::State& state, const std::string& name) {
    Quiet quiet;
    Program& program = Program::get();
    program.enter(name);
    PlayerFrames frames;
    BareCameraStep bare;
    for (int i = 0; i < 30; ++i) {
        bare.run(frames.next());
    }
    SideBySide cpu;
    for (auto _ : state) {
        const cv::Mat& frame = frames.next();
        program.deliver(frame);
        double start = cpuSeconds();
        bare.run(frame);
        cpu.floor += cpuSeconds() - start;
        start = cpuSeconds();
        program.mode().update();
        const double updating = cpuSeconds() - start;
        cpu.mode += updating;
        state.SetIterationTime(updating);
    }
    cpu.report(state, "cpu", "us", 1e6);
}

// The geometry of a frame built once, as plain arrays, and sent in one call.
class OneCallGeometry {
  public:
    void addQuad(const float (&corners)[8], const float* rgba0, const float* rgba1) {
        const GLushort base = GLushort(positions.size() / 2);
        positions.insert(positions.end(), corners, corners + 8);
        for (const float* rgba : {rgba0, rgba1, rgba1, rgba0}) {
            colors.insert(colors.end(), rgba, rgba + 4);
        }
        indices.insert(indices.end(), {base, GLushort(base + 1), GLushort(base + 2), base, GLushort(base + 2),
                                       GLushort(base + 3)});
    }
    void addDisc(float x, float y, float radius, int segments, const float* rgba) {
        const GLushort centre = GLushort(positions.size() / 2);
        positions.insert(positions.end(), {x, y});
        colors.insert(colors.end(), rgba, rgba + 4);
        for (int i = 0; i < segments; ++i) {
            const double angle = 2 * 3.14159265358979323846 * i / segments;
            positions.insert(positions.end(),
                             {x + radius * float(std::cos(angle)), y + radius * float(std::sin(angle))});
            colors.insert(colors.end(), rgba, rgba + 4);
            indices.insert(indices.end(),
                           {centre, GLushort(centre + 1 + i), GLushort(centre + 1 + (i + 1) % segments)});
        }
    }
    void draw() const {
        glDisable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions.data());
        glColorPointer(4, GL_FLOAT, 0, colors.data());
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

  private:
    std::vector<float> positions, colors;
    std::vector<GLushort> indices;
};

// The flow mode's particles as they stand: each visible trail's segments as GL widens them, and the
// head disc in 16 segments.
OneCallGeometry flowGeometry(const FlowState& flow) {
    OneCallGeometry geometry;
    for (const Particle& particle : flow.particles) {
        const auto& vertices = particle.mesh.getVertices();
        const auto& colours = particle.mesh.getColors();
        if (vertices.empty() || particle.alpha == 0) {
            continue;
        }
        for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
            ofGraphicsDetail::WideLineSegment segment;
            if (!ofGraphicsDetail::wideLineSegment(&vertices[i].x, &vertices[i + 1].x, 0, 0, 20, segment)) {
                continue;
            }
            const float ox = segment.halfOffset[0], oy = segment.halfOffset[1];
            const float corners[8] = {segment.start[0] - ox, segment.start[1] - oy, segment.end[0] - ox,
                                      segment.end[1] - oy,   segment.end[0] + ox,   segment.end[1] + oy,
                                      segment.start[0] + ox, segment.start[1] + oy};
            geometry.addQuad(corners, &colours[i].r, &colours[i + 1].r);
        }
        geometry.addDisc(vertices[0].x, vertices[0].y, 10, 16, &colours[0].r);
    }
    return geometry;
}

// The space mode's tiles as they stand, half-transparent rectangles round their centres.
OneCallGeometry spaceGeometry(const SpaceState& space) {
    OneCallGeometry geometry;
    for (const Tile& tile : space.tiles) {
        const float rgba[4] = {tile.col.r / 255.0f, tile.col.g / 255.0f, tile.col.b / 255.0f, 127 / 255.0f};
        const float halfW = std::fabs(float(tile.w)) / 2, halfH = float(tile.h) / 2;
        const float x = float(tile.x), y = float(tile.y);
        const float corners[8] = {x - halfW, y - halfH, x + halfW, y - halfH,
                                  x + halfW, y + halfH, x - halfW, y + halfH};
        geometry.addQuad(corners, rgba, rgba);
    }
    return geometry;
}

// The mode's draw as the application makes it, sent to GL and finished; beside it the same
// picture and geometry in one call each. drawCalls counts the mode's calls per frame.
void drawVsFloor(benchmark::State& state, const std::string& name) {
    Quiet quiet;
    Program& program = Program::get();
    program.enter(name);
    ofSetupScreen();
    State<SharedData>& mode = program.mode();
    const OneCallGeometry geometry = name == "flow" ? flowGeometry(dynamic_cast<FlowState&>(mode))
                                                    : spaceGeometry(dynamic_cast<SpaceState&>(mode));
    ofTexture& picture = program.shared().image.getTextureReference();

    SideBySide wall, cpu;
    const uint64_t callsBefore = ofGetDrawCallCount();
    for (auto _ : state) {
        double startWall = wallSeconds(), startCpu = cpuSeconds();
        program.application().draw();
        mode.draw();
        ofFlushDrawing();
        glFinish();
        const double drawing = wallSeconds() - startWall;
        cpu.mode += cpuSeconds() - startCpu;
        wall.mode += drawing;
        state.SetIterationTime(drawing);

        startWall = wallSeconds();
        startCpu = cpuSeconds();
        ofSetColor(255);
        picture.draw(0, 0, float(ofGetWidth()), float(ofGetHeight()));
        ofFlushDrawing();
        geometry.draw();
        glFinish();
        cpu.floor += cpuSeconds() - startCpu;
        wall.floor += wallSeconds() - startWall;
    }
    // The floor's picture took one call per iteration.
    const uint64_t calls = ofGetDrawCallCount() - callsBefore - state.iterations();
    state.counters["drawCalls"] = benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations);
    wall.report(state, "wall", "ms", 1e3);
    cpu.report(state, "cpu", "ms", 1e3);
}

bool registerAll() {
    for (const char* name : {"flow", "space"}) {
        benchmark::RegisterBenchmark((std::string("updateVsFloor/") + name).c_str(), updateVsFloor, name)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("drawVsFloor/") + name).c_str(), drawVsFloor, name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}

const bool registered = registerAll();

} // namespace
