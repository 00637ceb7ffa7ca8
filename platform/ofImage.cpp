#include "ofImage.h"

#include "ofAddressSpace.h"
#include "ofGL.h"
#include "ofLog.h"
#include "ofPictureFile.h"
#include "ofTerminationSignals.h"
#include "ofUtils.h"

#include <SDL.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

using ofAddressSpace::inWords;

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

std::string fractionInWords(int reduction) {
    switch (reduction) {
    case 2:
        return "a half";
    case 4:
        return "a quarter";
    default:
        return "an eighth";
    }
}

// What the log says, after the picture's name, of why a file was not read; empty when the file
// itself was the trouble (missing, unreadable, no PNG or JPEG, damaged).
std::string whyRefused(const ofPictureFile& file) {
    const std::string size =
        "is " + std::to_string(file.fileWidth) + " x " + std::to_string(file.fileHeight) + " pixels";
    const std::string atItsSize =
        file.reduction > 1 ? " at " + fractionInWords(file.reduction) + " of its size" : "";
    switch (file.refusal) {
    case ofPictureFile::tooManyPixels:
        return size + ", more than the " + std::to_string(ofLargestPicturePixels) + " a picture may have";
    case ofPictureFile::overMemoryLimit:
        return size + ", which would take " + inWords(file.bytesNeeded, ofAddressSpace::Rounding::up) +
               " to decode" + (file.reduction > 1 ? " even" : "") + atItsSize + ", more than the " +
               inWords(ofGetPictureMemoryLimit()) + " a picture may take";
    case ofPictureFile::shortOfMemory: {
        const std::string need = size + ", which would take " +
                                 inWords(file.bytesNeeded, ofAddressSpace::Rounding::up) + " to load" +
                                 atItsSize;
        const std::size_t left = ofAddressSpace::left();
        const std::size_t reserve = ofAddressSpace::runningReserve;
        // Without a limit, it is the address space itself that has no room (as on a 32-bit board).
        if (left == SIZE_MAX)
            return need + ", and the address space has no room for it beside what the running program needs";
        return need + ", and only " +
               inWords(left > reserve ? left - reserve : 0, ofAddressSpace::Rounding::down) +
               " are left beside what the running program needs";
    }
    default:
        return "";
    }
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
    std::memcpy(pixels, other.pixels, byteCount());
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
    const bool external = other.pixels && other.pixels != other.ownedPixels.get();
    ownedPixels = std::move(other.ownedPixels);
    ownedCapacity = other.ownedCapacity;
    pixels = external || !other.pixels ? other.pixels : ownedPixels.get();
    width = other.width;
    height = other.height;
    type = other.type;
    texture = std::move(other.texture);
    uploadPending = other.uploadPending;
    other.ownedCapacity = 0;
    other.pixels = nullptr;
    other.width = other.height = 0;
    other.type = OF_IMAGE_UNDEFINED;
    other.uploadPending = false;
    return *this;
}

bool ofImage::loadImage(const std::string& path) {
    // A program asked to end has no use for more pictures; not reading one is no error.
    if (ofTerminationSignals::logCaught()) {
        clear();
        return false;
    }
    const int largestSide = largestTextureSide();
    bool loaded = false;
    std::string scaling, refusal;
    try {
        ofPictureFile file = ofPictureFile::read(ofToDataPath(path), largestSide);
        refusal = whyRefused(file);
        if (!file.pixels.empty()) {
            takeOwnedPixels(file.pixels.cols, file.pixels.rows, typeForChannels(file.pixels.channels()));
            std::memcpy(pixels, file.pixels.data, byteCount());
            // Larger than the card can hold, it would draw as a plain rectangle; larger than the
            // memory a picture may take to decode, it was read smaller.
            if (file.scaled()) {
                std::string why;
                if (largestSide > 0 && (file.fileWidth > std::uint64_t(largestSide) ||
                                        file.fileHeight > std::uint64_t(largestSide)))
                    why = "the largest texture of " + std::to_string(largestSide);
                if (file.reducedForMemory)
                    why += (why.empty() ? "" : " and more than ") + inWords(ofGetPictureMemoryLimit()) +
                           " to decode";
                scaling = std::to_string(file.fileWidth) + " x " + std::to_string(file.fileHeight) +
                          " pixels, more than " + why + ": scaled down to " + std::to_string(width) + " x " +
                          std::to_string(height);
            }
            // Not held twice while the texture is made.
            file.pixels.release();
            uploadPending = true;
            loaded = uploadPendingPixels();
        }
    } catch (const std::bad_alloc&) {
        loaded = false;
    }
    if (!loaded) {
        ofLogError("ofImage") << "loadImage(): couldn't load image from \"" << path << "\"";
        if (!refusal.empty())
            ofLogError("ofImage") << "loadImage(): \"" << path << "\" " << refusal;
        clear();
        return false;
    }
    if (!scaling.empty())
        ofLogNotice("ofImage") << "loadImage(): \"" << path << "\" is " << scaling;
    return true;
}

void ofImage::allocate(int w, int h, ofImageType newType) {
    if (w <= 0 || h <= 0 || channelsOf(newType) == 0) {
        clear();
        return;
    }
    takeOwnedPixels(w, h, newType);
    std::memset(pixels, 0, byteCount());
    // Uploaded when first drawn or bound: a blank picture that is loaded over or never drawn
    // (a player's portrait before its file is read) costs no texture.
    uploadPending = true;
}

void ofImage::setFromExternalPixels(unsigned char* external, int w, int h, ofImageType newType) {
    if (!external || w <= 0 || h <= 0 || channelsOf(newType) == 0) {
        clear();
        return;
    }
    pixels = external;
    width = w;
    height = h;
    type = newType;
}

void ofImage::update() {
    uploadPending = isAllocated();
    uploadWhenPossible();
}

bool ofImage::uploadPendingPixels() const {
    if (!uploadPending || !glContextIsCurrent())
        return true;
    uploadPending = false;
    return texture.loadData(pixels, width, height, channelsOf(type));
}

void ofImage::uploadWhenPossible() const {
    // Tried once: a picture whose texture cannot be made draws nothing, rather than trying again
    // every frame.
    if (!uploadPendingPixels()) {
        ofLogError("ofImage")
            << "no texture for a " << width << " x " << height
            << " picture (no memory for it, or larger than the card takes): it is not drawn";
    }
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
    ownedPixels.reset();
    ownedCapacity = 0;
    pixels = nullptr;
    width = height = 0;
    type = OF_IMAGE_UNDEFINED;
    texture.clear();
    uploadPending = false;
}

std::size_t ofImage::byteCount() const {
    return std::size_t(width) * height * channelsOf(type);
}

void ofImage::takeOwnedPixels(int w, int h, ofImageType newType) {
    const std::size_t bytes = std::size_t(w) * h * channelsOf(newType);
    if (bytes > ownedCapacity) {
        // Left as it was when there is no memory for the new room. Not zeroed: whoever asked for
        // it writes all of it.
        std::unique_ptr<unsigned char[]> room(new unsigned char[bytes]);
        ownedPixels = std::move(room);
        ownedCapacity = bytes;
    }
    pixels = ownedPixels.get();
    width = w;
    height = h;
    type = newType;
}
