#include "FlowState.h"

#include "OffscreenApp.h"
#include "SharedData.h"
#include "StandInModes.h"
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int W = 1280;
const int H = 720;

cv::Mat uniformFrame(int first, int second, int third) {
    return cv::Mat(240, 320, CV_8UC3, cv::Scalar(first, second, third));
}

// A smooth random texture for optical flow to follow.
const cv::Mat& texture() {
    static cv::Mat pattern;
    if (pattern.empty()) {
        cv::RNG rng(11);
        pattern.create(240, 320, CV_8UC3);
        rng.fill(pattern, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(pattern, pattern, cv::Size(0, 0), 12.0);
        cv::normalize(pattern, pattern, 0, 255, cv::NORM_MINMAX);
    }
    return pattern;
}

// A flat grey scene with a textured bar, 80 camera pixels wide and the full height, whose left
// edge stands at camera column `left`; the texture travels with the bar.
cv::Mat barFrame(int left) {
    cv::Mat frame = uniformFrame(100, 100, 100);
    texture()(cv::Rect(100, 0, 80, 240)).copyTo(frame(cv::Rect(left, 0, 80, 240)));
    return frame;
}

// The bar as the window shows it: mirrored, and stretched by W / 320.
struct Span {
    float from, to;
    bool contains(float x, float margin) const { return x > from + margin && x < to - margin; }
};
Span barOnScreen(int left) {
    const float scale = float(W) / 320;
    return {float(320 - left - 80) * scale, float(320 - left) * scale};
}

float speed(const ofVec2f& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

class FlowMode : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(W, H); }

    void SetUp() override {
        OffscreenApp::setClock(5000);
        useSeededRandom();
        app = new testApp;
        OffscreenApp::start(app);
        for (const char* name : {"splash", "soundWheel", "mirror", "space"}) {
            app->modeMachine.addState(std::make_shared<InertMode>(name));
        }
        app->modeMachine.changeState("flow");
        ASSERT_EQ(current(), "flow");
        flow = std::dynamic_pointer_cast<FlowState>(app->modeMachine.getCurrentState());
        ASSERT_TRUE(flow);
    }
    void TearDown() override {
        flow.reset();
        OffscreenApp::finish();
        OffscreenApp::useRealClock();
        ofSetRandomSourceForTests(nullptr);
    }

    // The same particle layout and the same relocations on every run.
    static void useSeededRandom() {
        ofSetRandomSourceForTests([generator = std::mt19937(20240607)]() mutable {
            return std::uniform_real_distribution<float>(0, 1)(generator);
        });
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }

    // Hands a frame over the way the camera's thread does.
    void deliver(const cv::Mat& frame) {
        cv::Mat copy = frame.clone();
        shared().cam.handOver().publish(copy);
    }

    void press(int key) {
        OffscreenApp::pushKey(key);
        OffscreenApp::runFrames(1);
    }

    testApp* app = nullptr;
    std::shared_ptr<FlowState> flow;
};

TEST_F(FlowMode, SetUpAtStartUpWithOneParticlePerRowFromTheTop) {
    ASSERT_EQ(flow->particles.size(), 150u);
    EXPECT_FLOAT_EQ(flow->flowScale, 0.15f);
    struct Row {
        std::size_t index;
        float y;
    };
    const Row rows[] = {{0, 10.0f}, {75, 360.0f}, {149, 10.0f + 149.0f * 700.0f / 150.0f}};
    for (const Row& r : rows) {
        EXPECT_NEAR(flow->particles[r.index].getLoc().y, r.y, 1e-3f) << r.index;
    }
    for (const Particle& p : flow->particles) {
        EXPECT_GE(p.getLoc().x, 0.0f);
        EXPECT_LE(p.getLoc().x, float(W));
        EXPECT_EQ(p.slowCol, ofColor(177, 84, 194));
        EXPECT_EQ(p.fastCol, ofColor(232, 135, 57));
        EXPECT_EQ(p.col, ofColor(177, 84, 194));
        EXPECT_EQ(p.alpha, 0);
    }
    EXPECT_EQ(flow->overlay.overlayAlpha, 255);
    EXPECT_EQ(flow->overlay.overlayStep, 0);
    EXPECT_EQ(flow->overlay.overlayLastMs, 5000);
    EXPECT_GE(flow->overlay.overlayUser, 0);
    EXPECT_LT(flow->overlay.overlayUser, int(shared().users.size()));
}

