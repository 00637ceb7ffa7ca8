/*
 * Synthesises the ball's bounce as float samples and stores it as a mono Ogg Vorbis file whose
 * bytes come out the same on every run. writeBounceSound takes the samples from makeBounceSamples
 * and encodes them with libsndfile. It then reads the file back and passes the bytes to
 * setOggSerial, which walks the pages, sets one stream serial in every header and recomputes each
 * page's checksum with oggChecksum. The file is written twice, so the path must stay writable and
 * readable in between.
 */
#include "BounceSound.h"

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sndfile.h>
#include <stdexcept>
#include <string>

std::vector<float> makeBounceSamples() {
    // 6615 samples (0.15 s at 44100 Hz); the last 441 of them (10 ms) form the fade-out taper.
    const int count = bounceSampleRate * 15 / 100;
    const int taper = bounceSampleRate / 100;
    std::vector<float> samples(count);
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / bounceSampleRate;
        // Pitch glides from 900 Hz at t = 0 toward 520 Hz with a 12 ms time constant; at t = 12 ms
        // it is 520 + 380/e ≈ 660 Hz.
        const double frequency = 520.0 + 380.0 * std::exp(-t / 0.012);
        // Phase is accumulated per sample rather than computed as frequency times t, so the
        // gliding pitch never jumps in phase.
        phase += 2.0 * M_PI * frequency / bounceSampleRate;
        const double tone = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase);
        // 2 ms linear rise (about 88 samples), then a 40 ms exponential decay.
        double envelope = std::min(1.0, t / 0.002) * std::exp(-t / 0.04);
        // A linear ramp over the taper makes the last sample (i = count - 1) exactly zero, so the
        // sound ends at silence.
        if (i >= count - taper)
            envelope *= double(count - 1 - i) / taper;
        // The harmonic amplitudes sum to 1.42, so the peak stays under 0.55 × 1.42 ≈ 0.78 and
        // never reaches ±1.
        samples[i] = static_cast<float>(0.55 * tone * envelope);
    }
    return samples;
}

namespace {

// The Ogg page checksum: a table-driven, most-significant-bit-first CRC with zero start value and
// no final inversion, each table entry being the remainder for one leading byte.
std::uint32_t oggChecksum(const unsigned char* bytes, size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            entries[i] = r;
        }
        return entries;
    }();
    std::uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xff];
    return crc;
}

void putLittleEndian(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

void setOggSerial(std::vector<unsigned char>& stream, std::uint32_t serial) {
    const size_t headerSize = 27;
    size_t page = 0;
    while (page + headerSize <= stream.size()) {
        unsigned char* header = stream.data() + page;
        if (std::string(header, header + 4) != "OggS")
            throw std::runtime_error("not an Ogg page");
        // Byte 26 holds the segment count; the lacing values that follow the 27-byte header add up
        // to the page body's size.
        const size_t segments = header[26];
        if (page + headerSize + segments > stream.size())
            throw std::runtime_error("truncated Ogg page");
        size_t size = headerSize + segments;
        for (size_t s = 0; s < segments; ++s)
            size += header[headerSize + s];
        if (page + size > stream.size())
            throw std::runtime_error("truncated Ogg page");
        // The serial sits at offset 14. The checksum at offset 22 covers the whole page including
        // its own field, so that field is zeroed before summing.
        putLittleEndian(header + 14, serial);
        putLittleEndian(header + 22, 0);
        putLittleEndian(header + 22, oggChecksum(header, size));
        page += size;
    }
}

void writeBounceSound(const std::filesystem::path& file) {
    const std::vector<float> samples = makeBounceSamples();
    SF_INFO info{};
    info.samplerate = bounceSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!sound)
        throw std::runtime_error("could not write " + file.string() + ": " + sf_strerror(nullptr));
    // Only the encoding quality is set; the random serial that the writer picks is replaced below.
    double quality = 0.5;
    sf_command(sound, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const sf_count_t written = sf_write_float(sound, samples.data(), sf_count_t(samples.size()));
    // The file is closed before the count is checked, so the handle is released even on a short
    // write.
    sf_close(sound);
    if (written != sf_count_t(samples.size()))
        throw std::runtime_error("could not write " + file.string());

    std::vector<unsigned char> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is rewritten whole and truncated, so its size may change without leaving old
    // bytes behind.
    setOggSerial(bytes, 0x51554c4c);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("could not write " + file.string());
}
