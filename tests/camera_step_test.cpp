#include "MirroredCameraStep.h"

#include "OffscreenApp.h"
#include "SharedData.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <memory>

namespace {

const float flowScale = 0.15f;

// A smooth random texture wide enough to slide a 320 x 240 window across it.
const cv::Mat& texture() {
    static cv::Mat wide;
    if (wide.empty()) {
        cv::RNG rng(7);
        wide.create(240, 640, CV_8UC3);
        rng.fill(wide, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(wide, wide, cv::Size(0, 0), 12.0);
        cv::normalize(wide, wide, 0, 255, cv::NORM_MINMAX);
    }
    return wide;
}

// The texture seen by a camera that has turned `shift` pixels to the left, so the scene has moved
// `shift` pixels to the right in the camera's picture.
cv::Mat textureFrame(int shift) {
    return texture()(cv::Rect(200 - shift, 0, 320, 240)).clone();
}

class CameraStep : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(1920, 1080); }

    void SetUp() override {
        shared = std::make_unique<SharedData>();
        shared->camWidth = 320;
        shared->camHeight = 240;
    }

    void deliver(const cv::Mat& frame) {
        cv::Mat copy = frame.clone();
        shared->cam.handOver().publish(copy);
    }

    bool step() { return runMirroredCameraStep(*shared, flow, flowScale, mirrored); }

    void expectNoField() {
        EXPECT_FALSE(flow.hasFlow());
        EXPECT_EQ(flow.getTotalFlow(), ofVec2f(0, 0));
        EXPECT_EQ(flow.getAverageFlow(), ofVec2f(0, 0));
        EXPECT_EQ(flow.getAverageFlowInRegion(ofRectangle(10, 10, 1, 1)), ofVec2f(0, 0));
    }

    std::unique_ptr<SharedData> shared;
    ofxCv::FlowFarneback flow;
    cv::Mat mirrored;
};

TEST_F(CameraStep, BeforeTheFirstFrameNothingChanges) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(step());
    }
    EXPECT_TRUE(shared->frame.empty());
    EXPECT_TRUE(mirrored.empty());
    EXPECT_TRUE(shared->small.empty());
    EXPECT_FALSE(shared->image.isAllocated());
    expectNoField();
}

TEST_F(CameraStep, TheFirstFrameIsMirroredAndScaledButGivesNoField) {
    // Grey with a red stripe down the camera picture's left edge.
    cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(90, 90, 90));
    frame.colRange(0, 8).setTo(cv::Scalar(230, 20, 20));
    deliver(frame);
    ASSERT_TRUE(step());

    ASSERT_EQ(mirrored.size(), cv::Size(320, 240));
    EXPECT_EQ(mirrored.at<cv::Vec3b>(100, 319), cv::Vec3b(230, 20, 20));
    EXPECT_EQ(mirrored.at<cv::Vec3b>(100, 0), cv::Vec3b(90, 90, 90));
    EXPECT_EQ(shared->small.size(), cv::Size(48, 36));
    EXPECT_EQ(shared->small.type(), CV_8UC3);
    expectNoField();

    // Drawn over the whole window the stripe lands at the window's right edge.
    ofBackground(0);
    ofSetColor(255);
    shared->image.draw(0, 0, float(ofGetWidth()), float(ofGetHeight()));
    EXPECT_EQ(OffscreenApp::readPixel(1915, 540), ofColor(230, 20, 20));
    EXPECT_EQ(OffscreenApp::readPixel(5, 540), ofColor(90, 90, 90));
    EXPECT_EQ(OffscreenApp::readPixel(960, 540), ofColor(90, 90, 90));
}

