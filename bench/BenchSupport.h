#pragma once

#include "ofAppRunner.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>

// One offscreen window for the whole benchmark program, at the size its first caller asks for:
// drawing, text and the modes' layouts need a GL context and a window size.
inline void openBenchWindow(int width = 1280, int height = 720) {
    static bool open = false;
    if (open) {
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ofSetupOpenGL(width, height, OF_WINDOW);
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
