#pragma once

#include <opencv2/core.hpp>

// The program's ten colours, by palette index, as OpenCV colours (blue, green, red).
namespace palette {

inline cv::Scalar rgb(int r, int g, int b) {
    return cv::Scalar(b, g, r);
}

inline const cv::Scalar orange = rgb(232, 135, 57);
inline const cv::Scalar red = rgb(214, 38, 49);
inline const cv::Scalar yellow = rgb(255, 213, 0);
inline const cv::Scalar lightBlue = rgb(195, 229, 239);
inline const cv::Scalar green = rgb(170, 203, 93);
inline const cv::Scalar darkBlue = rgb(0, 122, 195);
inline const cv::Scalar purple = rgb(177, 84, 194);
inline const cv::Scalar white = rgb(255, 255, 255);
inline const cv::Scalar grey = rgb(127, 127, 127);
inline const cv::Scalar pink = rgb(248, 200, 212);

inline cv::Scalar scaled(const cv::Scalar& colour, double factor) {
    return cv::Scalar(colour[0] * factor, colour[1] * factor, colour[2] * factor);
}

// t = 0 gives a, t = 1 gives b.
inline cv::Scalar mixed(const cv::Scalar& a, const cv::Scalar& b, double t) {
    return cv::Scalar(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
}

} // namespace palette
