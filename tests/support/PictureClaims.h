#pragma once
// Picture files that are little more than a header: well-formed starts of a PNG or JPEG whose header
// claims a size the few bytes after it do not hold. Decoders fill what the data lacks, so such a
// file costs whatever its header claims. Header-only, for the tests and the benchmarks alike.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pictureClaims {

inline std::string bigEndian16(unsigned value) {
    return {char(value >> 8), char(value)};
}

inline std::string bigEndian32(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian32(std::uint32_t(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// PNG colour types, as the header gives them.
enum class PngColour : char { grey = 0, colour = 2, palette = 3, greyWithAlpha = 4, colourWithAlpha = 6 };

inline std::string pngHeader(std::uint32_t width, std::uint32_t height, PngColour colour, int bitDepth) {
    return pngChunk("IHDR", bigEndian32(width) + bigEndian32(height) +
                                std::string{char(bitDepth), char(colour), 0, 0, 0});
}

// A colour PNG, 8 bits unless asked otherwise, in a few dozen bytes.
inline std::string pngClaiming(std::uint32_t width, std::uint32_t height,
                               PngColour colour = PngColour::colour, int bitDepth = 8) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngHeader(width, height, colour, bitDepth) +
           pngChunk("IDAT", std::string("\x78\x9c\x62\x00\x00\x00\xff\xff", 8)) + pngChunk("IEND", "");
}

inline std::uint32_t adler32(const std::string& bytes) {
    std::uint32_t a = 1, b = 0;
    for (const char byte : bytes) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// The data as a zlib stream of uncompressed blocks, which every inflater takes.
inline std::string storedZlib(const std::string& data) {
    std::string stream = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + length == data.size();
        stream += char(last ? 1 : 0);
        stream += {char(length), char(length >> 8), char(~length), char(~length >> 8)};
        stream += data.substr(at, length);
        at += length;
    } while (at < data.size());
    return stream + bigEndian32(adler32(data));
}

// A whole PNG, every sample 0: black, or a palette's one colour, (0, 200, 0). With `transparency`, a
// transparency chunk makes that colour half transparent in a palette, and black fully transparent
// in grey or colour.
inline std::string pngPicture(std::uint32_t width, std::uint32_t height, PngColour colour, int bitDepth,
                              bool transparency = false) {
    int samples = 1;
    if (colour == PngColour::colour) {
        samples = 3;
    } else if (colour == PngColour::greyWithAlpha) {
        samples = 2;
    } else if (colour == PngColour::colourWithAlpha) {
        samples = 4;
    }
    const std::size_t rowBytes = (std::size_t(width) * samples * bitDepth + 7) / 8;
    std::string rows;
    for (std::uint32_t row = 0; row < height; ++row) {
        rows += std::string(1 + rowBytes, '\0'); // no filter, then the row's samples
    }
    std::string chunks = pngHeader(width, height, colour, bitDepth);
    if (colour == PngColour::palette) {
        chunks += pngChunk("PLTE", std::string{0, char(200), 0});
    }
    if (transparency) {
        // A palette entry's alpha, or the transparent colour's samples in two bytes each.
        if (colour == PngColour::palette) {
            chunks += pngChunk("tRNS", std::string(1, char(128)));
        } else {
            chunks += pngChunk("tRNS", std::string(colour == PngColour::colour ? 6 : 2, '\0'));
        }
    }
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunks + pngChunk("IDAT", storedZlib(rows)) +
           pngChunk("IEND", "");
}

inline std::string jpegSegment(unsigned char marker, const std::string& data) {
    return std::string{char(0xFF), char(marker)} + bigEndian16(unsigned(data.size() + 2)) + data;
}

// A three-component JPEG in about two hundred bytes: one quantisation table, Huffman tables of a
// single code each, and the first scan's first few blocks, which decode to mid grey. Baseline, or
// progressive with only its first (DC) scan. `lumaSampling` is the first component's sampling
// factors (0x11 full colour resolution, 0x22 the usual half in both directions).
inline std::string jpegClaiming(unsigned width, unsigned height, bool progressive,
                                unsigned char lumaSampling = 0x11) {
    const std::string quantisation = std::string(1, '\0') + std::string(64, '\1');
    std::string frame = {8};
    frame += bigEndian16(height) + bigEndian16(width) + char(3);
    frame += std::string{1, char(lumaSampling), 0, 2, 0x11, 0, 3, 0x11, 0};
    // DC table 0, then AC table 0: one code of one bit, for the value 0 (in AC, the end of a block).
    std::string oneCode(16, '\0');
    oneCode[0] = 1;
    const std::string huffman = std::string(1, '\x00') + oneCode + '\0' + '\x10' + oneCode + '\0';
    std::string scan = {3, 1, 0, 2, 0, 3, 0, 0, char(progressive ? 0 : 63), 0};
    return std::string("\xFF\xD8", 2) + jpegSegment(0xDB, quantisation) +
           jpegSegment(progressive ? 0xC2 : 0xC0, frame) + jpegSegment(0xC4, huffman) +
           jpegSegment(0xDA, scan) + std::string(16, '\0') + std::string("\xFF\xD9", 2);
}

} // namespace pictureClaims
