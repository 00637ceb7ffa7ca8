#pragma once

#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// A few sample players for "Users.json", each with a generated portrait in "portraits/".
struct SamplePlayer {
    std::string name;       // also the portrait's file name
    std::string shape;      // a shape name as the players file writes it
    std::string colourName; // a palette colour name as the players file writes it
    cv::Scalar colour;      // that palette colour
    cv::Scalar skin;
    cv::Scalar hair;
};

constexpr int portraitWidth = 560;
constexpr int portraitHeight = 373;

const std::vector<SamplePlayer>& samplePlayers();
std::string playersFileText();
cv::Mat makePortrait(const SamplePlayer& player); // 8-bit BGR
void writePlayers(const std::filesystem::path& folder);
