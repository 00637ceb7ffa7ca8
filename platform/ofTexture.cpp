#include "ofTexture.h"

#include "ofDrawBatch.h"
#include "ofGL.h"
#include "ofGraphics.h"

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <utility>

namespace {

bool forcedPowerOfTwo = false;
uint64_t uploadCount = 0; // main thread only, as GL is

int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

bool hasExtension(const char* extension) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all)
        return false;
    size_t length = std::strlen(extension);
    for (const char* at = std::strstr(all, extension); at; at = std::strstr(at + length, extension)) {
        bool startsWord = at == all || at[-1] == ' ';
        bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool glHasNonPowerOfTwo() {
    static int known = -1;
    if (known < 0) {
#ifdef QUILLMERE_GLES
        known = hasExtension("GL_OES_texture_npot") || hasExtension("GL_ARB_texture_non_power_of_two");
#else
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        known = (version && version[0] >= '2') || hasExtension("GL_ARB_texture_non_power_of_two");
#endif
    }
    return known == 1;
}

bool supportedChannels(int channelCount) {
    return channelCount == 1 || channelCount == 3 || channelCount == 4;
}

// GL drivers repack 3-byte RGB pixels on every upload, one at a time (on Mesa 25 times slower than
// RGBA); 4-byte RGBA they copy as they are. Colour pictures are therefore kept as RGBA, fully opaque
// where the picture has no alpha, which draws exactly as RGB does.
int storedChannels(int channels) {
    return channels == 3 ? 4 : channels;
}

GLenum formatFor(int storedChannelCount) {
    return storedChannelCount == 1 ? GL_LUMINANCE : GL_RGBA;
}

// RGB rows widened to opaque RGBA; grows to the largest picture, then is reused.
const unsigned char* widenedToRgba(const unsigned char* rgb, int w, int h) {
    static std::vector<unsigned char> rgba;
    rgba.resize(size_t(w) * h * 4);
    const cv::Mat from(h, w, CV_8UC3, const_cast<unsigned char*>(rgb));
    cv::Mat to(h, w, CV_8UC4, rgba.data());
    cv::cvtColor(from, to, cv::COLOR_RGB2RGBA);
    return rgba.data();
}

void setTextureMatrixScale(float sx, float sy) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(sx, sy, 1);
    glMatrixMode(GL_MODELVIEW);
}

void resetTextureMatrix() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

void ofTexture::forcePowerOfTwoStorage(bool force) {
    forcedPowerOfTwo = force;
}

ofTexture::~ofTexture() {
    clear();
}

ofTexture::ofTexture(ofTexture&& other) noexcept {
    *this = std::move(other);
}

ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
    if (this != &other) {
        clear();
        std::swap(name, other.name);
        std::swap(width, other.width);
        std::swap(height, other.height);
        std::swap(channels, other.channels);
        std::swap(storageWidth, other.storageWidth);
        std::swap(storageHeight, other.storageHeight);
        std::swap(columnScratch, other.columnScratch);
    }
    return *this;
}

void ofTexture::clear() {
    if (name != 0) {
        ofGraphicsDetail::flushIfUsing(name);
        GLuint id = name;
        glDeleteTextures(1, &id);
    }
    name = 0;
    width = height = channels = 0;
    storageWidth = storageHeight = 0;
}

void ofTexture::allocate(int w, int h, int channelCount) {
    allocateStorage(w, h, channelCount, true);
}

