#include "ofxCvPiCam.h"

#include "ofLog.h"

#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>

void FrameHandOver::publish(cv::Mat& frame) {
    {
        std::lock_guard<std::mutex> lock(newestGuard);
        cv::swap(newest, frame);
    }
    published.fetch_add(1, std::memory_order_relaxed);
}

void FrameHandOver::takeNewest(cv::Mat& into) const {
    std::lock_guard<std::mutex> lock(newestGuard);
    if (newest.empty()) {
        into.release();
        return;
    }
    newest.copyTo(into);
}

void CapturedFrameConverter::convert(const cv::Mat& captured, cv::Mat& delivered) {
    const cv::Mat* source = &captured;
    if (captured.size() != size) {
        cv::resize(captured, resized, size, 0, 0, cv::INTER_LINEAR);
        source = &resized;
    }
    const int channels = source->channels();
    if (color) {
        const int code = channels == 1   ? cv::COLOR_GRAY2RGB
                         : channels == 4 ? cv::COLOR_BGRA2RGB
                                         : cv::COLOR_BGR2RGB;
        cv::cvtColor(*source, delivered, code);
    } else if (channels == 1) {
        source->copyTo(delivered);
    } else {
        cv::cvtColor(*source, delivered, channels == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    }
}

ofxCvPiCam::~ofxCvPiCam() {
    close();
}

void ofxCvPiCam::setup(int w, int h, bool color) {
    close();
    width = w;
    height = h;
    if (!openDevice(color)) {
        return;
    }
    capturing = true;
    captureThread = std::thread(&ofxCvPiCam::captureLoop, this, cv::Size(w, h), color);
}

void ofxCvPiCam::close() {
    capturing = false;
    if (captureThread.joinable()) {
        captureThread.join();
    }
    device.release();
}

bool ofxCvPiCam::openDevice(bool color) {
    const std::string path = "/dev/video" + std::to_string(deviceID);
    // Checked first so a missing camera gets a plain reason instead of the backend's warnings.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        ofLogError("ofxCvPiCam") << "no camera at " << path;
        return false;
    }
    if (!device.open(deviceID, cv::CAP_V4L2)) {
        ofLogError("ofxCvPiCam") << "cannot open " << path << " through V4L2";
        return false;
    }
    device.set(cv::CAP_PROP_FRAME_WIDTH, width);
    device.set(cv::CAP_PROP_FRAME_HEIGHT, height);
    device.set(cv::CAP_PROP_FPS, 30);
    ofLogNotice("ofxCvPiCam") << "opened " << path << " at " << device.get(cv::CAP_PROP_FRAME_WIDTH) << " x "
                              << device.get(cv::CAP_PROP_FRAME_HEIGHT) << ", " << device.get(cv::CAP_PROP_FPS)
                              << " fps; delivering " << width << " x " << height
                              << (color ? " colour" : " grey");
    return true;
}

void ofxCvPiCam::captureLoop(cv::Size size, bool color) {
    // A few failed reads in a row can happen while the sensor starts; many mean it is gone.
    constexpr int failuresBeforeGivingUp = 10;
    int failures = 0;
    CapturedFrameConverter converter(size, color);
    cv::Mat captured, delivered;
    while (capturing.load()) {
        if (!device.read(captured) || captured.empty()) {
            if (++failures >= failuresBeforeGivingUp) {
                ofLogError("ofxCvPiCam") << "the camera stopped delivering frames";
                return;
            }
            continue;
        }
        failures = 0;
        converter.convert(captured, delivered);
        frames.publish(delivered);
    }
}
