#include "MirroredCameraStep.h"

#include "ofAppRunner.h"
#include "ofUtils.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// The display picture is kept in RGBA, which GL takes without repacking: the colour frame is
// widened straight into the picture's own pixels and mirrored there (a 4-byte pixel also mirrors
// several times faster than a 3-byte one), and `mirrored`, the 3-channel picture the flow works
// on, is narrowed back from it. Other frames take the plain road.
void mirrorIntoDisplayPicture(const cv::Mat& frame, ofImage& image, cv::Mat& mirrored) {
    if (frame.type() != CV_8UC3) {
        cv::flip(frame, mirrored, 1);
        ofxCv::toOf(mirrored, image);
        return;
    }
    if (!image.ownsPixels() || int(image.getWidth()) != frame.cols || int(image.getHeight()) != frame.rows ||
        image.getImageType() != OF_IMAGE_COLOR_ALPHA) {
        image.allocate(frame.cols, frame.rows, OF_IMAGE_COLOR_ALPHA);
    }
    cv::Mat display(frame.rows, frame.cols, CV_8UC4, image.getPixels());
    cv::cvtColor(frame, display, cv::COLOR_RGB2RGBA);
    cv::flip(display, display, 1);
    cv::cvtColor(display, mirrored, cv::COLOR_RGBA2RGB);
}

} // namespace

bool runMirroredCameraStep(SharedData& shared, ofxCv::FlowFarneback& flow, float flowScale, cv::Mat& mirrored) {
    shared.takeNewestFrame();
    if (!shared.hasFrame()) {
        return false;
    }
    mirrorIntoDisplayPicture(shared.frame, shared.image, mirrored);
    shared.image.update();

    const cv::Size flowSize(int(std::lround(float(shared.frame.cols) * flowScale)),
                            int(std::lround(float(shared.frame.rows) * flowScale)));
    cv::resize(mirrored, shared.small, flowSize, 0, 0, cv::INTER_LINEAR);
    flow.calcOpticalFlow(shared.small);
    return true;
}

float windowXToFlowField(const SharedData& shared, float flowScale, float sx) {
    return ofMap(sx, 0, float(ofGetWidth()), 0, float(shared.camWidth) * flowScale);
}

float windowYToFlowField(const SharedData& shared, float flowScale, float sy) {
    return ofMap(sy, 0, float(ofGetHeight()), 0, float(shared.camHeight) * flowScale);
}
