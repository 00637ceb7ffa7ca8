/*
 * Checks the vision helpers: dense Farneback optical flow over successive pictures, outer contour
 * finding by threshold and area, sharing matrix pixels with images, absolute differencing into
 * reused buffers, and drawing matrices of one, three and four channels. Test pictures come from
 * squareOf() and from texture(), which cuts one blurred noise field at an offset so that each
 * shift is an exact move of the same content. The flow tests compare the finder with direct
 * cv::calcOpticalFlowFarneback calls. KnownFieldTest writes a field by hand through getFlow() to
 * check the averages. The drawing tests draw into an offscreen window and read pixels back.
 */
#include "ofxCv.h"

#include "OffscreenApp.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofTexture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ::testing::UnorderedElementsAre;

// A smooth texture that optical flow can follow, `channels` deep, moved by (dx, dy) pixels.
cv::Mat texture(int channels, int dx = 0, int dy = 0, cv::Size size = cv::Size(48, 36)) {
    // The pattern is cut from a field 20 pixels larger each way. Cropping at (10 - dx, 10 - dy)
    // moves the same content dx right and dy down, and any shift up to 10 stays inside.
    cv::Mat wide(size.height + 20, size.width + 20, CV_8UC1);
    // A fixed seed gives every call the same noise, so two pictures differ only by the crop.
    cv::RNG random(7);
    random.fill(wide, cv::RNG::UNIFORM, 0, 256);
    // Blurring with sigma 2 makes the noise smooth enough to track; normalising restores the full
    // 0 to 255 range the blur narrowed.
    cv::GaussianBlur(wide, wide, cv::Size(0, 0), 2.0);
    cv::normalize(wide, wide, 0, 255, cv::NORM_MINMAX);
    // clone gives the picture its own buffer instead of a view into the larger field.
    cv::Mat picture = wide(cv::Rect(10 - dx, 10 - dy, size.width, size.height)).clone();
    if (channels == 3) {
        cv::cvtColor(picture, picture, cv::COLOR_GRAY2RGB);
    }
    return picture;
}

cv::Mat zeroField() {
    return cv::Mat(36, 48, CV_32FC2, cv::Scalar::all(0));
}