TEST_F(CameraStep, EachFrameAfterTheFirstGivesTheFieldOfTheLastTwoScaledPictures) {
    cv::Mat previousGrey, expectedField;
    for (int shift : {0, 4, 8}) {
        SCOPED_TRACE(::testing::Message() << "frame shifted by " << shift);
        deliver(textureFrame(shift));
        ASSERT_TRUE(step());

        // The mirrored frame scaled linearly to 48 x 36 is what the flow sees, read as red, green, blue.
        cv::Mat mirroredFrame, scaled, grey;
        cv::flip(textureFrame(shift), mirroredFrame, 1);
        cv::resize(mirroredFrame, scaled, cv::Size(48, 36), 0, 0, cv::INTER_LINEAR);
        ASSERT_EQ(shared->small.size(), scaled.size());
        EXPECT_EQ(cv::norm(shared->small, scaled, cv::NORM_INF), 0);
        cv::cvtColor(scaled, grey, cv::COLOR_RGB2GRAY);

        if (!previousGrey.empty()) {
            const int flags = expectedField.empty() ? 0 : cv::OPTFLOW_USE_INITIAL_FLOW;
            cv::calcOpticalFlowFarneback(previousGrey, grey, expectedField, 0.5, 4, 8, 2, 7, 1.5, flags);
            ASSERT_TRUE(flow.hasFlow());
            EXPECT_EQ(flow.getFlow().size(), cv::Size(48, 36));
            EXPECT_EQ(flow.getFlow().type(), CV_32FC2);
            EXPECT_EQ(cv::norm(flow.getFlow(), expectedField, cv::NORM_INF), 0);
        }
        previousGrey = grey;
    }
}

TEST_F(CameraStep, MotionToTheCamerasRightFlowsLeftOnTheMirroredPicture) {
    for (int shift = 0; shift <= 30; shift += 10) {
        deliver(textureFrame(shift));
        ASSERT_TRUE(step());
    }
    // Ten camera pixels are 1.5 pixels of the scaled picture. Away from the borders, where the
    // scene enters and leaves the picture.
    const ofVec2f inside = flow.getAverageFlowInRegion(ofRectangle(8, 8, 32, 20));
    EXPECT_NEAR(inside.x, -1.5f, 0.3f);
    EXPECT_NEAR(inside.y, 0.0f, 0.3f);
    const ofVec2f middleCell = flow.getAverageFlowInRegion(ofRectangle(24, 18, 1, 1));
    EXPECT_NEAR(middleCell.x, -1.5f, 0.5f);
}

// Near zero next to a motion of 1.2 pixels of the scaled picture per frame; the cells along the
// field's border, where the old field is the starting guess and the picture says least, keep a
// little more than the rest.
void expectStill(ofxCv::FlowFarneback& flow) {
    ASSERT_TRUE(flow.hasFlow());
    EXPECT_LT(flow.getAverageFlow().length(), 0.02f);
    double largest = 0;
    cv::minMaxLoc(cv::abs(flow.getFlow()(cv::Rect(4, 4, 40, 28)).reshape(1)), nullptr, &largest);
    EXPECT_LT(largest, 0.1);
}

TEST_F(CameraStep, AStillSceneGivesANearZeroField) {
    deliver(textureFrame(0));
    ASSERT_TRUE(step());
    deliver(textureFrame(0));
    ASSERT_TRUE(step());
    expectStill(flow);

    // With no new frame since the last update the same picture is processed again, against itself.
    deliver(textureFrame(8));
    ASSERT_TRUE(step());
    ASSERT_GT(flow.getAverageFlow().length(), 1.0f);
    ASSERT_TRUE(step());
    expectStill(flow);
}

TEST_F(CameraStep, WindowPositionsMapIntoTheFlowFieldAtTheCurrentSize) {
    ASSERT_EQ(ofGetWidth(), 1920);
    ASSERT_EQ(ofGetHeight(), 1080);
    struct MappingCase {
        const char* what;
        float window;
        bool vertical;
        float field;
    };
    const MappingCase cases[] = {
        {"the middle across", 960, false, 24.0f}, {"a tile's width", 96, false, 2.4f},
        {"near the bottom", 1053, true, 35.1f},   {"the left edge", 0, false, 0.0f},
        {"the right edge", 1920, false, 48.0f},   {"beyond the right edge", 2000, false, 50.0f},
        {"above the top", -45, true, -1.5f},
    };
    for (const MappingCase& c : cases) {
        const float mapped = c.vertical ? windowYToFlowField(*shared, flowScale, c.window)
                                        : windowXToFlowField(*shared, flowScale, c.window);
        EXPECT_NEAR(mapped, c.field, 1e-4f) << c.what;
    }
}

} // namespace
