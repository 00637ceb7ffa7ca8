#include "AddressSpaceLimit.h"
#include "OffscreenApp.h"
#include "PictureClaims.h"
#include "SanitizerBuild.h"
#include "ofAddressSpace.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofPictureFile.h"
#include "ofTerminationSignals.h"
#include "ofTexture.h"
#include "ofUtils.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

::testing::AssertionResult near(const ofColor& actual, const ofColor& expected, int tolerance = 2) {
    bool close = std::abs(actual.r - expected.r) <= tolerance &&
                 std::abs(actual.g - expected.g) <= tolerance && std::abs(actual.b - expected.b) <= tolerance;
    if (close)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
           << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
}

const ofColor black(0, 0, 0), white(255, 255, 255), red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

ofColor pixel(int x, int y) {
    return OffscreenApp::readPixel(x, y);
}

int largestTexture() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

std::string couldNotLoad(const std::string& file) {
    return "[ error ] ofImage: loadImage(): couldn't load image from \"" + file + "\"\n";
}

// The line after it that says why.
std::string because(const std::string& file, const std::string& why) {
    return "[ error ] ofImage: loadImage(): \"" + file + "\" " + why;
}

std::string refused(const std::string& file, const std::string& why) {
    return couldNotLoad(file) + because(file, why) + "\n";
}

// A picture whose every pixel has the given bytes, in the picture's own channel order.
void fill(ofImage& picture, std::vector<unsigned char> bytes) {
    unsigned char* p = picture.getPixels();
    int count = int(picture.getWidth() * picture.getHeight());
    for (int i = 0; i < count; ++i)
        for (std::size_t c = 0; c < bytes.size(); ++c)
            p[i * bytes.size() + c] = bytes[c];
}

class Pictures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/pictures-XXXXXX";
        folder = mkdtemp(pattern);
        ofSetDataPathRoot(folder);
    }

    void SetUp() override {
        OffscreenApp::open(200, 150);
        ofSetupGraphicsDefaults();
        ofSetupScreen();
        ofBackground(0);
    }

    static std::string path(const std::string& name) { return folder + "/" + name; }

    static std::string folder;
};

std::string Pictures::folder;

TEST_F(Pictures, LoadKeepsPixelsInRgbOrderWhateverTheFile) {
    struct Case {
        const char* file;
        cv::Mat decoderOrder; // what the file holds, in the decoder's blue-first order
        ofImageType type;
        std::vector<int> firstPixel;
        int tolerance;
    };
    const Case cases[] = {
        {"colour.png", cv::Mat(3, 5, CV_8UC3, cv::Scalar(255, 0, 10)), OF_IMAGE_COLOR, {10, 0, 255}, 0},
        {"alpha.png",
         cv::Mat(3, 5, CV_8UC4, cv::Scalar(0, 20, 255, 128)),
         OF_IMAGE_COLOR_ALPHA,
         {255, 20, 0, 128},
         0},
        {"grey.png", cv::Mat(3, 5, CV_8UC1, cv::Scalar(77)), OF_IMAGE_GRAYSCALE, {77}, 0},
        {"deep.png", cv::Mat(3, 5, CV_16UC3, cv::Scalar(0, 65535, 0)), OF_IMAGE_COLOR, {0, 255, 0}, 0},
        {"photo.jpg", cv::Mat(3, 5, CV_8UC3, cv::Scalar(0, 0, 255)), OF_IMAGE_COLOR, {255, 0, 0}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(cv::imwrite(path(c.file), c.decoderOrder));
        ofImage picture;
        ASSERT_TRUE(picture.loadImage(c.file));
        EXPECT_EQ(picture.getWidth(), 5);
        EXPECT_EQ(picture.getHeight(), 3);
        EXPECT_EQ(picture.getImageType(), c.type);
        for (std::size_t i = 0; i < c.firstPixel.size(); ++i)
            EXPECT_NEAR(picture.getPixels()[i], c.firstPixel[i], c.tolerance) << "channel " << i;
        EXPECT_TRUE(picture.getTextureReference().isAllocated()) << "uploaded at once";
    }
    ofImage byAbsolutePath;
    EXPECT_TRUE(byAbsolutePath.loadImage(path("colour.png")));
}

TEST_F(Pictures, FailedLoadLogsTheErrorAndLeavesThePictureEmpty) {
    ASSERT_TRUE(cv::imwrite(path("good.png"), cv::Mat(4, 4, CV_8UC3, cv::Scalar(255, 255, 255))));
    std::ofstream(path("notes.png")) << "not a picture";
    for (const char* file : {"missing.png", "notes.png", "portraits/Nobody.jpg"}) {
        SCOPED_TRACE(file);
        ofImage picture;
        ASSERT_TRUE(picture.loadImage("good.png"));
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(picture.loadImage(file));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[ error ] ofImage: loadImage(): couldn't load image from \"" + std::string(file) + "\"\n");
        EXPECT_FALSE(picture.isAllocated());
        EXPECT_EQ(picture.getWidth(), 0);
        EXPECT_EQ(picture.getPixels(), nullptr);
        EXPECT_FALSE(picture.getTextureReference().isAllocated());
        ofSetColor(255);
        picture.draw(0, 0, 200, 150);
        EXPECT_TRUE(near(pixel(100, 75), black)) << "an empty picture draws nothing";
    }
}

// A JPEG of the picture with an EXIF orientation that asks for a quarter turn clockwise.
std::vector<unsigned char> jpegToBeTurned(const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    cv::imencode(".jpg", picture, bytes);
    const unsigned char exif[] = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0,    0,    'I', 'I',
                                  0x2A, 0,    8, 0,  0,   0,   1,   0,   0x12, 0x01, 3,   0,
                                  1,    0,    0, 0,  6,   0,   0,   0,   0,    0,    0,   0};
    bytes.insert(bytes.begin() + 2, std::begin(exif), std::end(exif));
    return bytes;
}

