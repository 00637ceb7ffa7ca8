#pragma once
#include "CaptureDevice.h"
#include "ofDeviceThread.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Passes the newest complete frame from the capture thread to the main thread. The lock is held
// only for a buffer exchange (publish) or one frame copy (take), so neither side waits longer.
class FrameHandOver {
  public:
    // The capture thread's side: `frame` becomes the newest frame and, in exchange, receives the
    // buffer of the frame it replaces, so a steady stream of frames allocates nothing.
    void publish(cv::Mat& frame);

    // Copies the newest frame into `into` (emptied before the first frame); never waits for a new
    // one, so two takes between two deliveries give the same picture.
    void takeNewest(cv::Mat& into) const;

    uint64_t framesPublished() const { return published.load(std::memory_order_relaxed); }

  private:
    mutable std::mutex newestGuard;
    cv::Mat newest;
    std::atomic<uint64_t> published{0};
};

// Turns a picture as OpenCV captures it (BGR order, the device's size) into a delivered frame:
// the requested size, in red, green, blue order or grey.
class CapturedFrameConverter {
  public:
    CapturedFrameConverter(cv::Size size, bool color) : size(size), color(color) {}
    // Writes into `delivered`, reusing its buffer when it already has the right size.
    void convert(const cv::Mat& captured, cv::Mat& delivered);

  private:
    cv::Size size;
    bool color;
    cv::Mat resized;
};

// A V4L2 camera read on a thread of its own, frames in red, green, blue order (or grey).
class ofxCvPiCam {
  public:
    // Opens the device on the capture thread; null, once it has logged why, when it cannot.
    // `capturing` turns false when the camera is closed meanwhile: no device is wanted then.
    using DeviceOpener = std::function<std::unique_ptr<CaptureDevice>(const std::atomic<bool>& capturing)>;

    ofxCvPiCam() = default;
    ofxCvPiCam(const ofxCvPiCam&) = delete;
    ofxCvPiCam& operator=(const ofxCvPiCam&) = delete;
    ~ofxCvPiCam();

    // Which /dev/videoN setup opens; 0 unless changed before setup.
    void setDeviceID(int id) { deviceID = id; }

    // Starts the capture thread, which opens the camera. A camera that is not there, that the thread
    // cannot open, or that memory is too short for beside what the running program needs, is logged
    // as an error and never delivers a frame. Once the program is to end, nothing is opened.
    void setup(int width, int height, bool color);
    // The same with frames read from whatever `openDevice` opens instead of /dev/videoN.
    void setup(int width, int height, bool color, DeviceOpener openDevice);
    // Stops the capture thread. A thread held in the device (a camera that stopped delivering, a
    // module still loading) is waited for no longer than ofDeviceThread::exitWait and then left
    // behind: it delivers nothing more.
    void close();

    void takeNewest(cv::Mat& into) const { frames->takeNewest(into); }
    FrameHandOver& handOver() { return *frames; }

    int width = 0, height = 0;

  private:
    int deviceID = 0;
    // Shared with the capture thread, which may outlive the camera.
    std::shared_ptr<FrameHandOver> frames = std::make_shared<FrameHandOver>();
    // The running capture thread's own stop flag, so a thread left behind by close never starts
    // again with the next setup.
    std::shared_ptr<std::atomic<bool>> capturing;
    ofDeviceThread captureThread;
};
