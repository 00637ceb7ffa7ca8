#include "BenchSupport.h"
#include "ofAppRunner.h"
#include "ofBitmapFont.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofMesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each iteration ends with glFinish so the renderer's own work is counted, not just the queuing of
// commands.
void beginFrame() {
    openBenchWindow();
    ofSetupGraphicsDefaults();
    ofSetupScreen();
    ofBackground(0);
}

// The flow mode's particles: 150 trails of 20 coloured vertices, 20 pixels wide, each with a disc.
void particleTrails(benchmark::State& state) {
    beginFrame();
    std::vector<ofMesh> trails(150);
    for (std::size_t p = 0; p < trails.size(); ++p) {
        trails[p].setMode(OF_PRIMITIVE_LINE_STRIP);
        for (int i = 0; i < 20; ++i) {
            trails[p].addColor(ofFloatColor(1, 0.5f, 0.2f, 1.0f / (1 + 0.3f * i)));
            trails[p].addVertex(ofVec3f(float(100 + p * 7), float(100 + i * 5), 0));
        }
    }
    for (auto _ : state) {
        for (const ofMesh& trail : trails) {
            ofPushStyle();
            ofSetLineWidth(20);
            trail.draw();
            ofSetColor(ofColor(trail.getColor(0)));
            const ofVec3f head = trail.getVertex(0);
            ofCircle(head.x, head.y, 10);
            ofPopStyle();
        }
        ofFlushDrawing();
        glFinish();
    }
}
BENCHMARK(particleTrails)->Unit(benchmark::kMillisecond);

// The camera picture's upload, once per update: 3 channels (widened to RGBA on the way), and 4.
void uploadCameraPicture(benchmark::State& state) {
    beginFrame();
    const int channels = int(state.range(0));
    std::vector<unsigned char> frame(320 * 240 * std::size_t(channels), 90);
    ofImage picture;
    picture.setFromExternalPixels(frame.data(), 320, 240,
                                  channels == 4 ? OF_IMAGE_COLOR_ALPHA : OF_IMAGE_COLOR);
    for (auto _ : state) {
        picture.update();
        glFinish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(uploadCameraPicture)->Arg(3)->Arg(4)->ArgName("channels")->Unit(benchmark::kMicrosecond);

// What the same picture costs handed to GL as 3-byte RGB, which the driver repacks pixel by pixel.
void uploadAsGlRgb(benchmark::State& state) {
    beginFrame();
    std::vector<unsigned char> frame(320 * 240 * 3, 90);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 320, 240, 0, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    for (auto _ : state) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
        glFinish();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(uploadAsGlRgb)->Unit(benchmark::kMicrosecond);

// The display picture stretched over the whole window, as the camera modes draw it.
void drawFullScreenPicture(benchmark::State& state) {
    beginFrame();
    ofImage picture;
    picture.allocate(320, 240, OF_IMAGE_COLOR);
    ofSetColor(255);
    for (auto _ : state) {
        picture.draw(0, 0, 1280, 720);
        ofFlushDrawing();
        glFinish();
    }
}
BENCHMARK(drawFullScreenPicture)->Unit(benchmark::kMicrosecond);

// The space mode's 400 half-transparent tiles.
void tileGrid(benchmark::State& state) {
    beginFrame();
    for (auto _ : state) {
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 20; ++column) {
                ofPushStyle();
                ofSetRectMode(OF_RECTMODE_CENTER);
                ofSetColor(ofColor(232, 135, 57), 127);
                ofRect(32.0f + column * 64, 18.0f + row * 36, 60, 36);
                ofPopStyle();
            }
        ofFlushDrawing();
        glFinish();
    }
}
BENCHMARK(tileGrid)->Unit(benchmark::kMicrosecond);

// The debug overlay's four-line status text.
void bitmapStatusText(benchmark::State& state) {
    beginFrame();
    const std::string text = "bg subtraction and blob detection\npress ' ' to capture bg\n"
                             "threshold 20 (press: +/-)\nnum blobs found 0, fps: 59.9401";
    ofSetColor(0);
    for (auto _ : state) {
        ofDrawBitmapString(text, 20, 600);
        glFinish();
    }
}
BENCHMARK(bitmapStatusText)->Unit(benchmark::kMicrosecond);

} // namespace
