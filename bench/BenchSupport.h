#pragma once

#include "ofAppRunner.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <unistd.h>

// One offscreen window for the whole benchmark program, at the size its first caller asks for:
// drawing, text and the modes' layouts need a GL context and a window size.
inline void openBenchWindow(int width = 1280, int height = 720) {
    static bool open = false;
    if (open) {
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ofSetupOpenGL(width, height, OF_WINDOW);
    // The work a frame takes, not a wait for the display.
    ofMainLoop::setFrameLimiter(false);
    open = true;
}

// A camera-like 320 x 240 colour picture with smooth detail, shifted right by dx pixels (up to 10).
inline cv::Mat cameraFrame(int dx) {
    cv::Mat wide(240, 340, CV_8UC3);
    cv::RNG random(3);
    random.fill(wide, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(wide, wide, cv::Size(0, 0), 3.0);
    return wide(cv::Rect(10 - dx, 0, 320, 240)).clone();
}

// While it lives, standard output and error go nowhere: the program prints as it runs (start-up
// its players and the audio system's complaints, "space" a line per update), and the benchmark's
// table should stay readable.
class Quiet {
  public:
    Quiet()
        : oldOut(std::cout.rdbuf(discarded.rdbuf())), oldErr(std::cerr.rdbuf(discarded.rdbuf())),
          savedStderr(dup(STDERR_FILENO)) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
    ~Quiet() {
        dup2(savedStderr, STDERR_FILENO);
        close(savedStderr);
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
    }

  private:
    std::ostringstream discarded;
    std::streambuf* oldOut;
    std::streambuf* oldErr;
    int savedStderr;
};
