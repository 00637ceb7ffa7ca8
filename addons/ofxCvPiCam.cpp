#include "ofxCvPiCam.h"

#include "CaptureModule.h"
#include "ofAddressSpace.h"
#include "ofLog.h"
#include "ofTerminationSignals.h"

#include <opencv2/imgproc.hpp>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The capture module and the libraries it brings (about 100 MiB mapped), the capture thread's stack
// and the device's buffers.
constexpr std::size_t cameraNeed = std::size_t(160) << 20;

std::string devicePath(int id) {
    return "/dev/video" + std::to_string(id);
}

// Loading the capture module brings the capture libraries in, which takes a while, so it happens on
// the capture thread too, beside the rest of start-up.
ofxCvPiCam::DeviceOpener openThroughModule(int id, cv::Size size, bool color) {
    return [id, size, color](const std::atomic<bool>& capturing) -> std::unique_ptr<CaptureDevice> {
        const std::string path = devicePath(id);
        const CaptureModule& module = CaptureModule::besideProgram();
        if (!module.loaded()) {
            ofLogError("ofxCvPiCam") << "cannot open " << path << ": " << module.loadError();
            return nullptr;
        }
        // Each step takes a while; a camera closed meanwhile (the program ending) wants no device,
        // nor a line after its last.
        if (!capturing.load())
            return nullptr;
        std::unique_ptr<CaptureDevice> device = module.open(id, size.width, size.height, 30);
        if (!device) {
            ofLogError("ofxCvPiCam") << "cannot open " << path << " through V4L2";
            return nullptr;
        }
        if (!capturing.load())
            return nullptr;
        ofLogNotice("ofxCvPiCam") << "opened " << path << " at " << device->frameWidth() << " x "
                                  << device->frameHeight() << ", " << device->framesPerSecond()
                                  << " fps; delivering " << size.width << " x " << size.height
                                  << (color ? " colour" : " grey");
        return device;
    };
}

// The capture thread's work, on what it shares with the camera: it may be left behind by close and
// outlive the camera, so it touches nothing else.
void capture(const std::atomic<bool>& capturing, FrameHandOver& frames,
             const ofxCvPiCam::DeviceOpener& openDevice, cv::Size size, bool color) {
    const std::unique_ptr<CaptureDevice> device = openDevice(capturing);
    if (!device)
        return;
    // A few failed reads in a row can happen while the sensor starts; many mean it is gone.
    constexpr int failuresBeforeGivingUp = 10;
    int failures = 0;
    CapturedFrameConverter converter(size, color);
    cv::Mat captured, delivered;
    while (capturing.load()) {
        const bool read = device->read(captured) && !captured.empty();
        // Closed while the read waited: whatever it brought is for no one.
        if (!capturing.load())
            return;
        if (!read) {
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

} // namespace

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
    // A program asked to end while it starts opens no more devices.
    if (ofTerminationSignals::logCaught())
        return;
    // Checked first so a missing camera gets a plain reason instead of the backend's warnings.
    std::error_code ignored;
    const std::string path = devicePath(deviceID);
    if (!std::filesystem::exists(path, ignored)) {
        ofLogError("ofxCvPiCam") << "no camera at " << path;
        return;
    }
    if (!ofAddressSpace::hasRoomBesideReserve(cameraNeed)) {
        ofLogError("ofxCvPiCam") << "cannot open " << path << ": no memory left for the camera ("
                                 << ofAddressSpace::needBesideReserve(cameraNeed) << ")";
        return;
    }
    setup(w, h, color, openThroughModule(deviceID, cv::Size(w, h), color));
}

void ofxCvPiCam::setup(int w, int h, bool color, DeviceOpener openDevice) {
    close();
    width = w;
    height = h;
    // A program asked to end while it starts opens no more devices.
    if (ofTerminationSignals::logCaught())
        return;
    capturing = std::make_shared<std::atomic<bool>>(true);
    captureThread = ofDeviceThread([capturing = capturing, frames = frames,
                                    openDevice = std::move(openDevice), size = cv::Size(w, h), color] {
        // Thrown on this thread (memory that runs out for a frame, a device library's own error), it
        // would end the program; the camera stops instead.
        try {
            capture(*capturing, *frames, openDevice, size, color);
        } catch (const std::exception& error) {
            if (capturing->load())
                ofLogError("ofxCvPiCam") << "the camera stopped: " << error.what();
        }
    });
    if (!captureThread.started())
        ofLogError("ofxCvPiCam") << "cannot open the camera: no thread could be made to read it";
}

void ofxCvPiCam::close() {
    if (capturing)
        capturing->store(false);
    captureThread.waitFor(ofDeviceThread::exitWait);
    capturing.reset();
}