void expectVec(const ofVec2f& actual, float x, float y, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

// Both before any picture and after only one, every query must answer exactly zero.
TEST(FlowFarneback, AnswersZeroUntilTwoPicturesGaveAField) {
    ofxCv::FlowFarneback flow;
    for (int picture = 0; picture < 2; ++picture) {
        EXPECT_FALSE(flow.hasFlow());
        expectVec(flow.getAverageFlow(), 0, 0, 0);
        expectVec(flow.getAverageFlowInRegion(ofRectangle(1, 1, 2, 2)), 0, 0, 0);
        expectVec(flow.getTotalFlow(), 0, 0, 0);
        flow.calcOpticalFlow(texture(3, picture));
    }
    EXPECT_TRUE(flow.hasFlow());
    EXPECT_EQ(flow.getFlow().size(), cv::Size(48, 36));
    EXPECT_EQ(flow.getFlow().type(), CV_32FC2);
}

TEST(FlowFarneback, IdenticalPicturesGiveANearZeroField) {
    ofxCv::FlowFarneback flow;
    flow.calcOpticalFlow(texture(3));
    flow.calcOpticalFlow(texture(3));
    ASSERT_TRUE(flow.hasFlow());
    EXPECT_LT(flow.getAverageFlow().length(), 0.01f);
    EXPECT_LT(cv::norm(flow.getFlow(), cv::NORM_INF), 0.1);
}

struct Shift {
    int channels, dx, dy;
};

class FlowShiftTest : public ::testing::TestWithParam<Shift> {};

TEST_P(FlowShiftTest, FollowsAShiftedPatternInItsDirection) {
    const Shift shift = GetParam();
    ofxCv::FlowFarneback flow;
    flow.calcOpticalFlow(texture(shift.channels));
    flow.calcOpticalFlow(texture(shift.channels, shift.dx, shift.dy));
    // Away from the borders, where the pattern enters and leaves the picture.
    const ofVec2f inside = flow.getAverageFlowInRegion(ofRectangle(8, 8, 32, 20));
    // Inside, 0.35 pixels of error is allowed. The whole-field average is pulled toward zero at
    // the borders, so its product with the shift need only exceed 0.5: for dx = 2 that means
    // whole.x above 0.25.
    EXPECT_NEAR(inside.x, shift.dx, 0.35f);
    EXPECT_NEAR(inside.y, shift.dy, 0.35f);
    const ofVec2f whole = flow.getAverageFlow();
    if (shift.dx != 0) {
        EXPECT_GT(whole.x * shift.dx, 0.5f);
    }
    if (shift.dy != 0) {
        EXPECT_GT(whole.y * shift.dy, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(RightLeftDownUpAndGrey, FlowShiftTest,
                         ::testing::Values(Shift{3, 1, 0}, Shift{3, -1, 0}, Shift{3, 0, 1}, Shift{3, 0, -1},
                                           Shift{3, 2, 1}, Shift{1, 1, 0}, Shift{1, 0, -2}));

TEST(FlowFarneback, EachFieldIsOpenCvsWithTheModesSettingsSeededByTheFieldBefore) {
    // The camera step's 48 x 36, on which OpenCV builds no pyramid (a level must be 32 pixels or
    // more), and a picture large enough for all four levels.
    for (const cv::Size size : {cv::Size(48, 36), cv::Size(512, 512)}) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        // Three pictures of a pattern drifting right and down, then a fourth standing still.
        const cv::Mat pictures[] = {texture(3, 0, 0, size), texture(3, 1, 0, size), texture(3, 2, 1, size),
                                    texture(3, 2, 1, size)};
        ofxCv::FlowFarneback flow;
        cv::Mat previousGrey, expected;
        for (const cv::Mat& picture : pictures) {
            flow.calcOpticalFlow(picture);
            cv::Mat grey;
            cv::cvtColor(picture, grey, cv::COLOR_RGB2GRAY);
            // The first picture has nothing to compare with. After it, expected is passed back
            // into each call, so once filled it seeds the next field.
            if (!previousGrey.empty()) {
                // Pyramid scale 0.5, 4 levels, window 8, 2 iterations, neighbourhood 7, sigma 1.5;
                // once a field exists it is the starting estimate of the next.
                const int flags = expected.empty() ? 0 : cv::OPTFLOW_USE_INITIAL_FLOW;
                cv::calcOpticalFlowFarneback(previousGrey, grey, expected, 0.5, 4, 8, 2, 7, 1.5, flags);
                ASSERT_TRUE(flow.hasFlow());
                ASSERT_EQ(flow.getFlow().size(), expected.size());
                // An infinity norm of 0 demands the identical field, so both the settings and the
                // seeding must match exactly.
                EXPECT_EQ(cv::norm(flow.getFlow(), expected, cv::NORM_INF), 0)
                    << "field " << (flags ? "seeded by the one before" : "of the first two pictures");
            }
            previousGrey = grey;
        }
    }
}

TEST(FlowFarneback, ReadsThreeChannelsAsRedGreenBlue) {
    // Moved only in the red channel: read as blue, green, red the move would weigh 0.114, not 0.299.
    cv::Mat first = texture(1), moved = texture(1, 1, 0);
    // Green and blue stay flat at 128, so only the red channel carries motion.
    cv::Mat flat(first.size(), CV_8UC1, cv::Scalar(128));
    cv::Mat before, after;
    cv::merge(std::vector<cv::Mat>{first, flat, flat}, before);
    cv::merge(std::vector<cv::Mat>{moved, flat, flat}, after);

    ofxCv::FlowFarneback rgb, grey;
    rgb.calcOpticalFlow(before);
    rgb.calcOpticalFlow(after);
    cv::Mat greyBefore, greyAfter;
    cv::cvtColor(before, greyBefore, cv::COLOR_RGB2GRAY);
    cv::cvtColor(after, greyAfter, cv::COLOR_RGB2GRAY);
    grey.calcOpticalFlow(greyBefore);
    grey.calcOpticalFlow(greyAfter);
    // The colour finder's field must match one built from pictures already converted as red,
    // green, blue.
    EXPECT_LT(cv::norm(rgb.getFlow(), grey.getFlow(), cv::NORM_INF), 1e-6);
}

TEST(FlowFarneback, APictureOfAnotherSizeKeepsTheOldFieldAndBecomesThePrevious) {
    ofxCv::FlowFarneback flow;
    flow.calcOpticalFlow(texture(3));
    flow.calcOpticalFlow(texture(3, 1, 0));
    const cv::Mat before = flow.getFlow().clone();

    // This 40 x 30 picture follows 48 x 36 fields, so no new field is made. It is still kept, and
    // the next 40 x 30 picture, shifted right, is compared with it to give a 40 x 30 field
    // pointing right.
    flow.calcOpticalFlow(texture(3, 0, 0, cv::Size(40, 30)));
    EXPECT_EQ(flow.getFlow().size(), cv::Size(48, 36));
    EXPECT_EQ(cv::norm(flow.getFlow(), before, cv::NORM_INF), 0);

    flow.calcOpticalFlow(texture(3, 1, 0, cv::Size(40, 30)));
    EXPECT_EQ(flow.getFlow().size(), cv::Size(40, 30));
    EXPECT_GT(flow.getAverageFlow().x, 0.5f);
}

TEST(FlowFarneback, KeepsItsOwnCopyOfAGreyPicture) {
    ofxCv::FlowFarneback flow;
    // copyTo into a matrix of the same size and type writes into its existing buffer, so the
    // second picture overwrites the first in place.
    cv::Mat picture = texture(1);
    flow.calcOpticalFlow(picture);
    texture(1, 1, 0).copyTo(picture); // the caller reuses its buffer for the next picture
    flow.calcOpticalFlow(picture);
    EXPECT_GT(flow.getAverageFlow().x, 0.5f) << "the previous picture must not follow the caller's buffer";
}

// A known field: (1, 2) and (3, 4) at columns 46 and 47 of row 35, (5, 6) at column 10 of row 3,
// and large vectors around them that no query below may count.
class KnownFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // getFlow returns a reference, so assigning to it replaces the finder's field. The
        // 100-valued cells sit next to each target cell and fall outside every query.
        cv::Mat& field = flow.getFlow();
        field = zeroField();
        field.at<cv::Point2f>(35, 46) = cv::Point2f(1, 2);
        field.at<cv::Point2f>(35, 47) = cv::Point2f(3, 4);
        field.at<cv::Point2f>(35, 45) = cv::Point2f(100, 100);
        field.at<cv::Point2f>(34, 46) = cv::Point2f(100, 100);
        field.at<cv::Point2f>(3, 10) = cv::Point2f(5, 6);
        field.at<cv::Point2f>(3, 11) = cv::Point2f(100, 100);
        field.at<cv::Point2f>(4, 10) = cv::Point2f(100, 100);
    }
    ofxCv::FlowFarneback flow;
};

struct RegionCase {
    const char* label;
    ofRectangle region;
    float x, y;
};

// Region cells come from the truncated corner and size. {46.8, 35.1, 2.4, 1.8} reads columns 46
// and 47 of row 35, summing (4, 6), then divides by the area as passed, 2.4 x 1.8 = 4.32. A 0.5 x
// 0.5 region truncates to no cells and divides zero by 0.25. At {47, 35, 2, 2} only (3, 4) lies in
// the field, and it is divided by 4.
const RegionCase regionCases[] = {
    {"tile region truncated, divided by the area as passed",
     {46.8f, 35.1f, 2.4f, 1.8f},
     4 / 4.32f,
     6 / 4.32f},
    {"one cell", {10.5f, 3.9f, 1, 1}, 5, 6},
    {"one cell at whole coordinates", {10, 3, 1, 1}, 5, 6},
    {"fraction of a cell: nothing summed, still divided", {10.2f, 3.2f, 0.5f, 0.5f}, 0, 0},
    {"zero area answers the undivided (empty) sum", {10, 3, 0, 1}, 0, 0},
    {"cells beyond the field are not read", {47, 35, 2, 2}, 3 / 4.f, 4 / 4.f},
};

TEST_F(KnownFieldTest, RegionAverage) {
    for (const RegionCase& c : regionCases) {
        SCOPED_TRACE(c.label);
        expectVec(flow.getAverageFlowInRegion(c.region), c.x, c.y);
    }
}

TEST_F(KnownFieldTest, TotalAndWholeFieldAverage) {
    // Every nonzero cell counts toward the total; the average divides it by all 48 x 36 = 1728
    // cells.
    const float totalX = 1 + 3 + 100 + 100 + 5 + 100 + 100, totalY = 2 + 4 + 100 + 100 + 6 + 100 + 100;
    expectVec(flow.getTotalFlow(), totalX, totalY, 1e-3f);
    expectVec(flow.getAverageFlow(), totalX / (48 * 36), totalY / (48 * 36));
}

// A black 100 x 100 picture with a filled square of `level` from (10, 10) to (30, 30): its outline
// runs through the outer pixels' centres, so its area is 20 x 20 = 400.
cv::Mat squareOf(unsigned char level, int side = 21, cv::Point corner = cv::Point(10, 10)) {
    cv::Mat picture(100, 100, CV_8UC1, cv::Scalar(0));
    // 21 pixels cover columns and rows 10 to 30 inclusive.
    picture(cv::Rect(corner.x, corner.y, side, side)).setTo(level);
    return picture;
}

struct ThresholdCase {
    const char* label;
    cv::Mat picture;
    float threshold;
    bool invert;
    std::size_t found;
};

TEST(ContourFinder, ForegroundIsAboveTheThresholdOrAtAndBelowItWhenInverted) {
    cv::Mat red(100, 100, CV_8UC3, cv::Scalar::all(0)), blue = red.clone();
    red(cv::Rect(10, 10, 21, 21)).setTo(cv::Scalar(255, 0, 0));  // grey 76 when read as red
    blue(cv::Rect(10, 10, 21, 21)).setTo(cv::Scalar(0, 0, 255)); // grey 29 when read as blue
    cv::Mat darkSquare = squareOf(0);
    // A light 200 surround around a square of 20, for the inverted cases.
    darkSquare.setTo(200);
    darkSquare(cv::Rect(10, 10, 21, 21)).setTo(20);

    // Each pair straddles the boundary. A square at level v is found with threshold v - 1 and lost
    // at v; when inverted, it is found at v and lost at v - 1. Area radii 10 to 20 allow areas
    // from about 314 to 1257, which keeps the 400 square.
    const ThresholdCase cases[] = {
        {"21 is above 20", squareOf(21), 20, false, 1},
        {"21 is not above 21", squareOf(21), 21, false, 0},
        {"inverted: 21 is not at or below 20 (the black surround is, but too large)", squareOf(21), 20, true,
         0},
        {"inverted: 20 is at or below 20", darkSquare, 20, true, 1},
        {"inverted: 20 is not at or below 19", darkSquare, 19, true, 0},
        {"red read as red", red, 75, false, 1},
        {"red read as red, not above 76", red, 76, false, 0},
        {"blue read as blue", blue, 28, false, 1},
        {"blue read as blue, not above 29", blue, 29, false, 0},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.label);
        ofxCv::ContourFinder finder;
        finder.setMinAreaRadius(10);
        finder.setMaxAreaRadius(20);
        finder.setThreshold(c.threshold);
        finder.setInvert(c.invert);
        finder.findContours(c.picture);
        ASSERT_EQ(finder.size(), c.found);
        if (c.found == 1) {
            // The bounding rectangle of the kept outline equals the filled square.
            EXPECT_EQ(cv::boundingRect(finder.getContours()[0]), cv::Rect(10, 10, 21, 21));
        }
    }
}

