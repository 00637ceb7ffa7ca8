/*
 * Implements the capture module's single exported entry point: it builds an OpenCV capture on the
 * V4L2 backend, asks for the requested size and rate, and hands the caller a heap-allocated
 * CaptureDevice or null.
 */
#include "CaptureDevice.h"

#include <opencv2/videoio.hpp>

#include <memory>

namespace {

class V4L2CaptureDevice : public CaptureDevice {
  public:
    bool open(int deviceID, int width, int height, int fps) {
        if (!capture.open(deviceID, cv::CAP_V4L2))
            return false;
        // The set results are ignored; the device may settle on other values, which the three
        // getters report.
        capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
        capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
        capture.set(cv::CAP_PROP_FPS, fps);
        return true;
    }

    bool read(cv::Mat& frame) override { return capture.read(frame); }
    double frameWidth() const override { return capture.get(cv::CAP_PROP_FRAME_WIDTH); }
    double frameHeight() const override { return capture.get(cv::CAP_PROP_FRAME_HEIGHT); }
    double framesPerSecond() const override { return capture.get(cv::CAP_PROP_FPS); }

  private:
    cv::VideoCapture capture;
};

} // namespace

extern "C" __attribute__((visibility("default"))) CaptureDevice*
quillmereOpenCaptureDevice(int deviceID, int width, int height, int fps) {
    // Whatever OpenCV throws stays here: the caller sees a device or null.
    try {
        auto device = std::make_unique<V4L2CaptureDevice>();
        // release hands ownership to the caller; on failure the unique_ptr deletes the device.
        return device->open(deviceID, width, height, fps) ? device.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}