// Only PNG and JPEG are decoded, and only when what their header claims fits in the memory a
// decoder may take: a PNG what its decoder holds (below); a JPEG one byte a pixel when grey and
// three in colour, plus, when it comes in several scans, two bytes for every coefficient of every
// component at that component's own resolution. A JPEG that does not fit is read at a half, a
// quarter or an eighth of its size, as the full-size read does otherwise: grey stays grey and no
// EXIF orientation turns it; one whose coefficients alone do not fit is refused. One as wide as the
// largest texture fits it, and is read whole.
TEST_F(Pictures, OnlyPngAndJpegDecodeAndAJpegOverTheMemoryLimitIsReadSmaller) {
    const cv::Mat colour(100, 100, CV_8UC3, cv::Scalar(10, 200, 30));
    cv::Mat wide(100, 200, CV_8UC3, cv::Scalar(0, 0, 255));
    const std::vector<unsigned char> turned = jpegToBeTurned(wide);
    std::ofstream(path("turned.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(turned.data()), std::streamsize(turned.size()));
    struct File {
        const char* name;
        cv::Mat picture;
        std::vector<int> parameters;
    };
    const File files[] = {
        {"grey.png", cv::Mat(100, 100, CV_8UC1, cv::Scalar(90)), {}},
        {"deep.png", cv::Mat(100, 100, CV_16UC3, cv::Scalar(0, 9000, 0)), {}},
        {"baseline.jpg", colour, {}},
        // Colour at half the resolution in both directions, the encoder's default.
        {"progressive.jpg", colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
        {"grey.jpg", cv::Mat(100, 100, CV_8UC1, cv::Scalar(77)), {}},
        {"picture.bmp", colour, {}},
        {"picture.ppm", colour, {}},
        {"as-wide-as-a-texture.jpg", cv::Mat(8, largestTexture(), CV_8UC3, cv::Scalar(10, 200, 30)), {}},
    };
    for (const File& f : files)
        ASSERT_TRUE(cv::imwrite(path(f.name), f.picture, f.parameters)) << f.name;

    struct Case {
        const char* file;
        std::size_t limit; // bytes; 0 for the usual limit
        int width, height; // 0 when it is refused
        ofImageType type;
        std::vector<int> firstPixel;
        bool readSmaller; // than the file's own size, with a notice
    };
    const std::vector<int> green = {30, 200, 10};
    const Case cases[] = {
        {"grey.png", 50000, 100, 100, OF_IMAGE_GRAYSCALE, {90}, false},
        {"deep.png", 0, 100, 100, OF_IMAGE_COLOR, {0, 35, 0}, false},
        {"deep.png", 50000, 0, 0, OF_IMAGE_UNDEFINED, {}, false},
        {"baseline.jpg", 30000, 100, 100, OF_IMAGE_COLOR, green, false},
        {"baseline.jpg", 29999, 50, 50, OF_IMAGE_COLOR, green, true},
        {"baseline.jpg", 1875, 25, 25, OF_IMAGE_COLOR, green, true},
        {"baseline.jpg", 507, 13, 13, OF_IMAGE_COLOR, green, true},
        {"baseline.jpg", 506, 0, 0, OF_IMAGE_UNDEFINED, {}, false},
        // 196 blocks of brightness and 49 of each colour, 128 bytes each: 37632 bytes.
        {"progressive.jpg", 0, 100, 100, OF_IMAGE_COLOR, green, false},
        {"progressive.jpg", 67632, 100, 100, OF_IMAGE_COLOR, green, false},
        {"progressive.jpg", 50000, 50, 50, OF_IMAGE_COLOR, green, true},
        {"progressive.jpg", 38139, 13, 13, OF_IMAGE_COLOR, green, true},
        {"progressive.jpg", 38138, 0, 0, OF_IMAGE_UNDEFINED, {}, false},
        {"grey.jpg", 9999, 50, 50, OF_IMAGE_GRAYSCALE, {77}, true},
        {"turned.jpg", 0, 200, 100, OF_IMAGE_COLOR, {255, 0, 0}, false},
        {"turned.jpg", 59999, 100, 50, OF_IMAGE_COLOR, {255, 0, 0}, true},
        {"turned.jpg", 14999, 50, 25, OF_IMAGE_COLOR, {255, 0, 0}, true},
        {"turned.jpg", 3749, 25, 13, OF_IMAGE_COLOR, {255, 0, 0}, true},
        {"as-wide-as-a-texture.jpg", 0, largestTexture(), 8, OF_IMAGE_COLOR, green, false},
        {"picture.bmp", 0, 0, 0, OF_IMAGE_UNDEFINED, {}, false},
        {"picture.ppm", 0, 0, 0, OF_IMAGE_UNDEFINED, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " within " << c.limit << " bytes");
        ofImage picture;
        ofSetPictureMemoryLimitForTests(c.limit);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const bool loaded = picture.loadImage(c.file);
        const std::string notice = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        ofSetPictureMemoryLimitForTests(0);
        EXPECT_EQ(loaded, c.width > 0);
        EXPECT_EQ(picture.getWidth(), c.width);
        EXPECT_EQ(picture.getHeight(), c.height);
        EXPECT_EQ(picture.getImageType(), c.type);
        for (std::size_t i = 0; i < c.firstPixel.size() && picture.isAllocated(); ++i)
            EXPECT_NEAR(picture.getPixels()[i], c.firstPixel[i], 8) << "channel " << i;
        if (c.readSmaller) {
            EXPECT_NE(notice.find("pixels, more than " + std::to_string(c.limit) +
                                  " bytes to decode: scaled down to " + std::to_string(c.width) + " x " +
                                  std::to_string(c.height) + "\n"),
                      std::string::npos)
                << notice;
        } else {
            EXPECT_EQ(notice, "");
        }
    }
}

// A PNG costs what its decoder holds: a byte a pixel for grey, three for colour or a palette, four
// with alpha or with a transparency chunk (grey keeps one), twice as many for 16 bits and then the
// 8-bit copy beside them. At exactly that cost it loads; a byte under it, it is refused, and a second
// line says why.
TEST_F(Pictures, APngCostsWhatItsDecoderHolds) {
    using pictureClaims::PngColour;
    struct Case {
        const char* name;
        PngColour colour;
        int bitDepth;
        bool transparency;
        int bytesPerPixel;
        ofImageType type;
    };
    const Case cases[] = {
        {"grey", PngColour::grey, 8, false, 1, OF_IMAGE_GRAYSCALE},
        {"grey of 2 bits", PngColour::grey, 2, false, 1, OF_IMAGE_GRAYSCALE},
        {"grey with a transparent shade", PngColour::grey, 8, true, 1, OF_IMAGE_GRAYSCALE},
        {"16-bit grey", PngColour::grey, 16, false, 3, OF_IMAGE_GRAYSCALE},
        {"grey with alpha", PngColour::greyWithAlpha, 8, false, 4, OF_IMAGE_COLOR_ALPHA},
        {"16-bit grey with alpha", PngColour::greyWithAlpha, 16, false, 12, OF_IMAGE_COLOR_ALPHA},
        {"colour", PngColour::colour, 8, false, 3, OF_IMAGE_COLOR},
        {"colour with a transparent colour", PngColour::colour, 8, true, 4, OF_IMAGE_COLOR_ALPHA},
        {"16-bit colour", PngColour::colour, 16, false, 9, OF_IMAGE_COLOR},
        {"colour with alpha", PngColour::colourWithAlpha, 8, false, 4, OF_IMAGE_COLOR_ALPHA},
        {"16-bit colour with alpha", PngColour::colourWithAlpha, 16, false, 12, OF_IMAGE_COLOR_ALPHA},
        {"palette", PngColour::palette, 8, false, 3, OF_IMAGE_COLOR},
        {"palette of 4 bits", PngColour::palette, 4, false, 3, OF_IMAGE_COLOR},
        {"palette with transparency", PngColour::palette, 8, true, 4, OF_IMAGE_COLOR_ALPHA},
    };
    const int width = 20, height = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path("cost.png"), std::ios::binary)
            << pictureClaims::pngPicture(width, height, c.colour, c.bitDepth, c.transparency);
        const std::size_t cost = std::size_t(width) * height * c.bytesPerPixel;
        for (const std::size_t limit : {cost, cost - 1}) {
            SCOPED_TRACE(::testing::Message() << "within " << limit << " bytes");
            ofImage picture;
            ofSetPictureMemoryLimitForTests(limit);
            ::testing::internal::CaptureStderr();
            const bool loaded = picture.loadImage("cost.png");
            const std::string errors = ::testing::internal::GetCapturedStderr();
            ofSetPictureMemoryLimitForTests(0);
            if (limit == cost) {
                EXPECT_TRUE(loaded) << errors;
                EXPECT_EQ(picture.getImageType(), c.type);
            } else {
                EXPECT_FALSE(loaded);
                EXPECT_FALSE(picture.isAllocated());
                EXPECT_EQ(errors,
                          refused("cost.png", "is 20 x 10 pixels, which would take " + std::to_string(cost) +
                                                  " bytes to decode, more than the " + std::to_string(limit) +
                                                  " bytes a picture may take"));
            }
        }
    }
}

// At the usual limit, a PNG whose pixels, as its decoder holds them, pass 80 MiB is refused, and so
// is a JPEG that would pass it even at an eighth of its size; a picture of more than 2^30 pixels is
// never decoded. Each says why, with the size its header claims.
TEST_F(Pictures, APictureOverALimitIsRefusedWithTheReason) {
    using pictureClaims::PngColour;
    struct Case {
        const char* file;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"grey.png", pictureClaims::pngClaiming(9500, 9000, PngColour::grey),
         "is 9500 x 9000 pixels, which would take 82 MiB to decode, more than the 80 MiB a picture may take"},
        {"colour.png", pictureClaims::pngClaiming(5300, 5300),
         "is 5300 x 5300 pixels, which would take 81 MiB to decode, more than the 80 MiB a picture may take"},
        {"alpha.png", pictureClaims::pngClaiming(9000, 9000, PngColour::colourWithAlpha),
         "is 9000 x 9000 pixels, which would take 309 MiB to decode, more than the 80 MiB a picture may "
         "take"},
        {"deep.png", pictureClaims::pngClaiming(4000, 3000, PngColour::colour, 16),
         "is 4000 x 3000 pixels, which would take 103 MiB to decode, more than the 80 MiB a picture may "
         "take"},
        // Every coefficient of the whole picture, and its pixels at an eighth of its size.
        {"progressive.jpg", pictureClaims::jpegClaiming(12000, 12000, true),
         "is 12000 x 12000 pixels, which would take 831 MiB to decode even at an eighth of its size, more "
         "than the 80 MiB a picture may take"},
        {"billions.png", pictureClaims::pngClaiming(100000, 100000),
         "is 100000 x 100000 pixels, more than the 1073741824 a picture may have"},
        {"billions.jpg", pictureClaims::jpegClaiming(40000, 30000, false),
         "is 40000 x 30000 pixels, more than the 1073741824 a picture may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(path(c.file), std::ios::binary) << c.bytes;
        ofImage picture;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(picture.loadImage(c.file));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused(c.file, c.why));
        EXPECT_FALSE(picture.isAllocated());
    }
}

