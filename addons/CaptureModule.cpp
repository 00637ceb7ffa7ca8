#include "CaptureModule.h"

#include "ofFile.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Empty when the running executable cannot be found: the module is then not loaded at all, rather
// than looked for in the working directory or the library path, which are not ours to trust.
std::filesystem::path executableDirectory() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    return std::filesystem::path(std::string(buffer, std::size_t(length))).parent_path();
}

} // namespace

const CaptureModule& CaptureModule::besideProgram() {
    static const CaptureModule module(executableDirectory() / QUILLMERE_CAPTURE_MODULE);
    return module;
}

CaptureModule::CaptureModule(const std::filesystem::path& file) {
    if (!file.is_absolute()) {
        error = file.string() + ": the program's own folder is unknown (/proc/self/exe unreadable)";
        return;
    }
    // The loader would open anything: a FIFO would hold it (and the capture thread, and the exit
    // that waits for it) until someone writes to it. So only a regular file gets that far.
    if (const std::string problem = ofRegularFileProblem(file.string()); !problem.empty()) {
        error = file.string() + ": " + problem;
        return;
    }
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : file.string() + ": cannot be loaded";
        return;
    }
    openFunction = reinterpret_cast<OpenCaptureDeviceFunction>(dlsym(handle, QUILLMERE_OPEN_CAPTURE_DEVICE));
    if (openFunction == nullptr)
        error = file.string() + ": no " QUILLMERE_OPEN_CAPTURE_DEVICE " in it";
}

std::unique_ptr<CaptureDevice> CaptureModule::open(int deviceID, int width, int height, int fps) const {
    if (openFunction == nullptr)
        return nullptr;
    return std::unique_ptr<CaptureDevice>(openFunction(deviceID, width, height, fps));
}
