/*
 * Compares how pictures reach the screen through ofImage and ofTexture with a plain OpenGL RGB
 * texture drawn by hand, pixel for pixel, and checks the mirrored camera step that fills
 * SharedData's display picture. PictureUpload gives each test a 320x240 offscreen window with
 * default graphics state and a white background. DisplayPicture instead builds a SharedData with a
 * 320x240 camera size and feeds frames through its camera hand-over. The whole window is read back
 * after each draw, so a difference anywhere fails.
 */
#include "MirroredCameraStep.h"

#include "OffscreenApp.h"
#include "SharedData.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofTexture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int W = 320, H = 240;

// Uniform random bytes in every channel; the seed makes each case repeatable.
cv::Mat noise(int rows, int cols, int type, int seed) {
    cv::Mat picture(rows, cols, type);
    cv::RNG(seed).fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

// Every row differs from its neighbours: red counts the rows, green counts them in fours, blue
// counts the columns.
cv::Mat gradient(int rows, int cols) {
    // The uchar casts wrap at 256, so rows 10 and 266 share red but their green differs by 64,
    // keeping every row distinct in the 600-row picture.
    cv::Mat picture(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x)
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(y), uchar(y / 4), uchar(x));
    }
    return picture;
}

std::vector<ofColor> wholeWindow() {
    return OffscreenApp::readRegion(0, 0, W, H);
}

// An RGB picture as GL draws it from its own RGB texture, stretched over (x, y, w, h).
void drawAsGlRgbTexture(const cv::Mat& rgb, float x, float y, float w, float h) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are packed with no padding: a 13-pixel RGB row is 39 bytes, which the default 4-byte
    // alignment would misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Internal and source format are both RGB, making this the reference path for a three-channel
    // picture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, rgb.cols, rgb.rows, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data);
    // Four corners in triangle-strip order with matching texture coordinates, so the whole texture
    // covers the rectangle.
    const float corners[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
    const float coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Deleted right after the draw, so nothing stays bound or allocated for the next case.
    glDeleteTextures(1, &name);
}

class PictureUpload : public ::testing::Test {
  protected:
    void SetUp() override {
        OffscreenApp::open(W, H);
        ofSetupGraphicsDefaults();
        ofSetupScreen();
        // A white background makes a draw that puts nothing on screen show as white.
        ofBackground(255);
    }
};

TEST_F(PictureUpload, AColourPictureDrawsExactlyAsGlDrawsItFromRgb) {
    struct Case {
        const char* name;
        cv::Mat rgb;
        float x, y, w, h;
        int tint; // the drawing colour's grey level and alpha
    };
    const Case cases[] = {
        {"camera-sized, shrunk", noise(240, 320, CV_8UC3, 1), 0, 0, W, H, 255},
        {"small, stretched and filtered", noise(30, 40, CV_8UC3, 2), 10, 20, 290, 200, 255},
        {"odd size, tinted and see-through", noise(7, 13, CV_8UC3, 3), 30, 30, 200, 150, 150},
        // Larger than one strip of the upload (1 MiB of RGBA, 436 of its rows), at its own size so
        // each texel is a pixel: rows 300 to 539, across the seam between the strips.
        {"two upload strips, across their seam", gradient(600, 600), -140, -300, 600, 600, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofClearToBackground();
        // Sets grey level and alpha together; 150 both tints the picture and lets the white show
        // through.
        ofSetColor(c.tint, c.tint);
        // Pending drawing is flushed so the colour reaches GL before the raw GL calls rely on it.
        ofFlushDrawing();
        drawAsGlRgbTexture(c.rgb, c.x, c.y, c.w, c.h);
        const std::vector<ofColor> fromRgb = wholeWindow();

        ofClearToBackground();
        ofImage picture;
        // The image wraps the case's own bytes as colour, and update uploads them before the draw
        // into a freshly cleared window.
        picture.setFromExternalPixels(c.rgb.data, c.rgb.cols, c.rgb.rows, OF_IMAGE_COLOR);
        picture.update();
        picture.draw(c.x, c.y, c.w, c.h);
        EXPECT_EQ(wholeWindow(), fromRgb);
        // The texture keeps three channels rather than being widened.
        EXPECT_EQ(picture.getTextureReference().getChannels(), 3);
    }
}

TEST_F(PictureUpload, AColourPictureNotLoadedYetIsOpaqueBlack) {
    for (bool powerOfTwo : {false, true}) {
        SCOPED_TRACE(powerOfTwo ? "power-of-two storage" : "exact storage");
        // The storage mode is a static setting, so it is switched back off after the loop for
        // later tests.
        ofTexture::forcePowerOfTwoStorage(powerOfTwo);
        ofTexture texture;
        texture.allocate(10, 6, 3);
        ofClearToBackground();
        ofSetColor(255);
        texture.draw(20, 20, 100, 60);
        // Inside the drawn rectangle the unfilled texture shows black; at (10, 10), outside it,
        // the white background remains.
        EXPECT_EQ(OffscreenApp::readPixel(70, 50), ofColor(0, 0, 0));
        EXPECT_EQ(OffscreenApp::readPixel(10, 10), ofColor(255, 255, 255));
    }
    ofTexture::forcePowerOfTwoStorage(false);
}

// Storage the GL cannot make (here wider than it takes; on the board also one it has no memory
// for) leaves the texture empty: nothing is drawn, a picture says so once, and the texture takes a
// picture it can hold afterwards.
TEST_F(PictureUpload, APictureTheGlCannotHoldDrawsNothingAndSaysSoOnce) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // A single row one pixel wider than GL_MAX_TEXTURE_SIZE, every byte 200.
    std::vector<unsigned char> tooWide(size_t(largest + 1) * 3, 200);
    for (bool powerOfTwo : {false, true}) {
        SCOPED_TRACE(powerOfTwo ? "power-of-two storage" : "exact storage");
        ofTexture::forcePowerOfTwoStorage(powerOfTwo);
        ofTexture texture;
        EXPECT_FALSE(texture.loadData(tooWide.data(), largest + 1, 1, 3));
        // A failed load leaves the texture unallocated, and drawing it leaves the window white.
        EXPECT_FALSE(texture.isAllocated());
        ofClearToBackground();
        ofSetColor(255);
        texture.draw(0, 0, W, H);
        EXPECT_EQ(OffscreenApp::readPixel(W / 2, H / 2), ofColor(255, 255, 255));

        const std::vector<unsigned char> grey(4 * 2, 90);
        // The same texture then accepts a 4x2 one-channel picture, which stretched over the window
        // shows grey 90.
        EXPECT_TRUE(texture.loadData(grey.data(), 4, 2, 1));
        texture.draw(0, 0, W, H);
        EXPECT_EQ(OffscreenApp::readPixel(W / 2, H / 2), ofColor(90, 90, 90));
    }
    ofTexture::forcePowerOfTwoStorage(false);

    // ofImage over the same too-wide data: two draws give exactly one error line on standard error
    // and leave the window white.
    ofImage picture;
    picture.setFromExternalPixels(tooWide.data(), largest + 1, 1, OF_IMAGE_COLOR);
    ::testing::internal::CaptureStderr();
    picture.update();
    ofClearToBackground();
    picture.draw(0, 0, W, H);
    picture.draw(0, 0, W, H);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[ error ] ofImage: no texture for a " + std::to_string(largest + 1) +
                  " x 1 picture (no memory for it, or larger than the card takes): it is not drawn\n");
    EXPECT_EQ(OffscreenApp::readPixel(W / 2, H / 2), ofColor(255, 255, 255));
}

class DisplayPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        OffscreenApp::open(W, H);
        shared = std::make_unique<SharedData>();
        shared->camWidth = 320;
        shared->camHeight = 240;
    }

    // Publishes a private copy of the frame, runs the mirrored step with scale 0.15, and returns
    // its result.
    bool step(const cv::Mat& frame) {
        cv::Mat copy = frame.clone();
        shared->cam.handOver().publish(copy);
        return runMirroredCameraStep(*shared, flow, 0.15f, mirrored);
    }

    std::unique_ptr<SharedData> shared;
    ofxCv::FlowFarneback flow;
    cv::Mat mirrored;
};

// Equal only if size, type and every element agree; the infinity norm is the largest absolute
// difference.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST_F(DisplayPicture, HoldsTheMirroredFrameInRgbaWhileTheFlowSeesTheSameThreeChannelsAsEver) {
    // Frames of every kind in a row: each follows whatever the one before left behind.
    struct Case {
        const char* name;
        cv::Mat frame;
        ofImageType shown;
    };
    const Case cases[] = {
        {"colour", noise(240, 320, CV_8UC3, 4), OF_IMAGE_COLOR_ALPHA},
        {"grey", noise(240, 320, CV_8UC1, 5), OF_IMAGE_GRAYSCALE},
        {"colour after grey", noise(240, 320, CV_8UC3, 6), OF_IMAGE_COLOR_ALPHA},
        {"colour with alpha", noise(240, 320, CV_8UC4, 7), OF_IMAGE_COLOR_ALPHA},
        {"colour after colour with alpha", noise(240, 320, CV_8UC3, 8), OF_IMAGE_COLOR_ALPHA},
        {"another size", noise(120, 160, CV_8UC3, 9), OF_IMAGE_COLOR_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step must keep the horizontal flip, the small picture must be that flip shrunk by
        // 0.15 with linear filtering (320x240 gives 48x36, 160x120 gives 24x18), and the display
        // image must hold the flip at the frame's own size.
        ASSERT_TRUE(step(c.frame));
        cv::Mat flipped;
        cv::flip(c.frame, flipped, 1);
        EXPECT_TRUE(same(mirrored, flipped));
        cv::Mat small;
        cv::resize(flipped, small,
                   cv::Size(int(std::lround(c.frame.cols * 0.15f)), int(std::lround(c.frame.rows * 0.15f))),
                   0, 0, cv::INTER_LINEAR);
        EXPECT_TRUE(same(shared->small, small));

        const ofImage& image = shared->image;
        ASSERT_EQ(image.getImageType(), c.shown);
        ASSERT_EQ(int(image.getWidth()), c.frame.cols);
        ASSERT_EQ(int(image.getHeight()), c.frame.rows);
        cv::Mat shown(c.frame.rows, c.frame.cols, CV_8UC(image.getChannels()),
                      const_cast<unsigned char*>(image.getPixels()));
        cv::Mat expected = flipped;
        // Three-channel frames are expected widened to four channels; one- and four-channel frames
        // are expected unchanged.
        if (c.frame.channels() == 3)
            cv::cvtColor(flipped, expected, cv::COLOR_RGB2RGBA);
        EXPECT_TRUE(same(shown, expected));
    }
}

} // namespace