// Before a picture is decoded, its load must leave the running program its reserve: decoding it,
// then the picture's own copy beside the decoded pixels, then that copy beside its texture, counted
// at the size it is read at. One that would not is refused, and the log says how much it needs.
TEST_F(Pictures, APictureIsRefusedWhenLoadingItWouldLeaveTheRunningProgramTooLittle) {
    std::ofstream(path("photo.jpg"), std::ios::binary) << pictureClaims::jpegClaiming(4000, 3000, false);
    std::ofstream(path("large.jpg"), std::ios::binary) << pictureClaims::jpegClaiming(8000, 6000, false);
    ASSERT_TRUE(cv::imwrite(path("small.png"), cv::Mat(1000, 1000, CV_8UC3, cv::Scalar(10, 200, 30))));
    struct Case {
        const char* file;
        std::string why; // empty when it loads
    };
    const Case cases[] = {
        // 36 MB decoded, then its copy, then that beside a 48 MB texture: 84 MB.
        {"photo.jpg", "is 4000 x 3000 pixels, which would take 81 MiB to load"},
        // Read at 4000 x 3000 within the memory limit.
        {"large.jpg", "is 8000 x 6000 pixels, which would take 81 MiB to load at a half of its size"},
        {"small.png", ""},
    };
    const std::size_t left = std::size_t(16) << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ofImage picture;
        ::testing::internal::CaptureStderr();
        bool loaded = false;
        {
            const ScopedAddressSpaceLimit limit(ofAddressSpace::runningReserve + left);
            loaded = picture.loadImage(c.file);
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, c.why.empty()) << errors;
        EXPECT_EQ(picture.isAllocated(), c.why.empty());
        if (c.why.empty()) {
            EXPECT_EQ(errors, "");
            continue;
        }
        // What is left moves a little with what the process maps meanwhile.
        const std::string start = couldNotLoad(c.file) + because(c.file, c.why + ", and only ");
        const std::string end = " MiB are left beside what the running program needs\n";
        ASSERT_EQ(errors.substr(0, start.size()), start);
        ASSERT_GT(errors.size(), start.size() + end.size());
        EXPECT_EQ(errors.substr(errors.size() - end.size()), end);
        EXPECT_LE(std::atoi(errors.c_str() + start.size()), 16) << errors;
    }
}