TEST_F(FlowMode, WithoutACameraFrameNothingMovesAndTheWindowShowsTheBackground) {
    std::vector<ofVec2f> before;
    for (const Particle& p : flow->particles) {
        before.push_back(p.getLoc());
    }
    OffscreenApp::runFrames(5);
    for (std::size_t i = 0; i < flow->particles.size(); ++i) {
        const Particle& p = flow->particles[i];
        ASSERT_EQ(p.getLoc(), before[i]) << i;
        ASSERT_EQ(p.vel, ofVec2f(5, 0)) << i;
        ASSERT_EQ(p.alpha, 0) << i;
        ASSERT_EQ(p.mesh.getNumVertices(), 0u) << i;
    }
    // No picture yet, and the particles stand at alpha 0.
    const ofColor background(195, 229, 239);
    for (const ofColor& c : OffscreenApp::frameRegion(0, 0, W, H)) {
        ASSERT_EQ(c, background);
    }
}

TEST_F(FlowMode, TheFirstFrameLimitsEveryParticleToSpeedOneAndAStillSceneFadesThemBack) {
    deliver(texture());
    OffscreenApp::runFrames(1);
    for (const Particle& p : flow->particles) {
        ASSERT_FLOAT_EQ(p.maxVel, 1.0f) << "no field yet, so no motion";
        ASSERT_EQ(p.alpha, 5) << "its speed was still 5 when it faded";
        ASSERT_NEAR(speed(p.vel), 1.0f, 1e-5f);
        ASSERT_EQ(p.acc, ofVec2f(0, 0));
        ASSERT_EQ(p.mesh.getNumVertices(), 20u);
    }
    OffscreenApp::runFrames(1);
    for (const Particle& p : flow->particles) {
        ASSERT_LT(p.maxVel, 2.0f) << "too slow to fade in";
        ASSERT_EQ(p.alpha, 0);
    }
}

// A field of the camera step's size (48 x 36) whose cell (column, row) holds vector(column, row).
cv::Mat fieldOf(cv::Vec2f (*vector)(int column, int row)) {
    cv::Mat field(36, 48, CV_32FC2);
    for (int row = 0; row < field.rows; ++row) {
        for (int column = 0; column < field.cols; ++column) {
            field.at<cv::Vec2f>(row, column) = vector(column, row);
        }
    }
    return field;
}

// Distinct in every cell, and opposite on either side of the field's middle.
cv::Vec2f centredOnTheMiddle(int column, int row) {
    return cv::Vec2f(0.01f * (column - 23.5f), 0.01f * (row - 17.5f));
}

