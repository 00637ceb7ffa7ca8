#include "OffscreenApp.h"

#include "ofAppRunner.h"
#include "ofGL.h"

#include <cstdlib>

namespace {

bool windowOpen = false;

void readRows(int x, int y, int width, int height, std::vector<ofColor>& into) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, ofGetHeight() - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    into.resize(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const unsigned char* source = rgba.data() + static_cast<std::size_t>(height - 1 - row) * width * 4;
        for (int column = 0; column < width; ++column, source += 4)
            into[static_cast<std::size_t>(row) * width + column] =
                ofColor(source[0], source[1], source[2], source[3]);
    }
}

} // namespace

void OffscreenApp::open(int width, int height) {
    if (!windowOpen) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        ofSetupOpenGL(width, height, OF_WINDOW);
        windowOpen = true;
        return;
    }
    ofSetFullscreen(false);
    ofSetWindowShape(width, height);
}

ofColor OffscreenApp::readPixel(int x, int y) {
    std::vector<ofColor> pixel;
    readRows(x, y, 1, 1, pixel);
    return pixel.front();
}

std::vector<ofColor> OffscreenApp::readRegion(int x, int y, int width, int height) {
    std::vector<ofColor> region;
    readRows(x, y, width, height, region);
    return region;
}