// A program asked to end reads no more pictures: nothing is read, nothing said, the picture is empty.
TEST_F(Pictures, AProgramAskedToEndReadsNoMorePictures) {
    ASSERT_TRUE(cv::imwrite(path("good.png"), cv::Mat(4, 4, CV_8UC3, cv::Scalar(255, 255, 255))));
    ofImage picture;
    ASSERT_TRUE(picture.loadImage("good.png"));
    ofTerminationSignals::install();
    std::raise(SIGTERM);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool loaded = picture.loadImage("good.png");
    const std::string printed =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    ofTerminationSignals::restore();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(picture.isAllocated());
    EXPECT_FALSE(picture.getTextureReference().isAllocated());
}

// A field of /proc/self/status in bytes: the resident memory, or its peak since the last reset.
std::size_t residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::size_t(std::atol(line.c_str() + std::strlen(field))) * 1024;
    }
    return 0;
}

// A photo's decoded pixels are let go once the picture has its own copy, before its texture is made:
// loading holds the two copies, or one beside the texture, never both copies beside the texture.
TEST_F(Pictures, ALargePhotoIsHeldOnceBesideItsTexture) {
#if QUILLMERE_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory resident for a while";
#endif
    // Power-of-two sides, so the texture takes as much on storage of either kind; every block is
    // larger than the allocator ever takes from its heap, so each comes and goes from the resident
    // memory.
    const int side = 4096;
    ASSERT_GE(largestTexture(), side);
    ASSERT_TRUE(cv::imwrite(path("photo.jpg"), cv::Mat(side, side, CV_8UC3, cv::Scalar(40, 170, 220))));
    const std::size_t pixels = std::size_t(side) * side * 3, texture = std::size_t(side) * side * 4;
    ofImage picture;
    // Resets the peak to what is resident now.
    if (!(std::ofstream("/proc/self/clear_refs") << "5"))
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const std::size_t before = residentBytes("VmRSS:");
    ASSERT_TRUE(picture.loadImage("photo.jpg"));
    const std::size_t grown = residentBytes("VmHWM:") - before;
    EXPECT_TRUE(picture.getTextureReference().isAllocated());
    // Halfway between one copy beside the texture and both.
    EXPECT_LT(grown, pixels + texture + pixels / 2)
        << "the pixels take " << pixels << " bytes and the texture " << texture;
    ofSetColor(255);
    picture.draw(0, 0, 200, 150);
    EXPECT_TRUE(near(pixel(100, 75), ofColor(220, 170, 40)));
}

