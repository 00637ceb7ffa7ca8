#include "MirroredCameraStep.h"

#include "ofAppRunner.h"
#include "ofUtils.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

bool runMirroredCameraStep(SharedData& shared, ofxCv::FlowFarneback& flow, float flowScale, cv::Mat& mirrored) {
    shared.takeNewestFrame();
    if (!shared.hasFrame()) {
        return false;
    }
    cv::flip(shared.frame, mirrored, 1);
    ofxCv::toOf(mirrored, shared.image);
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
