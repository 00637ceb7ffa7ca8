/*
 * Wraps OpenCV for the program's picture work: dense Farneback flow between consecutive frames
 * with vectors summed or averaged over a region, external contours filtered by area, drawing a
 * matrix through a texture kept per channel count, viewing a matrix as an ofImage, and an absolute
 * difference that shapes its operands first. FlowFarneback keeps the previous grey picture and the
 * last field between calls, and ContourFinder keeps its grey and binary buffers and kept contours
 * until the next search.
 */
#include "ofxCv.h"

#include "ofImage.h"
#include "ofTexture.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

namespace ofxCv {

namespace {

// 1 channel is copied as it is; 3 and 4 channels are read as red, green, blue (and alpha).
void toGrey(const cv::Mat& picture, cv::Mat& grey) {
    // Any other channel count, 2 included, is copied unchanged.
    switch (picture.channels()) {
    case 3:
        cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
        break;
    case 4:
        cv::cvtColor(picture, grey, cv::COLOR_RGBA2GRAY);
        break;
    default:
        picture.copyTo(grey);
        break;
    }
}

} // namespace

void FlowFarneback::calcOpticalFlow(cv::Mat next) {
    if (next.empty()) {
        return;
    }
    toGrey(next, current);
    if (!previous.empty() && previous.size() == current.size()) {
        // The last field seeds the search only when it matches this picture's size.
        const bool seeded = !flow.empty() && flow.size() == current.size() && flow.type() == CV_32FC2;
        // Arguments in OpenCV's order: each pyramid level half the size of the one above, 4
        // levels, an 8-pixel averaging window, 2 iterations per level, a 7-pixel polynomial
        // neighbourhood with sigma 1.5.
        cv::calcOpticalFlowFarneback(previous, current, flow, 0.5, 4, 8, 2, 7, 1.5,
                                     seeded ? cv::OPTFLOW_USE_INITIAL_FLOW : 0);
    }
    // Runs even after a size change, so previous always holds this picture and the new size gives
    // a field from the next frame on; current keeps the old buffer for toGrey to reuse.
    cv::swap(previous, current);
}

ofVec2f FlowFarneback::getAverageFlow() {
    return getAverageFlowInRegion(ofRectangle(0, 0, float(flow.cols), float(flow.rows)));
}

ofVec2f FlowFarneback::getAverageFlowInRegion(const ofRectangle& region) {
    if (!hasFlow()) {
        return ofVec2f();
    }
    // Example: region (1.7, 0, 2.9, 2) sums columns 1 to 2 of rows 0 to 1 via sumOver(1, 0, 2, 2),
    // then divides by 5.8, not by the 4 pixels summed.
    const ofVec2f sum = sumOver(int(region.x), int(region.y), int(region.width), int(region.height));
    const float area = region.width * region.height;
    return area == 0 ? sum : sum / area;
}

ofVec2f FlowFarneback::getTotalFlow() {
    if (!hasFlow()) {
        return ofVec2f();
    }
    return sumOver(0, 0, flow.cols, flow.rows);
}

ofVec2f FlowFarneback::sumOver(int x, int y, int width, int height) const {
    // Clamped to the field: a region partly outside sums only its inside pixels, one wholly
    // outside or of negative width gives (0, 0).
    const int left = std::max(x, 0), right = std::min(x + width, flow.cols);
    const int top = std::max(y, 0), bottom = std::min(y + height, flow.rows);
    double sumX = 0, sumY = 0;
    for (int row = top; row < bottom; ++row) {
        const cv::Point2f* vectors = flow.ptr<cv::Point2f>(row);
        for (int column = left; column < right; ++column) {
            sumX += vectors[column].x;
            sumY += vectors[column].y;
        }
    }
    return ofVec2f(float(sumX), float(sumY));
}

void ContourFinder::setMinAreaRadius(float radius) {
    // Example: radius 10 gives an area of about 314.16 square pixels.
    minArea = float(CV_PI) * radius * radius;
}

void ContourFinder::setMaxAreaRadius(float radius) {
    maxArea = float(CV_PI) * radius * radius;
}

void ContourFinder::setInvert(bool invert) {
    inverted = invert;
}

void ContourFinder::setThreshold(float threshold) {
    thresholdValue = threshold;
}

void ContourFinder::findContours(cv::Mat img) {
    contours.clear();
    if (img.empty()) {
        return;
    }
    const cv::Mat* source = &img;
    if (img.channels() != 1) {
        toGrey(img, grey);
        source = &grey;
    }
    cv::threshold(*source, binary, thresholdValue, 255, inverted ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY);
    // A float or 16-bit source thresholds to its own depth, but findContours needs an 8-bit
    // single-channel picture.
    if (binary.depth() != CV_8U) {
        binary.convertTo(binary, CV_8U);
    }
    // Only outermost outlines, with every boundary point; found is scratch, and the contours that
    // pass are moved out of it.
    cv::findContours(binary, found, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    for (auto& contour : found) {
        const double area = cv::contourArea(contour);
        // Both limits are inclusive.
        if (area >= minArea && area <= maxArea) {
            contours.push_back(std::move(contour));
        }
    }
}

std::vector<cv::Point> ContourFinder::getConvexHull(unsigned int i) const {
    std::vector<cv::Point> hull;
    if (i < contours.size()) {
        cv::convexHull(contours[i], hull);
    }
    return hull;
}

namespace {

// One texture per channel count: a screen that draws a colour and a grey picture every frame
// (the settings mode) then reuses both instead of reallocating one twice a frame.
ofTexture& drawMatTexture(int channels) {
    // Indexed by channel count; drawMat passes only 1, 3 or 4, so five entries leave room for
    // index 4.
    static ofTexture textures[5];
    return textures[channels];
}

} // namespace

void drawMat(const cv::Mat& mat, float x, float y) {
    drawMat(mat, x, y, float(mat.cols), float(mat.rows));
}

void drawMat(const cv::Mat& mat, float x, float y, float w, float h) {
    const int channels = mat.channels();
    if (mat.empty() || (channels != 1 && channels != 3 && channels != 4)) {
        return;
    }
    // The texture wants tightly packed 8-bit rows.
    static cv::Mat packed;
    const cv::Mat* source = &mat;
    if (mat.depth() != CV_8U) {
        // convertTo rounds and saturates to 0 to 255 without scaling, so a float value of 0.6
        // becomes 1.
        mat.convertTo(packed, CV_8U);
        source = &packed;
    } else if (!mat.isContinuous()) {
        mat.copyTo(packed);
        source = &packed;
    }
    ofTexture& texture = drawMatTexture(channels);
    texture.loadData(source->data, source->cols, source->rows, channels);
    texture.draw(x, y, w, h);
}

void toOf(cv::Mat mat, ofImage& image) {
    if (mat.empty()) {
        image.clear();
        return;
    }
    // Two channels, or more than four, are taken as colour.
    const ofImageType type = mat.channels() == 1   ? OF_IMAGE_GRAYSCALE
                             : mat.channels() == 4 ? OF_IMAGE_COLOR_ALPHA
                                                   : OF_IMAGE_COLOR;
    if (!image.isAllocated() || int(image.getWidth()) != mat.cols || int(image.getHeight()) != mat.rows ||
        image.getImageType() != type) {
        image.allocate(mat.cols, mat.rows, type);
    }
    image.setFromExternalPixels(mat.data, mat.cols, mat.rows, type);
}

void absdiff(cv::Mat& a, cv::Mat& b, cv::Mat& dst) {
    if (b.size() != a.size() || b.type() != a.type()) {
        // Zeroed so that nothing reads uninitialised memory; callers must not rely on it.
        b.create(a.size(), a.type());
        b.setTo(cv::Scalar::all(0));
    }
    if (dst.size() != a.size() || dst.type() != a.type()) {
        dst.create(a.size(), a.type());
    }
    // With an empty a, b and dst are re-created empty and nothing is computed.
    if (!a.empty()) {
        cv::absdiff(a, b, dst);
    }
}

} // namespace ofxCv