TEST_F(FlowMode, TheSpeedLimitFollowsTwiceTheTotalFlowAndTheFlowUnderEachHeadPushesTwentyfold) {
    struct FieldCase {
        const char* what;
        cv::Mat field;
        float speedLimit; // 1 + 2T * 19 / 2500, at most 20
    };
    const FieldCase cases[] = {
        {"the same (0.3, -0.4) everywhere: T = 1728 x 0.5 = 864",
         fieldOf([](int, int) { return cv::Vec2f(0.3f, -0.4f); }), 1 + 1728 * 19 / 2500.0f},
        {"(0.6, 0.8) everywhere: T = 1728, past the cap",
         fieldOf([](int, int) { return cv::Vec2f(0.6f, 0.8f); }), 20},
        {"opposite halves cancel: T = 0",
         fieldOf([](int column, int) { return column < 24 ? cv::Vec2f(2, 1) : cv::Vec2f(-2, -1); }), 1},
        {"every cell its own vector, summing to nothing: T = 0", fieldOf(centredOnTheMiddle), 1},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A flow object that has seen no picture yet keeps the field put there through the next
        // update, whose picture becomes only the one the next field starts from.
        flow->flow = ofxCv::FlowFarneback();
        flow->flow.getFlow() = c.field.clone();
        deliver(texture());
        OffscreenApp::runFrames(1);

        for (std::size_t i = 0; i < flow->particles.size(); ++i) {
            const Particle& p = flow->particles[i];
            ASSERT_NEAR(p.maxVel, c.speedLimit, 1e-4f) << "particle " << i;
            // The cell under the head as it stands after the update and any move to a random place.
            const ofVec2f head = p.getLoc();
            const int column = int(ofMap(head.x, 0, W, 0, 48));
            const int row = int(ofMap(head.y, 0, H, 0, 36));
            const cv::Vec2f under = c.field.at<cv::Vec2f>(row, column);
            ASSERT_NEAR(p.acc.x, 20 * under[0], 1e-4f)
                << "particle " << i << " over cell " << column << ", " << row;
            ASSERT_NEAR(p.acc.y, 20 * under[1], 1e-4f)
                << "particle " << i << " over cell " << column << ", " << row;
        }
    }
}

TEST_F(FlowMode, TheMirroredPictureFillsTheWindowUntinted) {
    deliver(uniformFrame(30, 160, 90));
    OffscreenApp::runFrames(1);
    // The particles are at alpha 5 now, so faint; most of the window is the picture itself.
    int exact = 0;
    int samples = 0;
    for (int y = 5; y < H; y += 37) {
        for (int x = 5; x < W; x += 41) {
            const ofColor c = OffscreenApp::framePixel(x, y);
            exact += c == ofColor(30, 160, 90);
            EXPECT_NEAR(c.g, 160, 6) << x << ", " << y;
            ++samples;
        }
    }
    EXPECT_GT(exact, samples * 8 / 10);
}

TEST_F(FlowMode, AMovingBarPushesTheParticlesUnderItItsWayAndAStillSceneFadesThemAll) {
    int left = 100;
    deliver(barFrame(left));
    OffscreenApp::runFrames(1);
    for (int frame = 0; frame < 12; ++frame) {
        left += 2;
        deliver(barFrame(left));
        OffscreenApp::runFrames(1);
    }

    // The bar moves right in the camera's picture, so left on the mirrored screen: the particles
    // under it are pushed left, those well away from it (the field smooths over a few cells)
    // feel next to nothing.
    const Span bar = barOnScreen(left);
    const float cell = float(W) / 48;
    int under = 0, pushedLeft = 0, away = 0, unpushed = 0;
    for (const Particle& p : flow->particles) {
        const float x = p.getLoc().x;
        if (bar.contains(x, 2 * cell)) {
            ++under;
            pushedLeft += p.acc.x < -2;
        } else if (x < bar.from - 8 * cell || x > bar.to + 8 * cell) {
            ++away;
            unpushed += speed(p.acc) < 0.5f;
        }
    }
    ASSERT_GE(under, 5);
    EXPECT_GE(pushedLeft, under * 9 / 10) << pushedLeft << " of " << under;
    EXPECT_GE(unpushed, away * 9 / 10) << unpushed << " of " << away;

    // The whole picture's motion lets them go faster than 2, so those pushed along brighten. The
    // bar outruns them, so those it has not reached yet, ahead of it, are left dark (but for one
    // pushed off the left edge and put back at random, which keeps its alpha).
    int lit = 0, litMovingLeft = 0, ahead = 0, aheadDark = 0;
    for (const Particle& p : flow->particles) {
        ASSERT_GT(p.maxVel, 2.0f);
        if (p.alpha > 0) {
            ++lit;
            litMovingLeft += p.vel.x < -1;
        }
        if (p.getLoc().x < bar.from - 8 * cell) {
            ++ahead;
            aheadDark += p.alpha == 0;
        }
    }
    EXPECT_GE(lit, 5);
    EXPECT_GE(litMovingLeft, lit * 8 / 10) << litMovingLeft << " of " << lit;
    ASSERT_GE(ahead, 5);
    EXPECT_GE(aheadDark, ahead - 2);

    // The bar stops: the speed limit falls back towards 1 and every particle fades out.
    OffscreenApp::runFrames(60);
    for (const Particle& p : flow->particles) {
        ASSERT_LT(p.maxVel, 1.2f);
        ASSERT_EQ(p.alpha, 0);
    }
}

