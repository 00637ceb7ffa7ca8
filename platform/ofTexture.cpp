#include "ofTexture.h"

#include "ofGL.h"
#include "ofGraphics.h"

#include <cstring>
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

GLenum formatFor(int channels) {
    switch (channels) {
    case 1:
        return GL_LUMINANCE;
    case 4:
        return GL_RGBA;
    default:
        return GL_RGB;
    }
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
        GLuint id = name;
        glDeleteTextures(1, &id);
    }
    name = 0;
    width = height = channels = 0;
    storageWidth = storageHeight = 0;
}

void ofTexture::allocate(int w, int h, int channelCount) {
    if (w <= 0 || h <= 0 || !supportedChannels(channelCount)) {
        clear();
        return;
    }
    if (name == 0) {
        GLuint id = 0;
        glGenTextures(1, &id);
        name = id;
    }
    width = w;
    height = h;
    channels = channelCount;
    bool exact = !forcedPowerOfTwo && glHasNonPowerOfTwo();
    storageWidth = exact ? w : nextPowerOfTwo(w);
    storageHeight = exact ? h : nextPowerOfTwo(h);
    columnScratch.assign(size_t(h + 1) * channels, 0);

    std::vector<unsigned char> zeros(size_t(storageWidth) * storageHeight * channels, 0);
    GLenum format = formatFor(channels);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, format, storageWidth, storageHeight, 0, format, GL_UNSIGNED_BYTE,
                 zeros.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ofTexture::loadData(const unsigned char* pixels, int w, int h, int channelCount) {
    if (!pixels || w <= 0 || h <= 0 || !supportedChannels(channelCount))
        return;
    if (name == 0 || w != width || h != height || channelCount != channels)
        allocate(w, h, channelCount);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, formatFor(channels), GL_UNSIGNED_BYTE, pixels);
    replicateEdges(pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++uploadCount;
}

uint64_t ofGetTextureUploadCount() {
    return uploadCount;
}

// Copies the last column and row into the padding, so filtering at the picture's right and
// bottom edges does not blend in the unused part of power-of-two storage.
void ofTexture::replicateEdges(const unsigned char* pixels) {
    GLenum format = formatFor(channels);
    size_t rowBytes = size_t(width) * channels;
    if (width < storageWidth) {
        for (int row = 0; row < height; ++row)
            std::memcpy(&columnScratch[size_t(row) * channels], pixels + row * rowBytes + rowBytes - channels,
                        channels);
        glTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, 1, height, format, GL_UNSIGNED_BYTE,
                        columnScratch.data());
    }
    if (height < storageHeight) {
        const unsigned char* lastRow = pixels + (height - 1) * rowBytes;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, width, 1, format, GL_UNSIGNED_BYTE, lastRow);
        if (width < storageWidth)
            glTexSubImage2D(GL_TEXTURE_2D, 0, width, height, 1, 1, format, GL_UNSIGNED_BYTE,
                            lastRow + rowBytes - channels);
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

    resetTextureMatrix();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    ofGraphicsDetail::drawArrays(GL_TRIANGLE_STRIP, 4, corners, 2, coords);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void ofTexture::bind() const {
    if (name == 0)
        return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    if (ofGetUsingNormalizedTexCoords())
        setTextureMatrixScale(float(width) / storageWidth, float(height) / storageHeight);
    else
        setTextureMatrixScale(1.0f / storageWidth, 1.0f / storageHeight);
}

void ofTexture::unbind() const {
    resetTextureMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
