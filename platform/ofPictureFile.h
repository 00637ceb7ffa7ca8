#pragma once
#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// Reading a picture file into pixels a picture can keep. Only PNG and JPEG are read, recognised by
// their content whatever the file's name. The header is checked before the decoder sees the file,
// so what a picture may cost is bounded by what its header claims: one that claims more pixels
// than can be decoded is refused without the decoder allocating them, and a JPEG too large to show
// or to decode within the memory limit is decoded at a half, a quarter or an eighth of its size.
// A picture whose loading (its decoding, then the reader's own copy of the pixels, then its texture)
// would leave the running program less than its reserve of address space is refused too.
// Nothing the decoder throws escapes.
struct ofPictureFile {
    // 8-bit grey, RGB or RGBA, rows top to bottom, continuous; empty when the file could not be read.
    cv::Mat pixels;
    // The picture's own size, before any scaling; for a refused picture, the size its header claims.
    std::uint64_t fileWidth = 0, fileHeight = 0;
    // Read smaller than the largest side alone asks, because of the memory limit.
    bool reducedForMemory = false;

    // Why the pixels are empty, where the header tells more than that the file could not be read.
    enum Refusal {
        notRefused,
        // More pixels than ofLargestPicturePixels.
        tooManyPixels,
        // Decoding would take more than the memory limit, a JPEG's even at an eighth of its size.
        overMemoryLimit,
        // Loading would leave the running program less than its reserve of address space.
        shortOfMemory,
    };
    Refusal refusal = notRefused;
    // For overMemoryLimit, the bytes decoding would take; for shortOfMemory, those loading would hold
    // at its peak. Both with the picture read at 1/reduction of its size.
    std::uint64_t bytesNeeded = 0;
    int reduction = 1;

    // A picture wider or taller than maxSide (when above 0) is scaled down to fit, keeping its
    // aspect ratio.
    static ofPictureFile read(const std::string& path, int maxSide);
    bool scaled() const {
        return std::uint64_t(pixels.cols) != fileWidth || std::uint64_t(pixels.rows) != fileHeight;
    }
};

// Pictures whose header claims more pixels than this are never decoded.
constexpr std::size_t ofLargestPicturePixels = std::size_t(1) << 30;

// What decoding one picture may take, in bytes: its pixels at the size it is read at, as the
// decoder gives them (a PNG's palette as colour, its transparency as a fourth channel unless it is
// grey, its 16 bits as two bytes and then the 8-bit copy made beside them), plus the coefficients a
// JPEG in several scans keeps for the whole picture. It is what a 12-megapixel phone photo takes at
// its own size, progressive too (4032 x 3024 with colour at half resolution: 70 MiB), with a little
// room. A larger JPEG is read at a half, a quarter or an eighth of its size, still more pixels than
// a screen shows; a PNG over it is refused. With the picture's own copy and its texture, and a
// player's two copies of a portrait, a load costs at most about four times this, which a board with
// 1 GB can spare.
constexpr std::size_t ofPictureMemoryLimit = std::size_t(80) << 20;

// The limit in force: ofPictureMemoryLimit, or what a test set.
std::size_t ofGetPictureMemoryLimit();
// The fuzz target and the tests lower it so each input stays quick; a value of 0 restores it.
void ofSetPictureMemoryLimitForTests(std::size_t bytes);