TEST_F(FlowMode, ModeKeysSwitchAndDigitsSwitchTheNamesOff) {
    struct KeyCase {
        int key;
        const char* mode;
        bool namesAfter;
    };
    const KeyCase cases[] = {
        {'s', "splash", true}, {'1', "soundWheel", false}, {'2', "mirror", false},
        {'3', "space", false}, {'4', "flow", false},       {'v', "flow", true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)));
        app->modeMachine.changeState("flow");
        shared().showNames = true;
        press(c.key);
        EXPECT_EQ(current(), c.mode);
        EXPECT_EQ(shared().showNames, c.namesAfter);
    }
}

TEST_F(FlowMode, OtherKeysReachOnlyTheDebugSwitch) {
    shared().learnBackground = false;
    const float threshold = shared().threshold;
    for (int key : {'v', '+', '-', ' ', 'D', 'x'}) {
        press(key);
        EXPECT_EQ(current(), "flow");
        EXPECT_FALSE(shared().debug);
        EXPECT_FALSE(shared().videoOn);
        EXPECT_FALSE(shared().learnBackground);
        EXPECT_EQ(shared().threshold, threshold);
        EXPECT_FALSE(shared().showNames);
    }
}

TEST_F(FlowMode, DTogglesTheDebugOverlayOverTheParticles) {
    deliver(uniformFrame(30, 160, 90));
    auto blackInStatusText = [] {
        int black = 0;
        for (const ofColor& c : OffscreenApp::frameRegion(20, 585, 260, 50)) {
            black += c.r < 10 && c.g < 10 && c.b < 10;
        }
        return black;
    };
    OffscreenApp::runFrames(1);
    EXPECT_EQ(blackInStatusText(), 0);

    press('d');
    EXPECT_TRUE(shared().debug);
    EXPECT_GT(blackInStatusText(), 100);
    // The camera's scaled copy in its panel.
    EXPECT_EQ(OffscreenApp::framePixel(40, 40), ofColor(30, 160, 90));

    press('d');
    EXPECT_FALSE(shared().debug);
    EXPECT_EQ(blackInStatusText(), 0);
}

TEST_F(FlowMode, PTogglesTheNamesAndRestartsTheirFade) {
    shared().showNames = true;
    for (int i = 0; i < 20; ++i) {
        OffscreenApp::advanceClock(100);
        OffscreenApp::runFrames(1);
    }
    ASSERT_EQ(flow->overlay.overlayStep, 20);

    for (bool namesAfter : {false, true}) {
        OffscreenApp::advanceClock(40);
        ofSetRandomSourceForTests([] { return 0.99f; });
        press('p');
        useSeededRandom();
        EXPECT_EQ(shared().showNames, namesAfter);
        EXPECT_EQ(flow->overlay.overlayAlpha, 255);
        EXPECT_EQ(flow->overlay.overlayStep, 0);
        EXPECT_EQ(flow->overlay.overlayUser, int(shared().users.size()) - 1);
        EXPECT_EQ(flow->overlay.overlayLastMs, int(ofGetElapsedTimeMillis()));
        EXPECT_EQ(current(), "flow");
    }
}

TEST_F(FlowMode, AnyMousePressLeadsToTheMenu) {
    struct Press {
        float x, y;
        int button;
    };
    const Press presses[] = {{0, 0, 0}, {640, 360, 1}, {1279, 719, 2}, {20, 600, 0}};
    for (const Press& p : presses) {
        app->modeMachine.changeState("flow");
        testing::internal::CaptureStdout();
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, p.x, p.y, p.button);
        OffscreenApp::runFrames(1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(current(), "splash") << p.x << ", " << p.y << " button " << p.button;
    }
}

} // namespace