TEST_F(Pictures, AllocateGivesZeroedPixelsThatDrawAsBlack) {
    struct Case {
        ofImageType type;
        int channels;
    };
    for (Case c : {Case{OF_IMAGE_GRAYSCALE, 1}, Case{OF_IMAGE_COLOR, 3}, Case{OF_IMAGE_COLOR_ALPHA, 4}}) {
        SCOPED_TRACE(c.channels);
        ofImage picture;
        picture.allocate(320, 240, c.type);
        EXPECT_EQ(picture.getImageType(), c.type);
        EXPECT_EQ(picture.getChannels(), c.channels);
        std::vector<unsigned char> zeros(320 * 240 * c.channels, 0);
        EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), picture.getPixels()));
        ofBackground(255);
        ofSetColor(255);
        picture.draw(0, 0);
        EXPECT_TRUE(near(pixel(100, 100), c.type == OF_IMAGE_COLOR_ALPHA ? white : black));
    }
}

// A 2 x 2 picture: red, green on top; blue, white below.
ofImage quadrants() {
    ofImage picture;
    picture.allocate(2, 2, OF_IMAGE_COLOR);
    const unsigned char bytes[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::copy(std::begin(bytes), std::end(bytes), picture.getPixels());
    picture.update();
    return picture;
}

TEST_F(Pictures, DrawsAtItsOwnSizeOrStretched) {
    ofImage picture = quadrants();
    ofSetColor(255);
    picture.draw(0, 0);
    EXPECT_TRUE(near(pixel(0, 0), red));
    EXPECT_TRUE(near(pixel(1, 0), green));
    EXPECT_TRUE(near(pixel(0, 1), blue));
    EXPECT_TRUE(near(pixel(1, 1), white));
    EXPECT_TRUE(near(pixel(2, 2), black));

    picture.draw(10, 10, 40, 40);
    EXPECT_TRUE(near(pixel(15, 15), red));
    EXPECT_TRUE(near(pixel(45, 15), green));
    EXPECT_TRUE(near(pixel(15, 45), blue));
    EXPECT_TRUE(near(pixel(45, 45), white));
    EXPECT_TRUE(near(pixel(50, 30), black));
}

TEST_F(Pictures, CentreModeCentresThePicture) {
    ofImage picture = quadrants();
    ofSetColor(255);
    ofSetRectMode(OF_RECTMODE_CENTER);
    picture.draw(100, 75, 40, 40);
    EXPECT_TRUE(near(pixel(82, 57), red));
    EXPECT_TRUE(near(pixel(117, 92), white));
    EXPECT_TRUE(near(pixel(78, 75), black));
    EXPECT_TRUE(near(pixel(121, 75), black));
}

TEST_F(Pictures, DrawingIsTintedByTheCurrentColour) {
    ofImage picture = quadrants();
    ofSetColor(195, 229, 239);
    picture.draw(0, 0, 100, 100);
    EXPECT_TRUE(near(pixel(75, 75), ofColor(195, 229, 239)));
    EXPECT_TRUE(near(pixel(10, 10), ofColor(195, 0, 0)));
    ofSetColor(255, 255, 255, 128);
    picture.draw(100, 0, 100, 100);
    EXPECT_TRUE(near(pixel(175, 75), ofColor(128, 128, 128)));
}

TEST_F(Pictures, AlphaInThePictureBlends) {
    ofImage picture;
    picture.allocate(4, 4, OF_IMAGE_COLOR_ALPHA);
    fill(picture, {255, 0, 0, 128});
    picture.update();
    ofSetColor(255);
    picture.draw(0, 0, 40, 40);
    EXPECT_TRUE(near(pixel(20, 20), ofColor(128, 0, 0)));
}

TEST_F(Pictures, CopiesCarryTheirOwnPixelsAndTexture) {
    ofImage original = quadrants();
    ofImage copied(original);
    ofImage assigned;
    assigned = original;
    fill(original, {0, 0, 0});
    original.update();
    for (ofImage* picture : {&copied, &assigned}) {
        EXPECT_NE(picture->getPixels(), original.getPixels());
        EXPECT_EQ(picture->getPixels()[0], 255);
        ofBackground(0);
        ofSetColor(255);
        picture->draw(0, 0, 40, 40);
        EXPECT_TRUE(near(pixel(5, 5), red));
        EXPECT_TRUE(near(pixel(35, 35), white));
    }
    ofImage empty;
    assigned = empty;
    EXPECT_FALSE(assigned.isAllocated());
}

TEST_F(Pictures, ExternalPixelsAreSharedAndReachTheTextureOnUpdate) {
    std::vector<unsigned char> frame(4 * 2 * 3);
    for (std::size_t i = 0; i < frame.size(); i += 3)
        frame[i] = 255;
    ofImage picture;
    picture.setFromExternalPixels(frame.data(), 4, 2, OF_IMAGE_COLOR);
    EXPECT_EQ(picture.getPixels(), frame.data());
    EXPECT_EQ(picture.getWidth(), 4);
    EXPECT_EQ(picture.getImageType(), OF_IMAGE_COLOR);
    picture.update();
    ofSetColor(255);
    picture.draw(0, 0, 40, 20);
    EXPECT_TRUE(near(pixel(20, 10), red));

    for (std::size_t i = 0; i < frame.size(); i += 3) {
        frame[i] = 0;
        frame[i + 1] = 255;
    }
    EXPECT_EQ(picture.getPixels()[1], 255) << "no copy was taken";
    picture.draw(0, 0, 40, 20);
    EXPECT_TRUE(near(pixel(20, 10), red)) << "the texture changes only at update()";
    picture.update();
    picture.draw(0, 0, 40, 20);
    EXPECT_TRUE(near(pixel(20, 10), green));

    ofImage copy = picture;
    EXPECT_NE(copy.getPixels(), frame.data()) << "a copy owns its pixels";
}

TEST_F(Pictures, ATextureTakesGreyThenColourThenGreyAtOneSizeAndDrawsEachInTurn) {
    struct Upload {
        std::vector<unsigned char> bytes; // one pixel's, in the texture's channel order
        ofColor seen;
    };
    const Upload uploads[] = {
        {{60}, ofColor(60, 60, 60)},           {{200, 40, 10}, ofColor(200, 40, 10)},
        {{170}, ofColor(170, 170, 170)},       {{30, 90, 220, 255}, ofColor(30, 90, 220)},
        {{250, 120, 0}, ofColor(250, 120, 0)}, {{5}, ofColor(5, 5, 5)},
    };
    // Exact storage, and the board's power-of-two storage whose padding repeats the last column and row.
    for (bool powerOfTwo : {false, true}) {
        SCOPED_TRACE(powerOfTwo ? "power-of-two storage" : "exact storage");
        ofTexture::forcePowerOfTwoStorage(powerOfTwo);
        ofTexture texture;
        for (const Upload& u : uploads) {
            SCOPED_TRACE(::testing::Message() << u.bytes.size() << " channels");
            // Exactly 5 x 3 pixels of this depth, so a read past them is a read past the buffer.
            std::vector<unsigned char> pixels;
            for (int i = 0; i < 5 * 3; ++i)
                pixels.insert(pixels.end(), u.bytes.begin(), u.bytes.end());
            texture.loadData(pixels.data(), 5, 3, int(u.bytes.size()));
            ofSetColor(255);
            texture.draw(0, 0, 50, 30);
            EXPECT_TRUE(near(pixel(25, 15), u.seen));
            EXPECT_TRUE(near(pixel(48, 28), u.seen));
        }
    }
    ofTexture::forcePowerOfTwoStorage(false);
}

TEST_F(Pictures, ClearEmptiesThePicture) {
    ofImage picture = quadrants();
    picture.clear();
    EXPECT_FALSE(picture.isAllocated());
    EXPECT_EQ(picture.getImageType(), OF_IMAGE_UNDEFINED);
    ofSetColor(255);
    picture.draw(0, 0, 40, 40);
    EXPECT_TRUE(near(pixel(20, 20), black));
}

} // namespace
