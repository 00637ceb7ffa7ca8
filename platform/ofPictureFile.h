#pragma once
#include <opencv2/core.hpp>

#include <cstddef>
#include <string>

// Reading a picture file into pixels a picture can keep. Only PNG and JPEG are read, recognised by
// their content whatever the file's name. The header is checked before the decoder sees the file,
// so a picture that claims more pixels than can be decoded is refused without the decoder
// allocating them; nothing the decoder throws escapes.
struct ofPictureFile {
    // 8-bit grey, RGB or RGBA, rows top to bottom, continuous; empty when the file could not be read.
    cv::Mat pixels;
    // The picture's own size, before any scaling.
    int fileWidth = 0, fileHeight = 0;

    // A picture wider or taller than maxSide (when above 0) is scaled down to fit, keeping its
    // aspect ratio.
    static ofPictureFile read(const std::string& path, int maxSide);
    bool scaled() const { return pixels.cols != fileWidth || pixels.rows != fileHeight; }
};

// Pictures whose header claims more pixels than this are never decoded.
constexpr std::size_t ofLargestPicturePixels = std::size_t(1) << 30;
// Nor those whose decoding would take more memory than this, in bytes. The fuzz target lowers it so
// each input stays quick; a value of 0 restores the default.
void ofSetPictureMemoryLimitForTests(std::size_t bytes);
