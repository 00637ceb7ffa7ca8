#include "ofPictureFile.h"

#include "ofAddressSpace.h"
#include "ofFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>
#include <vector>

namespace {

// A phone photo is a few MiB; the largest picture that decodes within the memory limit fits too.
constexpr std::size_t largestPictureFile = std::size_t(64) << 20;
std::size_t memoryLimit = ofPictureMemoryLimit;

// What a header says a picture is, and so what decoding it allocates.
struct Claim {
    enum Format { none, png, jpeg };
    Format format = none;
    std::uint64_t width = 0, height = 0;
    // What the decoder gives for a pixel: grey, colour, or colour with alpha; a byte or two for each.
    int channels = 0;
    int sampleBytes = 1;
    // JPEG: its components' sampling factors, and whether it comes in more than one scan.
    struct Component {
        unsigned horizontal = 1, vertical = 1;
    };
    std::vector<Component> components;
    bool severalScans = false;
};

std::uint64_t bigEndian16(const unsigned char* p) {
    return std::uint64_t(p[0]) << 8 | p[1];
}

std::uint64_t bigEndian32(const unsigned char* p) {
    return bigEndian16(p) << 16 | bigEndian16(p + 2);
}

// Whether a transparency chunk comes before the image data, where the decoder looks for one.
bool pngHasTransparency(const unsigned char* p, std::size_t size) {
    // Chunk after chunk: its length, its type, its data and a checksum.
    for (std::uint64_t at = 8; at + 8 <= size; at += 12 + bigEndian32(p + at)) {
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0)
            return false;
        if (std::memcmp(p + at + 4, "tRNS", 4) == 0)
            return true;
    }
    return false;
}

Claim pngClaim(const unsigned char* p, std::size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature, then the header chunk: length, "IHDR", width, height, bit depth, colour type...
    if (size < 26 || std::memcmp(p, signature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return {};
    Claim claim;
    claim.format = Claim::png;
    claim.width = bigEndian32(p + 16);
    claim.height = bigEndian32(p + 20);
    claim.sampleBytes = p[24] == 16 ? 2 : 1;
    // OpenCV's decoder keeps grey as grey whatever its transparency, gives a palette or colour as
    // colour, with alpha when the file has a transparency chunk, and grey with alpha as colour with
    // alpha, as it gives colour with alpha.
    enum { grey = 0, colour = 2, palette = 3 };
    switch (p[25]) {
    case grey:
        claim.channels = 1;
        break;
    case colour:
    case palette:
        claim.channels = pngHasTransparency(p, size) ? 4 : 3;
        break;
    default:
        claim.channels = 4;
        break;
    }
    return claim;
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
            // Length, precision, height, width, component count, then three bytes a component:
            // its id, its sampling factors (horizontal in the high half) and its table.
            if (sawFrame || length < 8 || i + 8 > size)
                return {};
            sawFrame = true;
            frame.height = bigEndian16(p + i + 3);
            frame.width = bigEndian16(p + i + 5);
            const std::size_t components = p[i + 7];
            if (length < 8 + 3 * components || i + 8 + 3 * components > size)
                return {};
            for (std::size_t c = 0; c < components; ++c) {
                const unsigned char sampling = p[i + 8 + 3 * c + 1];
                const unsigned horizontal = sampling >> 4, vertical = sampling & 15;
                if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4)
                    return {};
                frame.components.push_back({horizontal, vertical});
            }
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        } else if (marker == 0xDA) {
            if (!sawFrame || frame.components.empty() || i + 3 > size)
                return {};
            frame.format = Claim::jpeg;
            // Grey or three colour channels; four components are converted to colour a row at a time.
            frame.channels = frame.components.size() == 1 ? 1 : 3;
            frame.severalScans = progressive || p[i + 2] < frame.components.size();
            return frame;
        }
        if (length < 2)
            return {};
        i += length;
    }
}

std::uint64_t roundedUp(std::uint64_t n, std::uint64_t multiple) {
    return (n + multiple - 1) / multiple * multiple;
}

// The largest reduction the decoder offers: JPEG reads at 1/2, 1/4 or 1/8 of its size directly.
int largestReductionOf(const Claim& claim) {
    return claim.format == Claim::jpeg ? 8 : 1;
}

std::uint64_t reducedSide(std::uint64_t side, int reduction) {
    return (side + reduction - 1) / reduction;
}

