#include "OffscreenApp.h"
#include "SharedData.h"
#include "ofRectangle.h"
#include "testApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// RtAudio's PulseAudio device listing never frees its queries to the server; the leak sanitizer
// reads this list in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}

// The picture decoders' own locks and the software renderer's worker threads are theirs and
// invisible to ThreadSanitizer.
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libgdal.so\nrace:libtbb.so\nrace:swrast_dri.so\n";
}

namespace {

constexpr int W = 1280;
constexpr int H = 720;

// Each delivered frame is one flat colour, its stamp; the red channel alone tells the stamps apart,
// even at half brightness.
constexpr int stampCount = 16;

ofColor stampColour(int stamp) {
    return ofColor(20 + 14 * stamp, 200 - 9 * stamp, 90 + (stamp % 4) * 40);
}

// How a flat picture of colour `c` shows on screen in a mode.
using Look = std::function<ofColor(const ofColor&)>;

ofColor asIs(const ofColor& c) {
    return c;
}

// Under the resting tiles of "space": black at alpha 127 over the picture.
ofColor underRestingTiles(const ofColor& c) {
    const auto dim = [](unsigned char v) { return static_cast<unsigned char>(v * 128 / 255); };
    return ofColor(dim(c.r), dim(c.g), dim(c.b));
}

bool near(const ofColor& a, const ofColor& b) {
    const auto close = [](int x, int y) { return std::abs(x - y) <= 2; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

struct CameraMode {
    const char* name;
    ofRectangle picture; // where the mode shows the camera picture
    Look look;
};

std::ostream& operator<<(std::ostream& out, const CameraMode& mode) {
    return out << mode.name;
}

// Particles and the captions cover a little of the picture, so the stamp on screen is the one
// most of a grid of points over the picture shows.
const CameraMode cameraModes[] = {
    {"flow", ofRectangle(0.05f * W, 0.05f * H, 0.9f * W, 0.9f * H), asIs},
    {"space", ofRectangle(0.05f * W, 0.05f * H, 0.9f * W, 0.9f * H), underRestingTiles},
    // The kaleidoscope's fan reaches H from the window's centre.
    {"mirror", ofRectangle(W / 2 - 0.35f * H, 0.15f * H, 0.7f * H, 0.7f * H), asIs},
    // The camera picture fills the lower left quarter, under its caption.
    {"options", ofRectangle(0.05f * W, 0.6f * H, 0.4f * W, 0.35f * H), asIs},
};

class CameraToScreen : public ::testing::TestWithParam<CameraMode> {
  protected:
    static void SetUpTestSuite() {
        // No sound server: the microphone stays closed.
        setenv("PULSE_SERVER",
               ("unix:" + (std::filesystem::temp_directory_path() / "quillmere-no-sound-server").string())
                   .c_str(),
               1);
        OffscreenApp::open(W, H);
    }

    void SetUp() override {
        OffscreenApp::setClock(1000);
        // Start-up's report of the players and the missing devices is not this test's business,
        // nor is the line "space" prints on every update.
        quietOut = std::cout.rdbuf(printed.rdbuf());
        testing::internal::CaptureStderr();
        app = new testApp;
        OffscreenApp::start(app);
        testing::internal::GetCapturedStderr();
        // Only this test's frames arrive, even where a camera is plugged in.
        app->modeMachine.getSharedData().cam.close();
        app->modeMachine.changeState(GetParam().name);
    }

    void TearDown() override {
        OffscreenApp::finish();
        OffscreenApp::useRealClock();
        std::cout.rdbuf(quietOut);
    }

    // The capture thread's side of the hand-over.
    void deliver(int stamp) {
        cv::Mat frame(240, 320, CV_8UC3);
        const ofColor c = stampColour(stamp);
        frame.setTo(cv::Scalar(c.r, c.g, c.b));
        app->modeMachine.getSharedData().cam.handOver().publish(frame);
    }

    void pass() {
        OffscreenApp::advanceClock(16);
        ASSERT_EQ(OffscreenApp::runFrames(1), 1);
    }

    // The stamp most points of the picture show in the frame just swapped, or -1 when none does.
    int stampOnScreen() {
        const CameraMode& mode = GetParam();
        std::vector<int> votes(stampCount, 0);
        int points = 0;
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 6; ++j) {
                const int x = int(mode.picture.x + mode.picture.width * (i + 0.5f) / 8);
                const int y = int(mode.picture.y + mode.picture.height * (j + 0.5f) / 6);
                const ofColor shown = OffscreenApp::framePixel(x, y);
                ++points;
                for (int stamp = 0; stamp < stampCount; ++stamp) {
                    if (near(shown, mode.look(stampColour(stamp)))) {
                        ++votes[stamp];
                    }
                }
            }
        }
        for (int stamp = 0; stamp < stampCount; ++stamp) {
            if (2 * votes[stamp] > points) {
                return stamp;
            }
        }
        return -1;
    }

    testApp* app = nullptr;
    std::ostringstream printed;
    std::streambuf* quietOut = nullptr;
};

// A frame delivered before a pass is on screen at that pass's swap: no frame waits for a second
// pass. Passes without a new frame keep showing it, and of two frames delivered between passes
// only the newer ever shows.
TEST_P(CameraToScreen, ADeliveredFrameIsOnScreenAtTheNextSwap) {
    deliver(0);
    for (int i = 0; i < 3; ++i) {
        pass();
    }
    ASSERT_EQ(stampOnScreen(), 0) << "the first frame never settled on screen";

    struct Delivery {
        int frames; // delivered back to back before the next pass
        int passes; // run after them
    };
    const Delivery schedule[] = {{1, 1}, {1, 1}, {1, 3}, {2, 1}, {1, 2}, {2, 2},
                                 {1, 1}, {1, 1}, {2, 1}, {1, 3}, {1, 1}};
    int newest = 0;
    for (const Delivery& d : schedule) {
        for (int f = 0; f < d.frames; ++f) {
            deliver(++newest);
        }
        for (int p = 0; p < d.passes; ++p) {
            pass();
            EXPECT_EQ(stampOnScreen(), newest) << "pass " << p + 1 << " after frame " << newest;
        }
    }
    ASSERT_LT(newest, stampCount);
}

INSTANTIATE_TEST_SUITE_P(EveryModeShowingThePicture, CameraToScreen, ::testing::ValuesIn(cameraModes),
                         [](const ::testing::TestParamInfo<CameraMode>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
