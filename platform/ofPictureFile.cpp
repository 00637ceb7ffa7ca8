#include "ofPictureFile.h"

#include "ofFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A phone photo is a few MiB; the largest picture that decodes within the memory limit fits too.
constexpr std::size_t largestPictureFile = std::size_t(64) << 20;
constexpr std::size_t defaultMemoryLimit = std::size_t(2) << 30;
std::size_t memoryLimit = defaultMemoryLimit;

// What a header says the decoder will allocate.
struct Claim {
    std::uint64_t width = 0, height = 0;
    std::uint64_t bytesPerPixel = 0; // 0: not a picture that is read
};

std::uint64_t bigEndian16(const unsigned char* p) {
    return std::uint64_t(p[0]) << 8 | p[1];
}

std::uint64_t bigEndian32(const unsigned char* p) {
    return bigEndian16(p) << 16 | bigEndian16(p + 2);
}

Claim pngClaim(const unsigned char* p, std::size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature, then the header chunk: length, "IHDR", width, height, bit depth, ...
    if (size < 26 || std::memcmp(p, signature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return {};
    const bool deep = p[24] == 16;
    // At most four channels, of two bytes each at 16 bits.
    return {bigEndian32(p + 16), bigEndian32(p + 20), deep ? 8u : 4u};
}

bool startsFrame(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers up to the first scan as the decoder does: anything between segments is
// skipped up to the next 0xFF, and fill bytes before a marker are swallowed.
Claim jpegClaim(const unsigned char* p, std::size_t size) {
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF)
        return {};
    Claim frame;
    bool sawFrame = false;
    std::uint64_t components = 0;
    bool progressive = false;
    std::size_t i = 2;
    for (;;) {
        while (i < size && p[i] != 0xFF)
            ++i;
        while (i < size && p[i] == 0xFF)
            ++i;
        if (i >= size)
            return {};
        const unsigned char marker = p[i++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // stuffed data or a marker without a segment
        if (marker == 0xD9 || i + 2 > size)
            return {};
        const std::size_t length = std::size_t(bigEndian16(p + i));
        if (startsFrame(marker)) {
            // Length, precision, height, width, component count.
            if (sawFrame || length < 8 || i + 8 > size)
                return {};
            sawFrame = true;
            frame.height = bigEndian16(p + i + 3);
            frame.width = bigEndian16(p + i + 5);
            components = p[i + 7];
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        } else if (marker == 0xDA) {
            if (!sawFrame || components == 0 || i + 3 > size)
                return {};
            // Decoding takes a colour picture, plus a buffer of every coefficient, two bytes each,
            // when the picture comes in more than one scan.
            const bool severalScans = progressive || p[i + 2] < components;
            frame.bytesPerPixel = 3 + (severalScans ? 2 * components : 0);
            return frame;
        }
        if (length < 2)
            return {};
        i += length;
    }
}

bool decodable(const Claim& claim) {
    if (claim.bytesPerPixel == 0 || claim.width == 0 || claim.height == 0)
        return false;
    const std::uint64_t pixels = claim.width * claim.height;
    return pixels <= ofLargestPicturePixels && pixels * claim.bytesPerPixel <= memoryLimit;
}

cv::Mat scaledToFit(const cv::Mat& picture, int maxSide) {
    if (maxSide <= 0 || (picture.cols <= maxSide && picture.rows <= maxSide))
        return picture;
    const double scale = std::min(double(maxSide) / picture.cols, double(maxSide) / picture.rows);
    const int width = std::clamp(int(std::lround(picture.cols * scale)), 1, maxSide);
    const int height = std::clamp(int(std::lround(picture.rows * scale)), 1, maxSide);
    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return scaled;
}

// Any depth to 8 bits, and the decoder's BGR(A) order to RGB(A); grey with alpha becomes RGBA.
cv::Mat toEightBitRgbOrder(const cv::Mat& decoded) {
    cv::Mat eightBit;
    switch (decoded.depth()) {
    case CV_8U:
        eightBit = decoded;
        break;
    case CV_16U:
        decoded.convertTo(eightBit, CV_8U, 1.0 / 256.0);
        break;
    case CV_32F:
    case CV_64F:
        decoded.convertTo(eightBit, CV_8U, 255.0);
        break;
    default:
        decoded.convertTo(eightBit, CV_8U);
        break;
    }
    cv::Mat ordered;
    switch (eightBit.channels()) {
    case 1:
        ordered = eightBit;
        break;
    case 2: {
        ordered.create(eightBit.size(), CV_8UC4);
        const int fromTo[] = {0, 0, 0, 1, 0, 2, 1, 3};
        cv::mixChannels(&eightBit, 1, &ordered, 1, fromTo, 4);
        break;
    }
    case 3:
        cv::cvtColor(eightBit, ordered, cv::COLOR_BGR2RGB);
        break;
    default:
        cv::cvtColor(eightBit, ordered, cv::COLOR_BGRA2RGBA);
        break;
    }
    return ordered.isContinuous() ? ordered : ordered.clone();
}

} // namespace

void ofSetPictureMemoryLimitForTests(std::size_t bytes) {
    memoryLimit = bytes == 0 ? defaultMemoryLimit : bytes;
}

ofPictureFile ofPictureFile::read(const std::string& path, int maxSide) {
    ofPictureFile picture;
    try {
        ofFileBytes file = ofReadRegularFile(path, largestPictureFile);
        if (file.outcome != ofFileBytes::Read)
            return picture;
        auto* bytes = reinterpret_cast<unsigned char*>(file.bytes.data());
        const std::size_t size = file.bytes.size();
        if (!decodable(pngClaim(bytes, size)) && !decodable(jpegClaim(bytes, size)))
            return picture;
        cv::Mat decoded = cv::imdecode(cv::Mat(1, int(size), CV_8U, bytes), cv::IMREAD_UNCHANGED);
        file.bytes = std::string();
        if (decoded.empty())
            return picture;
        picture.fileWidth = decoded.cols;
        picture.fileHeight = decoded.rows;
        decoded = scaledToFit(decoded, maxSide);
        picture.pixels = toEightBitRgbOrder(decoded);
    } catch (...) {
        // Whatever the decoder or the memory behind it throws, the file is one that cannot be read.
        picture = ofPictureFile();
    }
    return picture;
}