void ofTexture::allocateStorage(int w, int h, int channelCount, bool cleared) {
    if (w <= 0 || h <= 0 || !supportedChannels(channelCount)) {
        clear();
        return;
    }
    if (name == 0) {
        GLuint id = 0;
        glGenTextures(1, &id);
        name = id;
    }
    ofGraphicsDetail::flushIfUsing(name);
    width = w;
    height = h;
    channels = channelCount;
    bool exact = !forcedPowerOfTwo && glHasNonPowerOfTwo();
    storageWidth = exact ? w : nextPowerOfTwo(w);
    storageHeight = exact ? h : nextPowerOfTwo(h);
    const int stored = storedChannels(channels);
    columnScratch.assign(size_t(h + 1) * stored, 0);

    // Black, and opaque unless the picture has its own alpha. Storage the next upload covers whole is
    // left without content instead.
    std::vector<unsigned char> zeros;
    if (cleared || !exact) {
        zeros.assign(size_t(storageWidth) * storageHeight * stored, 0);
        if (channels == 3)
            for (size_t alpha = 3; alpha < zeros.size(); alpha += 4)
                zeros[alpha] = 255;
    }
    GLenum format = formatFor(stored);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, format, storageWidth, storageHeight, 0, format, GL_UNSIGNED_BYTE,
                 zeros.empty() ? nullptr : zeros.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ofTexture::loadData(const unsigned char* pixels, int w, int h, int channelCount) {
    if (!pixels || w <= 0 || h <= 0 || !supportedChannels(channelCount))
        return;
    if (name == 0 || w != width || h != height || channelCount != channels)
        allocateStorage(w, h, channelCount, false);
    // Draws already queued with this texture show the pixels it had then.
    ofGraphicsDetail::flushIfUsing(name);
    const unsigned char* stored = channels == 3 ? widenedToRgba(pixels, w, h) : pixels;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, formatFor(storedChannels(channels)), GL_UNSIGNED_BYTE,
                    stored);
    replicateEdges(stored);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++uploadCount;
}

uint64_t ofGetTextureUploadCount() {
    return uploadCount;
}

// Copies the last column and row into the padding, so filtering at the picture's right and
// bottom edges does not blend in the unused part of power-of-two storage.
void ofTexture::replicateEdges(const unsigned char* stored) {
    const int bytes = storedChannels(channels);
    GLenum format = formatFor(bytes);
    size_t rowBytes = size_t(width) * bytes;
    if (width < storageWidth) {
        for (int row = 0; row < height; ++row)
            std::memcpy(&columnScratch[size_t(row) * bytes], stored + row * rowBytes + rowBytes - bytes,
                        bytes);
        glTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, 1, height, format, GL_UNSIGNED_BYTE,
                        columnScratch.data());
    }
    if (height < storageHeight) {
        const unsigned char* lastRow = stored + (height - 1) * rowBytes;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, width, 1, format, GL_UNSIGNED_BYTE, lastRow);
        if (width < storageWidth)
            glTexSubImage2D(GL_TEXTURE_2D, 0, width, height, 1, 1, format, GL_UNSIGNED_BYTE,
                            lastRow + rowBytes - bytes);
    }
}

void ofTexture::draw(float x, float y) const {
    draw(x, y, float(width), float(height));
}

void ofTexture::draw(float x, float y, float w, float h) const {
    if (name == 0)
        return;
    if (ofGetRectMode() == OF_RECTMODE_CENTER) {
        x -= w * 0.5f;
        y -= h * 0.5f;
    }
    float u = float(width) / storageWidth;
    float v = float(height) / storageHeight;
    const float corners[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
    const float coords[8] = {0, 0, u, 0, 0, v, u, v};
    ofGraphicsDetail::VertexArrays quad;
    quad.count = 4;
    quad.positions = corners;
    quad.texCoords = coords;
    ofGraphicsDetail::queue(GL_TRIANGLE_STRIP, quad, name);
}

void ofTexture::bind() const {
    if (name == 0)
        return;
    ofGraphicsDetail::setRawTextureBinding(true);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    if (ofGetUsingNormalizedTexCoords())
        setTextureMatrixScale(float(width) / storageWidth, float(height) / storageHeight);
    else
        setTextureMatrixScale(1.0f / storageWidth, 1.0f / storageHeight);
}

void ofTexture::unbind() const {
    ofGraphicsDetail::setRawTextureBinding(false);
    resetTextureMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
