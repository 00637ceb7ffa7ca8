#pragma once
#include <opencv2/core.hpp>

// A camera opened by the capture module (capture/V4L2CaptureDevice.cpp). The module alone links
// OpenCV's video input and the hundreds of libraries behind it, so the program loads them only
// when a camera is there to read, on the capture thread.
class CaptureDevice {
  public:
    virtual ~CaptureDevice() = default;
    // The next frame as the device gives it (blue, green, red order); false when none came.
    virtual bool read(cv::Mat& frame) = 0;
    // What the device settled on, which may differ from what was asked.
    virtual double frameWidth() const = 0;
    virtual double frameHeight() const = 0;
    virtual double framesPerSecond() const = 0;
};

// The module's one entry point: opens /dev/video<deviceID> through V4L2 and asks for the size and
// rate; null when the device cannot be opened.
extern "C" {
using OpenCaptureDeviceFunction = CaptureDevice* (*)(int deviceID, int width, int height, int fps);
}
#define QUILLMERE_OPEN_CAPTURE_DEVICE "quillmereOpenCaptureDevice"
