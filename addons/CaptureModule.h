#pragma once
#include "CaptureDevice.h"

#include <filesystem>
#include <memory>
#include <string>

// The shared module that opens cameras, loaded with dlopen on first use rather than linked, so
// its libraries cost nothing before the program's first frame. It is never unloaded: a device it
// made may outlive any one user of it.
class CaptureModule {
  public:
    // The module beside the running executable (found through /proc/self/exe), loaded once for
    // the whole process, whichever thread asks first.
    static const CaptureModule& besideProgram();

    explicit CaptureModule(const std::filesystem::path& file);
    CaptureModule(const CaptureModule&) = delete;
    CaptureModule& operator=(const CaptureModule&) = delete;

    bool loaded() const { return openFunction != nullptr; }
    // Why the module could not be loaded; empty when it was.
    const std::string& loadError() const { return error; }

    // Null when the module is not loaded or the device cannot be opened.
    std::unique_ptr<CaptureDevice> open(int deviceID, int width, int height, int fps) const;

  private:
    OpenCaptureDeviceFunction openFunction = nullptr;
    std::string error;
};
