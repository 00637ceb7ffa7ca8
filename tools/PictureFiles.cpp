/*
 * Wraps OpenCV's image writer so that a failed write throws with the path instead of returning
 * false. PNG is written at the highest compression and JPEG at quality 90 with optimisation.
 */
#include "PictureFiles.h"

#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <vector>

namespace {

void write(const std::filesystem::path& file, const cv::Mat& picture, const std::vector<int>& parameters) {
    if (!cv::imwrite(file.string(), picture, parameters))
        throw std::runtime_error("could not write " + file.string());
}

} // namespace

void writePng(const std::filesystem::path& file, const cv::Mat& picture) {
    // Level 9 is the smallest lossless output; it costs only time.
    write(file, picture, {cv::IMWRITE_PNG_COMPRESSION, 9});
}

void writeJpeg(const std::filesystem::path& file, const cv::Mat& picture) {
    // Quality 90, with optimised Huffman tables for a smaller file.
    write(file, picture, {cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_OPTIMIZE, 1});
}
