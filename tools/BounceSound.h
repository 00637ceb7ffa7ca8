#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// The ball's short bounce: a falling blip, mono, 44100 Hz, about 0.15 s.
constexpr int bounceSampleRate = 44100;

std::vector<float> makeBounceSamples();
void writeBounceSound(const std::filesystem::path& file);

// The Ogg writer picks a random stream serial number; giving every page a fixed one (and its
// checksum anew) makes the file the same on every run.
void setOggSerial(std::vector<unsigned char>& stream, std::uint32_t serial);
