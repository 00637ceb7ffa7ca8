#include "ofFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

  private:
    int fd;
};

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

} // namespace

std::string ofRegularFileProblem(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return "a name with a NUL byte in it";
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return "missing";
        return std::generic_category().message(errno);
    }
    if (!S_ISREG(named.st_mode))
        return std::string(kindOf(named.st_mode)) + ", not a regular file";
    return {};
}

ofFileBytes ofReadRegularFile(const std::string& path, std::size_t maxBytes) {
    ofFileBytes file;
    // Only a regular file is ever opened: opening a device can itself act (a watchdog starts
    // counting, a tape rewinds).
    if (!ofRegularFileProblem(path).empty())
        return file;
    // Examined again once open, so what is examined is what gets read; without O_NONBLOCK a FIFO
    // swapped in meanwhile would hold the open until someone writes to it.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (fd.get() < 0 || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return file;
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxBytes) {
        file.outcome = ofFileBytes::TooLarge;
        return file;
    }
    // The size is only a hint: a file may grow while it is read, and some report none at all.
    file.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t length = 0;
    for (;;) {
        if (length == file.bytes.size()) {
            if (length > maxBytes) {
                file.outcome = ofFileBytes::TooLarge;
                file.bytes.clear();
                return file;
            }
            file.bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(length * 2, 4096)));
        }
        const ssize_t got = read(fd.get(), &file.bytes[length], file.bytes.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.outcome = ofFileBytes::Unreadable;
            file.bytes.clear();
            return file;
        }
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    if (length > maxBytes) {
        file.outcome = ofFileBytes::TooLarge;
        file.bytes.clear();
        return file;
    }
    file.bytes.resize(length);
    file.outcome = ofFileBytes::Read;
    return file;
}