TEST(ContourFinder, KeepsContoursWhoseAreaLiesWithinTheCircleAreas) {
    struct Limits {
        float minRadius, maxRadius;
        bool kept;
    };
    // The square's area is 400: pi r^2 is 314 for r = 10, 380 for 11, 452 for 12.
    const Limits cases[] = {{10, 100, true}, {12, 100, false}, {0, 11, false}, {0, 12, true}, {11, 12, true}};
    for (const Limits& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radii " << c.minRadius << " to " << c.maxRadius);
        ofxCv::ContourFinder finder;
        finder.setMinAreaRadius(c.minRadius);
        finder.setMaxAreaRadius(c.maxRadius);
        finder.setThreshold(20);
        finder.findContours(squareOf(255));
        EXPECT_EQ(finder.size(), c.kept ? 1u : 0u);
    }
}

TEST(ContourFinder, FindsOnlyOuterContoursAndLeavesThePictureAlone) {
    // The 3 x 3 blob's outline through pixel centres encloses 4, below pi x 5 x 5, about 78.5, the
    // least area kept here.
    cv::Mat picture = squareOf(255, 41, cv::Point(5, 5));
    picture(cv::Rect(15, 15, 10, 10)).setTo(0);   // a hole: its edge is not an outer contour
    picture(cv::Rect(60, 60, 25, 25)).setTo(255); // a second blob
    picture(cv::Rect(90, 5, 3, 3)).setTo(255);    // too small to keep
    const cv::Mat original = picture.clone();

    ofxCv::ContourFinder finder;
    finder.setMinAreaRadius(5);
    finder.setThreshold(20);
    finder.findContours(picture);
    EXPECT_EQ(finder.size(), 2u);
    EXPECT_EQ(cv::norm(picture, original, cv::NORM_INF), 0);

    finder.findContours(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0)));
    EXPECT_EQ(finder.size(), 0u) << "a new search forgets the contours of the last one";
}

