#pragma once

#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// The menu's button pictures: abstract, one per mode, in the palette's colours. The menu stretches
// each over its button and writes a white label across the middle, so the middle is kept dark.
struct MenuPicture {
    std::string fileName; // "flowSplash.png", ...
    cv::Mat picture;      // 8-bit BGR
};

constexpr int menuPictureWidth = 640;
constexpr int menuPictureHeight = 160;

std::vector<MenuPicture> makeMenuPictures();
void writeMenuPictures(const std::filesystem::path& folder);
