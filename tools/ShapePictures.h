#pragma once

#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// The seven player shapes: a white shape on transparent, and its reverse, opaque white around a
// transparent hole, which masks a portrait down to the shape. Both are 640 x 640 and line up
// exactly: their alphas add up to 255 at every pixel.
struct ShapePicture {
    std::string name; // "Circle", "Cross", ...: the file names without ".png"
    cv::Mat shape;    // 8-bit BGRA
    cv::Mat reverse;  // 8-bit BGRA
};

constexpr int shapePictureSize = 640;

std::vector<ShapePicture> makeShapePictures();
void writeShapePictures(const std::filesystem::path& folder);