TEST(ContourFinder, ConvexHullIsTheOutlinesCornersAsIntegerPoints) {
    cv::Mat picture(60, 60, CV_8UC1, cv::Scalar(0));
    picture(cv::Rect(10, 10, 31, 11)).setTo(255); // an L: a bar across ...
    picture(cv::Rect(10, 10, 11, 31)).setTo(255); // ... and a bar down
    ofxCv::ContourFinder finder;
    finder.setThreshold(128);
    finder.findContours(picture);
    ASSERT_EQ(finder.size(), 1u);
    // The hull goes round the L's outer corners and skips its inner corner at (20, 20); a contour
    // index past the last answers an empty hull.
    EXPECT_THAT(finder.getConvexHull(0),
                UnorderedElementsAre(cv::Point(10, 10), cv::Point(40, 10), cv::Point(40, 20),
                                     cv::Point(20, 40), cv::Point(10, 40)));
    EXPECT_TRUE(finder.getConvexHull(1).empty());
}

TEST(ToOf, SharesTheMatrixPixelsWithAnImageOfItsType) {
    struct Case {
        int type;
        ofImageType imageType;
    };
    const Case cases[] = {
        {CV_8UC1, OF_IMAGE_GRAYSCALE}, {CV_8UC3, OF_IMAGE_COLOR}, {CV_8UC4, OF_IMAGE_COLOR_ALPHA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        cv::Mat mat(240, 320, c.type, cv::Scalar::all(9));
        ofImage image;
        ofxCv::toOf(mat, image);
        EXPECT_EQ(image.getWidth(), 320);
        EXPECT_EQ(image.getHeight(), 240);
        EXPECT_EQ(image.getImageType(), c.imageType);
        // The image's pixel pointer is the matrix's own data, so a write through the matrix shows
        // in the image.
        EXPECT_EQ(image.getPixels(), mat.data);
        mat.at<unsigned char>(0, 0) = 77;
        EXPECT_EQ(image.getPixels()[0], 77) << "no copy: the image sees the matrix change";
    }
}

TEST(ToOf, FollowsTheMatrixThroughChangesOfBufferSizeAndType) {
    ofImage image;
    cv::Mat first(240, 320, CV_8UC3, cv::Scalar::all(1));
    ofxCv::toOf(first, image);

    // Even at an unchanged shape the image moves to the new matrix's buffer, and a smaller grey
    // matrix changes its size and type too.
    cv::Mat sameShape(240, 320, CV_8UC3, cv::Scalar::all(2));
    ofxCv::toOf(sameShape, image);
    EXPECT_EQ(image.getPixels(), sameShape.data);

    cv::Mat smallGrey(36, 48, CV_8UC1, cv::Scalar(3));
    ofxCv::toOf(smallGrey, image);
    EXPECT_EQ(image.getWidth(), 48);
    EXPECT_EQ(image.getHeight(), 36);
    EXPECT_EQ(image.getImageType(), OF_IMAGE_GRAYSCALE);
    EXPECT_EQ(image.getPixels(), smallGrey.data);
}

TEST(Absdiff, ReCreatesTheBackgroundAndResultAtThePicturesSizeAndType) {
    cv::Mat a(240, 320, CV_8UC1, cv::Scalar(50));
    struct Case {
        const char* label;
        cv::Mat b, dst;
    };
    const Case cases[] = {
        {"both empty", cv::Mat(), cv::Mat()},
        {"half size", cv::Mat(120, 160, CV_8UC1, cv::Scalar(1)), cv::Mat(120, 160, CV_8UC1)},
        {"three channels", cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(1)), cv::Mat(240, 320, CV_8UC3)},
    };
    // Each case is copied because absdiff reallocates b and dst, which a const element could not
    // take. Afterwards both must match a's 240 x 320 one-channel layout.
    for (Case c : cases) {
        SCOPED_TRACE(c.label);
        ofxCv::absdiff(a, c.b, c.dst);
        EXPECT_EQ(c.b.size(), a.size());
        EXPECT_EQ(c.b.type(), CV_8UC1);
        EXPECT_EQ(c.dst.size(), a.size());
        EXPECT_EQ(c.dst.type(), CV_8UC1);
    }
}

