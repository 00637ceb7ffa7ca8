#pragma once

#include "ofColor.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// An X server of a test's own (Xvfb) with no window manager, as on a kiosk; it picks a free display
// number itself, so tests running side by side never meet. The X tools a person would use look at it
// and act on it: xwininfo, ImageMagick's import, xdotool.
class VirtualDisplay {
  public:
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Geometry& other) const {
            return x == other.x && y == other.y && width == other.width && height == other.height;
        }
    };
    // Where the X server has the window of that title; nullopt while there is none.
    std::optional<Geometry> windowGeometry(const std::string& title) const;

    struct Screenshot {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb; // rows from the top
        bool empty() const { return rgb.empty(); }
        ofColor at(int x, int y) const;
        bool operator==(const Screenshot& other) const { return rgb == other.rgb; }
    };
    Screenshot screenshot() const;

    // Through the XTEST extension, as a person's mouse and keyboard would.
    bool click(int x, int y) const;
    bool key(const std::string& name) const; // an X key name: "f", "s", "4", "Escape"

  private:
    // Runs a shell command against this display; its standard output, nullopt if it failed.
    std::optional<std::string> run(const std::string& command) const;

    int width_;
    int height_;
    std::string name_;
    std::string folder_;
    pid_t server_ = 0;
};