// The bytes decoding takes when the picture is read at 1/reduction of its size.
std::uint64_t decodingBytes(const Claim& claim, int reduction) {
    const std::uint64_t pixels = reducedSide(claim.width, reduction) * reducedSide(claim.height, reduction);
    std::uint64_t bytes = pixels * claim.channels * claim.sampleBytes;
    // Converted to 8 bits into a copy of its own, beside the decoder's.
    if (claim.sampleBytes > 1)
        bytes += pixels * claim.channels;
    if (claim.severalScans) {
        // The decoder keeps every 8 x 8 block of every component at full size, 64 coefficients of
        // two bytes each; a component sampled at less than the largest factor has fewer blocks, and
        // each component's blocks are rounded up to whole units of its sampling.
        unsigned largestHorizontal = 1, largestVertical = 1;
        for (const Claim::Component& c : claim.components) {
            largestHorizontal = std::max(largestHorizontal, c.horizontal);
            largestVertical = std::max(largestVertical, c.vertical);
        }
        for (const Claim::Component& c : claim.components) {
            const std::uint64_t across =
                (claim.width * c.horizontal + 8 * largestHorizontal - 1) / (8 * largestHorizontal);
            const std::uint64_t down =
                (claim.height * c.vertical + 8 * largestVertical - 1) / (8 * largestVertical);
            bytes += roundedUp(across, c.horizontal) * roundedUp(down, c.vertical) * 64 * 2;
        }
    }
    return bytes;
}

// The reduction to read the picture at: the smallest that fits both the largest side and the memory
// limit, else the largest the decoder offers if that fits the limit (the picture is then scaled
// down further after decoding). A refused picture has the reduction its need is counted at; a file
// whose header tells of no picture has none.
struct Reading {
    int reduction = 0;
    bool forMemory = false;
    ofPictureFile::Refusal refusal = ofPictureFile::notRefused;
    std::uint64_t bytesNeeded = 0;
};

Reading readingFor(const Claim& claim, int maxSide) {
    if (claim.format == Claim::none || claim.width == 0 || claim.height == 0)
        return {};
    if (claim.width * claim.height > ofLargestPicturePixels)
        return {1, false, ofPictureFile::tooManyPixels, 0};
    const auto fitsSide = [&](int reduction) {
        return maxSide <= 0 || (reducedSide(claim.width, reduction) <= std::uint64_t(maxSide) &&
                                reducedSide(claim.height, reduction) <= std::uint64_t(maxSide));
    };
    const int largest = largestReductionOf(claim);
    int bySide = 1;
    while (bySide < largest && !fitsSide(bySide))
        bySide *= 2;
    for (int reduction = bySide; reduction <= largest; reduction *= 2) {
        if (decodingBytes(claim, reduction) <= memoryLimit)
            return {reduction, reduction > bySide};
    }
    return {largest, false, ofPictureFile::overMemoryLimit, decodingBytes(claim, largest)};
}

// The size a picture of cols x rows is shown at when no side may pass maxSide (above 0).
cv::Size fittedSize(int cols, int rows, int maxSide) {
    if (maxSide <= 0 || (cols <= maxSide && rows <= maxSide))
        return {cols, rows};
    const double scale = std::min(double(maxSide) / cols, double(maxSide) / rows);
    return {std::clamp(int(std::lround(cols * scale)), 1, maxSide),
            std::clamp(int(std::lround(rows * scale)), 1, maxSide)};
}

// What loading the picture holds at its peak, step by step: decoding it; a copy scaled to fit the
// largest side beside the decoded pixels; the reader's own copy beside the 8-bit pixels; then that
// copy beside its texture, which keeps colour as four bytes a pixel.
std::uint64_t loadingBytes(const Claim& claim, int reduction, int maxSide) {
    const std::uint64_t readWidth = reducedSide(claim.width, reduction);
    const std::uint64_t readHeight = reducedSide(claim.height, reduction);
    const cv::Size shown = fittedSize(int(readWidth), int(readHeight), maxSide);
    const std::uint64_t shownPixels = std::uint64_t(shown.width) * std::uint64_t(shown.height);
    const std::uint64_t decodedPixelBytes = std::uint64_t(claim.channels) * claim.sampleBytes;
    std::uint64_t peak = decodingBytes(claim, reduction);
    if (shown.width != int(readWidth) || shown.height != int(readHeight))
        peak = std::max(peak, (readWidth * readHeight + shownPixels) * decodedPixelBytes);
    const std::uint64_t kept = shownPixels * claim.channels;
    const std::uint64_t texture = shownPixels * (claim.channels == 1 ? 1 : 4);
    return std::max({peak, 2 * kept, kept + texture});
}

