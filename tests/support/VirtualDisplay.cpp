/*
 * Runs a private Xvfb server as a child process and learns its display number through a pipe
 * handed over with -displayfd. Every later tool call goes through run, which sets DISPLAY for the
 * shell command and turns any non-zero exit into nullopt. windowGeometry, screenshot, click and
 * key each build one X tool command on top of run. The constructor leaves name_ empty on any
 * failure. The destructor stops and reaps the server and removes the scratch folder, which holds
 * the server log and the screenshot file.
 */
#include "VirtualDisplay.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the integer after the first occurrence of label, or -1 when the label is absent; atoi
// skips the whitespace that follows the colon.
int numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

} // namespace

VirtualDisplay::VirtualDisplay(int width, int height) : width_(width), height_(height) {
    char pattern[] = "/tmp/quillmere-display-XXXXXX";
    // If the folder cannot be made, folder_, name_ and server_ keep their empty values and no
    // server starts.
    if (mkdtemp(pattern) == nullptr)
        return;
    folder_ = pattern;
    int announce[2];
    if (pipe(announce) != 0)
        return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The write end's descriptor number is passed to Xvfb; pipe() does not set close-on-exec, so
    // that descriptor survives the exec.
    const std::string fd = std::to_string(announce[1]);
    const std::string log = folder_ + "/server.log";
    server_ = fork();
    if (server_ == 0) {
        // In the child, output goes to the log in the scratch folder; if exec fails, _exit(127)
        // avoids running the parent's destructors and atexit handlers.
        close(announce[0]);
        const int logFile = open(log.c_str(), O_WRONLY | O_CREAT, 0600);
        dup2(logFile, STDOUT_FILENO);
        dup2(logFile, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end so that if the child dies, read sees end of file instead of
    // waiting on a writer that still exists.
    close(announce[1]);
    if (server_ < 0) {
        server_ = 0;
        close(announce[0]);
        return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd ready{announce[0], POLLIN, 0};
    char c;
    // Reads one byte at a time up to the newline, each wait bounded by 30 seconds; a timeout, end
    // of file or error stops the loop, keeping whatever digits arrived, so "7\n" gives ":7".
    while (poll(&ready, 1, 30000) > 0 && read(announce[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(announce[0]);
    if (!number.empty())
        name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (server_ > 0) {
        // SIGTERM then waitpid, so the child is reaped rather than left as a zombie.
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

std::optional<std::string> VirtualDisplay::run(const std::string& command) const {
    // Standard error is discarded so only standard output comes back; the command text reaches the
    // shell as given.
    const std::string line = "DISPLAY=" + name_ + " " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string printed;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        printed.append(buffer.data(), got);
    const int status = pclose(pipe);
    // A signal death or a non-zero exit counts as failure even if output was read.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return printed;
}

std::optional<VirtualDisplay::Geometry> VirtualDisplay::windowGeometry(const std::string& title) const {
    // The title is wrapped in single quotes for the shell; a field absent from the output is left
    // at -1.
    const std::optional<std::string> info = run("xwininfo -name '" + title + "'");
    if (!info)
        return std::nullopt;
    Geometry geometry;
    geometry.x = numberAfter(*info, "Absolute upper-left X:");
    geometry.y = numberAfter(*info, "Absolute upper-left Y:");
    geometry.width = numberAfter(*info, "Width:");
    geometry.height = numberAfter(*info, "Height:");
    return geometry;
}

VirtualDisplay::Screenshot VirtualDisplay::screenshot() const {
    Screenshot shot;
    const std::string file = folder_ + "/screen.rgb";
    // The rgb: output is raw 8-bit samples with no header, so a 640 by 400 screen must give
    // exactly 768000 bytes; any other size yields an empty Screenshot.
    if (!run("import -window root -depth 8 rgb:" + file))
        return shot;
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rgb.size() != static_cast<std::size_t>(width_) * height_ * 3)
        return shot;
    shot.width = width_;
    shot.height = height_;
    shot.rgb = std::move(rgb);
    return shot;
}

ofColor VirtualDisplay::Screenshot::at(int x, int y) const {
    // Rows are stored one after another, three bytes per pixel: in a 4-wide image, pixel (2,1)
    // starts at (1*4+2)*3 = 18. x and y must lie inside the image.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return ofColor(rgb[i], rgb[i + 1], rgb[i + 2]);
}

bool VirtualDisplay::click(int x, int y) const {
    // Moves the pointer to absolute screen coordinates, then presses and releases button 1.
    return run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1")
        .has_value();
}

bool VirtualDisplay::key(const std::string& name) const {
    return run("xdotool key " + name).has_value();
}