TEST(Absdiff, IsThePerPixelAbsoluteDifferenceInPlaceOfMatchingBuffers) {
    cv::Mat a, b, dst(2, 2, CV_8UC1);
    a = (cv::Mat_<unsigned char>(2, 2) << 10, 200, 0, 255);
    b = (cv::Mat_<unsigned char>(2, 2) << 30, 50, 0, 0);
    const cv::Mat expected = (cv::Mat_<unsigned char>(2, 2) << 20, 150, 0, 255);
    // Matching buffers are kept: the pointers saved before the call must be unchanged after it,
    // and each pixel holds |a - b|, such as |200 - 50| = 150.
    const unsigned char* backgroundBuffer = b.data;
    const unsigned char* resultBuffer = dst.data;
    ofxCv::absdiff(a, b, dst);
    EXPECT_EQ(b.data, backgroundBuffer);
    EXPECT_EQ(dst.data, resultBuffer);
    EXPECT_EQ(cv::norm(dst, expected, cv::NORM_INF), 0);
}

// Drawn into a real window offscreen, cleared to dark grey, drawn untinted.
class DrawMatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        OffscreenApp::open(200, 150);
        // The grey 10 background tells untouched pixels apart, and the white draw colour keeps
        // drawn pixels untinted; readbacks allow 1 per channel.
        ofBackground(10, 10, 10);
        ofSetColor(255);
    }
    static void expectPixel(int x, int y, const ofColor& expected) {
        const ofColor seen = OffscreenApp::readPixel(x, y);
        EXPECT_NEAR(seen.r, expected.r, 1) << "at " << x << ", " << y;
        EXPECT_NEAR(seen.g, expected.g, 1) << "at " << x << ", " << y;
        EXPECT_NEAR(seen.b, expected.b, 1) << "at " << x << ", " << y;
    }
};

