#include "ofImage.h"

#include "ofGL.h"
#include "ofLog.h"
#include "ofPictureFile.h"
#include "ofUtils.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

bool glContextIsCurrent() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

ofImageType typeForChannels(int channels) {
    switch (channels) {
    case 1:
        return OF_IMAGE_GRAYSCALE;
    case 3:
        return OF_IMAGE_COLOR;
    case 4:
        return OF_IMAGE_COLOR_ALPHA;
    default:
        return OF_IMAGE_UNDEFINED;
    }
}

// The graphics card's largest texture side, or 0 while no GL context tells it.
int largestTextureSide() {
    if (!glContextIsCurrent())
        return 0;
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

} // namespace

int ofImage::channelsOf(ofImageType type) {
    switch (type) {
    case OF_IMAGE_GRAYSCALE:
        return 1;
    case OF_IMAGE_COLOR:
        return 3;
    case OF_IMAGE_COLOR_ALPHA:
        return 4;
    default:
        return 0;
    }
}

ofImage::ofImage(const ofImage& other) {
    *this = other;
}

ofImage& ofImage::operator=(const ofImage& other) {
    if (this == &other)
        return *this;
    if (!other.isAllocated()) {
        clear();
        return *this;
    }
    takeOwnedPixels(other.width, other.height, other.type);
    std::memcpy(pixels, other.pixels, ownedPixels.size());
    // A copy gets its own texture when it is first drawn, not when it is made.
    uploadPending = true;
    return *this;
}

ofImage::ofImage(ofImage&& other) noexcept {
    *this = std::move(other);
}

ofImage& ofImage::operator=(ofImage&& other) noexcept {
    if (this == &other)
        return *this;
    bool external = other.pixels && other.pixels != other.ownedPixels.data();
    ownedPixels = std::move(other.ownedPixels);
    pixels = external ? other.pixels : (ownedPixels.empty() ? nullptr : ownedPixels.data());
    width = other.width;
    height = other.height;
    type = other.type;
    texture = std::move(other.texture);
    uploadPending = other.uploadPending;
    other.ownedPixels.clear();
    other.pixels = nullptr;
    other.width = other.height = 0;
    other.type = OF_IMAGE_UNDEFINED;
    other.uploadPending = false;
    return *this;
}

bool ofImage::loadImage(const std::string& path) {
    const int largestSide = largestTextureSide();
    const ofPictureFile file = ofPictureFile::read(ofToDataPath(path), largestSide);
    bool loaded = !file.pixels.empty();
    if (loaded) {
        try {
            takeOwnedPixels(file.pixels.cols, file.pixels.rows, typeForChannels(file.pixels.channels()));
            std::memcpy(pixels, file.pixels.data, ownedPixels.size());
        } catch (const std::bad_alloc&) {
            loaded = false;
        }
    }
    if (!loaded) {
        ofLogError("ofImage") << "loadImage(): couldn't load image from \"" << path << "\"";
        clear();
        return false;
    }
    // Larger than the card can hold, it would draw as a plain rectangle.
    if (file.scaled()) {
        ofLogNotice("ofImage") << "loadImage(): \"" << path << "\" is " << file.fileWidth << " x "
                               << file.fileHeight << " pixels, more than the largest texture of "
                               << largestSide << ": scaled down to " << width << " x " << height;
    }
    update();
    return true;
}

void ofImage::allocate(int w, int h, ofImageType newType) {
    if (w <= 0 || h <= 0 || channelsOf(newType) == 0) {
        clear();
        return;
    }
    takeOwnedPixels(w, h, newType);
    std::fill(ownedPixels.begin(), ownedPixels.end(), 0);
    // Uploaded when first drawn or bound: a blank picture that is loaded over or never drawn
    // (a player's portrait before its file is read) costs no texture.
    uploadPending = true;
}

void ofImage::setFromExternalPixels(unsigned char* external, int w, int h, ofImageType newType) {
    if (!external || w <= 0 || h <= 0 || channelsOf(newType) == 0) {
        clear();
        return;
    }
    ownedPixels.clear();
    pixels = external;
    width = w;
    height = h;
    type = newType;
}

void ofImage::update() {
    uploadPending = isAllocated();
    uploadWhenPossible();
}

void ofImage::uploadWhenPossible() const {
    if (!uploadPending || !glContextIsCurrent())
        return;
    texture.loadData(pixels, width, height, channelsOf(type));
    uploadPending = false;
}

void ofImage::draw(float x, float y) const {
    draw(x, y, float(width), float(height));
}

void ofImage::draw(float x, float y, float w, float h) const {
    if (!isAllocated())
        return;
    uploadWhenPossible();
    texture.draw(x, y, w, h);
}

ofTexture& ofImage::getTextureReference() {
    uploadWhenPossible();
    return texture;
}

void ofImage::clear() {
    ownedPixels.clear();
    ownedPixels.shrink_to_fit();
    pixels = nullptr;
    width = height = 0;
    type = OF_IMAGE_UNDEFINED;
    texture.clear();
    uploadPending = false;
}

void ofImage::takeOwnedPixels(int w, int h, ofImageType newType) {
    ownedPixels.resize(size_t(w) * h * channelsOf(newType));
    pixels = ownedPixels.data();
    width = w;
    height = h;
    type = newType;
}
