#pragma once
#include "SharedData.h"
#include "ofVectorMath.h"
#include "ofxCv.h"

#include <opencv2/core.hpp>

// The vision work "space" and "flow" do first in every update: take the newest frame, mirror it,
// make it the display picture, scale a copy by flowScale and run the optical flow on that copy.
// Each mode passes its own flow object and mirrored picture. Returns false, having done nothing
// beyond the take, when there is no frame yet.
bool runMirroredCameraStep(SharedData& shared, ofxCv::FlowFarneback& flow, float flowScale, cv::Mat& mirrored);

// A window position (or length) in the flow field's units, from the window's size right now.
float windowXToFlowField(const SharedData& shared, float flowScale, float sx);
float windowYToFlowField(const SharedData& shared, float flowScale, float sy);