int decodingFlags(int reduction) {
    // The reduced modes convert to colour or grey as asked and turn the picture as its EXIF
    // orientation says; any colour keeps a grey JPEG grey and a colour one colour, as the full-size
    // read does, and the orientation is ignored, as it is there.
    switch (reduction) {
    case 2:
        return cv::IMREAD_REDUCED_GRAYSCALE_2 | cv::IMREAD_ANYCOLOR | cv::IMREAD_IGNORE_ORIENTATION;
    case 4:
        return cv::IMREAD_REDUCED_GRAYSCALE_4 | cv::IMREAD_ANYCOLOR | cv::IMREAD_IGNORE_ORIENTATION;
    case 8:
        return cv::IMREAD_REDUCED_GRAYSCALE_8 | cv::IMREAD_ANYCOLOR | cv::IMREAD_IGNORE_ORIENTATION;
    default:
        return cv::IMREAD_UNCHANGED;
    }
}

cv::Mat scaledToFit(const cv::Mat& picture, int maxSide) {
    const cv::Size fitted = fittedSize(picture.cols, picture.rows, maxSide);
    if (fitted == picture.size())
        return picture;
    cv::Mat scaled;
    cv::resize(picture, scaled, fitted, 0, 0, cv::INTER_AREA);
    return scaled;
}

// Blue-first to red-first in place, so a large picture is not held twice.
void swapRedAndBlue(cv::Mat& picture) {
    const int channels = picture.channels();
    for (int row = 0; row < picture.rows; ++row) {
        unsigned char* pixel = picture.ptr(row);
        unsigned char* const end = pixel + std::size_t(picture.cols) * channels;
        for (; pixel != end; pixel += channels)
            std::swap(pixel[0], pixel[2]);
    }
}

// Any depth to 8 bits, and the decoder's BGR(A) order to RGB(A); grey with alpha becomes RGBA.
cv::Mat toEightBitRgbOrder(cv::Mat decoded) {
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
    decoded.release();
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
    default:
        ordered = eightBit;
        swapRedAndBlue(ordered);
        break;
    }
    return ordered.isContinuous() ? ordered : ordered.clone();
}

} // namespace

std::size_t ofGetPictureMemoryLimit() {
    return memoryLimit;
}

void ofSetPictureMemoryLimitForTests(std::size_t bytes) {
    memoryLimit = bytes == 0 ? ofPictureMemoryLimit : bytes;
}

ofPictureFile ofPictureFile::read(const std::string& path, int maxSide) {
    ofPictureFile picture;
    try {
        ofFileBytes file = ofReadRegularFile(path, largestPictureFile);
        if (file.outcome != ofFileBytes::Read)
            return picture;
        auto* bytes = reinterpret_cast<unsigned char*>(file.bytes.data());
        const std::size_t size = file.bytes.size();
        Claim claim = pngClaim(bytes, size);
        if (claim.format == Claim::none)
            claim = jpegClaim(bytes, size);
        Reading reading = readingFor(claim, maxSide);
        if (reading.reduction == 0)
            return picture;
        if (reading.refusal == notRefused) {
            const std::uint64_t loading = loadingBytes(claim, reading.reduction, maxSide);
            if (std::uint64_t(std::size_t(loading)) != loading ||
                !ofAddressSpace::hasRoomBesideReserve(std::size_t(loading)))
                reading = {reading.reduction, false, shortOfMemory, loading};
        }
        if (reading.refusal != notRefused) {
            picture.fileWidth = claim.width;
            picture.fileHeight = claim.height;
            picture.refusal = reading.refusal;
            picture.bytesNeeded = reading.bytesNeeded;
            picture.reduction = reading.reduction;
            return picture;
        }
        cv::Mat decoded = cv::imdecode(cv::Mat(1, int(size), CV_8U, bytes), decodingFlags(reading.reduction));
        file.bytes = std::string();
        if (decoded.empty())
            return picture;
        picture.fileWidth = reading.reduction == 1 ? std::uint64_t(decoded.cols) : claim.width;
        picture.fileHeight = reading.reduction == 1 ? std::uint64_t(decoded.rows) : claim.height;
        picture.reducedForMemory = reading.forMemory;
        decoded = scaledToFit(decoded, maxSide);
        picture.pixels = toEightBitRgbOrder(std::move(decoded));
    } catch (...) {
        // Whatever the decoder or the memory behind it throws, the file is one that cannot be read.
        picture = ofPictureFile();
    }
    return picture;
}
