#pragma once

#include <filesystem>
#include <opencv2/core.hpp>

// Writes a picture, failing loudly: a generator that half-writes data/ is worse than one that stops.
void writePng(const std::filesystem::path& file, const cv::Mat& picture);
void writeJpeg(const std::filesystem::path& file, const cv::Mat& picture);
