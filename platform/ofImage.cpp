#include "ofImage.h"

#include "ofLog.h"
#include "ofUtils.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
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

// Read here rather than by the decoder, which would print its own warnings about missing files.
cv::Mat decodeFile(const std::string& filePath) {
    std::ifstream file(filePath, std::ios::binary);
    if (!file)
        return cv::Mat();
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (bytes.empty())
        return cv::Mat();
    return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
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
    cv::Mat decoded = decodeFile(ofToDataPath(path));
    if (decoded.empty()) {
        ofLogError("ofImage") << "loadImage(): couldn't load image from \"" << path << "\"";
        clear();
        return false;
    }
    cv::Mat ordered = toEightBitRgbOrder(decoded);
    takeOwnedPixels(ordered.cols, ordered.rows, typeForChannels(ordered.channels()));
    std::memcpy(pixels, ordered.data, ownedPixels.size());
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