TEST_F(DrawMatTest, OneChannelIsDrawnAsGreyAtItsOwnSize) {
    cv::Mat mat(10, 40, CV_8UC1, cv::Scalar(100));
    mat(cv::Rect(20, 0, 20, 10)).setTo(200);
    // The 40 x 10 matrix at (30, 20) covers x 30 to 69 and y 20 to 29: its halves meet at x 50,
    // and (75, 25) and (35, 35) lie outside it.
    ofxCv::drawMat(mat, 30, 20);
    expectPixel(35, 25, ofColor(100, 100, 100));
    expectPixel(65, 25, ofColor(200, 200, 200));
    expectPixel(75, 25, ofColor(10, 10, 10));
    expectPixel(35, 35, ofColor(10, 10, 10));
}

TEST_F(DrawMatTest, ThreeChannelsAreRedGreenBlueStretchedToTheGivenSize) {
    cv::Mat mat(2, 12, CV_8UC3);
    mat.colRange(0, 4).setTo(cv::Scalar(255, 0, 0));
    mat.colRange(4, 8).setTo(cv::Scalar(0, 255, 0));
    mat.colRange(8, 12).setTo(cv::Scalar(0, 0, 255));
    // Stretched tenfold to 120 x 40, each 4-column band becomes 40 pixels wide. The first band's
    // channel 0 shows as red, so the channels are read in red, green, blue order.
    ofxCv::drawMat(mat, 0, 100, 120, 40);
    expectPixel(20, 120, ofColor(255, 0, 0));
    expectPixel(60, 120, ofColor(0, 255, 0));
    expectPixel(100, 120, ofColor(0, 0, 255));
    expectPixel(130, 120, ofColor(10, 10, 10));
}

TEST_F(DrawMatTest, FourChannelsAreRedGreenBlueAlpha) {
    // Channel 2 full and alpha 255 show as opaque blue.
    cv::Mat mat(4, 4, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    ofxCv::drawMat(mat, 100, 10, 40, 40);
    expectPixel(120, 30, ofColor(0, 0, 255));
}

TEST_F(DrawMatTest, UploadsOnEveryCallAndAnEmptyMatrixDrawsNothing) {
    cv::Mat mat(8, 8, CV_8UC1, cv::Scalar(60));
    ofxCv::drawMat(mat, 0, 0, 40, 40);
    // The second draw must show 180, so each call uploads again; the empty matrix afterwards
    // leaves both earlier pixels as they were.
    mat.setTo(180); // same buffer, new content
    ofxCv::drawMat(mat, 50, 0, 40, 40);
    expectPixel(20, 20, ofColor(60, 60, 60));
    expectPixel(70, 20, ofColor(180, 180, 180));

    ofxCv::drawMat(cv::Mat(), 0, 0, 200, 150);
    expectPixel(20, 20, ofColor(60, 60, 60));
    expectPixel(150, 100, ofColor(10, 10, 10));
}

TEST_F(DrawMatTest, APictureSharingGreyThenColourThenGreyAtOneSizeDrawsEachInTurn) {
    struct Shared {
        cv::Mat mat;
        ofColor seen;
    };
    const Shared pictures[] = {
        {cv::Mat(3, 5, CV_8UC1, cv::Scalar(60)), ofColor(60, 60, 60)},
        {cv::Mat(3, 5, CV_8UC3, cv::Scalar(200, 40, 10)), ofColor(200, 40, 10)},
        {cv::Mat(3, 5, CV_8UC1, cv::Scalar(170)), ofColor(170, 170, 170)},
        {cv::Mat(3, 5, CV_8UC4, cv::Scalar(30, 90, 220, 255)), ofColor(30, 90, 220)},
        {cv::Mat(3, 5, CV_8UC3, cv::Scalar(250, 120, 0)), ofColor(250, 120, 0)},
        {cv::Mat(3, 5, CV_8UC1, cv::Scalar(5)), ofColor(5, 5, 5)},
    };
    // Exact storage, and the board's power-of-two storage whose padding repeats the last column and row.
    for (bool powerOfTwo : {false, true}) {
        SCOPED_TRACE(powerOfTwo ? "power-of-two storage" : "exact storage");
        // The pixel at (48, 28) samples the last column and row, where padding would show. The
        // setting is turned back off at the end, so later tests use exact storage.
        ofTexture::forcePowerOfTwoStorage(powerOfTwo);
        ofImage image;
        for (const Shared& p : pictures) {
            SCOPED_TRACE(::testing::Message() << p.mat.channels() << " channels");
            // toOf then update uploads each picture in turn, alternating the picture's channel
            // count at the same 5 x 3 size.
            ofxCv::toOf(p.mat, image);
            image.update();
            image.draw(0, 0, 50, 30);
            expectPixel(25, 15, p.seen);
            expectPixel(48, 28, p.seen);
        }
    }
    ofTexture::forcePowerOfTwoStorage(false);
}

TEST_F(DrawMatTest, ToOfOfTheSameShapeLeavesTheTextureUntilUpdate) {
    ofImage image;
    cv::Mat first(8, 8, CV_8UC3, cv::Scalar(200, 0, 0));
    // toOf only repoints the image's pixels, so the texture keeps the first, red picture until
    // update uploads the green one.
    ofxCv::toOf(first, image);
    image.update();
    cv::Mat second(8, 8, CV_8UC3, cv::Scalar(0, 200, 0));
    ofxCv::toOf(second, image);
    image.draw(0, 0, 40, 40);
    expectPixel(20, 20, ofColor(200, 0, 0));
    image.update();
    image.draw(0, 0, 40, 40);
    expectPixel(20, 20, ofColor(0, 200, 0));
}

} // namespace
