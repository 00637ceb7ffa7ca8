/*
 * Tests ofTrueTypeFont inside an offscreen GL window, covering loading with its fallbacks and
 * failures, measured boxes against drawn pixels, colour, GL state, very long text and allocations.
 * The suite opens one window, starts one SceneApp and loads one shared 32-point font. Each drawing
 * test hands its scene to Frame::drawn, which runs one real main-loop frame and reads the whole
 * window back. Frame finds the pixel-exact box of all non-black ink, and most tests compare that
 * box with getStringBoundingBox. CapturedLog holds gtest's stdout or stderr capture so the logged
 * lines can be checked.
 */
#include "AddressSpaceLimit.h"
#include "AllocationCounter.h"
#include "OffscreenApp.h"
#include "SanitizerBuild.h"
#include "ofAddressSpace.h"
#include "ofBaseApp.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofTrueTypeFont.h"
#include "ofUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

using testing::HasSubstr;

namespace {

// One size shared by the offscreen window, Frame's readback and Frame's pixel indexing.
constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Frames are cleared to black, so any non-zero channel counts as ink, down to a faint antialiased
// edge pixel of 1.
bool inked(const ofColor& c) {
    return c.r + c.g + c.b > 0;
}

// Runs whatever the current test wants drawn inside a real pass of the main loop.
class SceneApp : public ofBaseApp {
  public:
    // White is set before every scene, so text drawn without a colour of its own shows at full
    // intensity.
    void draw() override {
        ofSetColor(255);
        scene();
    }
    std::function<void()> scene = [] {};
};
// A plain pointer, because the static suite setup creates the app and Frame::drawn must reach it.
SceneApp* sceneApp = nullptr;
float measuredWidth = 0; // keeps the measured boxes from being optimised away

// The pixels of one frame drawn on black, with the extent of everything that is not black.
class Frame {
  public:
    // The order matters: clear colour, install the scene, run exactly one frame, then restore a
    // no-op scene so later frames draw nothing stray; the readback comes last.
    static Frame drawn(std::function<void()> scene) {
        ofBackground(0);
        sceneApp->scene = std::move(scene);
        EXPECT_EQ(OffscreenApp::runFrames(1), 1);
        sceneApp->scene = [] {};
        return Frame(OffscreenApp::frameRegion(0, 0, kWidth, kHeight));
    }

    // Pixels are stored row after row, kWidth per row, so x and y must lie inside the window.
    const ofColor& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }
    template <class Visit> void forEachInked(Visit visit) const {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (inked(at(x, y)))
                    visit(x, y, at(x, y));
    }
    // The ink box keeps its zero default width unless at least one pixel was inked.
    bool blank() const { return ink.width == 0; }
    // Pixel-exact box around the ink: width and height count whole pixels.
    ofRectangle ink;
    std::vector<ofColor> pixels;

  private:
    // Bounds start inverted, so the first inked pixel sets all four; a single ink pixel at (5,7)
    // gives ink (5,7,1,1).
    explicit Frame(std::vector<ofColor> read) : pixels(std::move(read)) {
        int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
        forEachInked([&](int x, int y, const ofColor&) {
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        });
        if (maxX >= 0)
            ink = ofRectangle(minX, minY, maxX - minX + 1, maxY - minY + 1);
    }
};

// Swaps std::cout or std::cerr output into a string for the lifetime of the object.
class CapturedLog {
  public:
    // Only one capture of each stream can run at a time, and it ends only when the captured text
    // is fetched.
    explicit CapturedLog(bool errors) : errors(errors) {
        errors ? testing::internal::CaptureStderr() : testing::internal::CaptureStdout();
    }
    // The capture is fetched once and then cached, so text() can be called repeatedly, as the
    // load-failure test does.
    std::string text() {
        if (!taken) {
            captured =
                errors ? testing::internal::GetCapturedStderr() : testing::internal::GetCapturedStdout();
            taken = true;
        }
        return captured;
    }
    // Fetching in the destructor ends the capture even when an iteration leaves early through a
    // failed ASSERT.
    ~CapturedLog() { text(); }

  private:
    bool errors;
    bool taken = false;
    std::string captured;
};

class TrueTypeFontTest : public testing::Test {
  protected:
    // Window, app and font are shared by every test in the suite; a failed font load here fails
    // the suite setup.
    static void SetUpTestSuite() {
        OffscreenApp::open(kWidth, kHeight);
        sceneApp = new SceneApp;
        OffscreenApp::start(sceneApp);
        font = std::make_unique<ofTrueTypeFont>();
        ASSERT_TRUE(font->loadFont("Futura.ttc", 32));
    }
    // Releases in the reverse order of setup.
    static void TearDownTestSuite() {
        font.reset();
        OffscreenApp::finish();
        sceneApp = nullptr;
    }

    static std::unique_ptr<ofTrueTypeFont> font;
};
std::unique_ptr<ofTrueTypeFont> TrueTypeFontTest::font;

TEST_F(TrueTypeFontTest, AFontMissingFromTheDataFolderFallsBackToASystemFace) {
    // Each name, including the one the suite itself loads, is expected to log a notice naming it
    // and the system face used instead.
    for (const char* name : {"Futura.ttc", "NoSuchFaceAnywhere.ttf", "fonts/Missing-Bold.otf"}) {
        SCOPED_TRACE(name);
        ofTrueTypeFont fallback;
        CapturedLog notices(false);
        ASSERT_TRUE(fallback.loadFont(name, 32));
        EXPECT_TRUE(fallback.isLoaded());
        EXPECT_EQ(fallback.getSize(), 32);
        EXPECT_GT(fallback.getStringBoundingBox("Quillmere", 0, 0).width, 0);
        const std::string log = notices.text();
        EXPECT_THAT(log, HasSubstr("[notice ] ofTrueTypeFont: "));
        EXPECT_THAT(log, HasSubstr(std::string("\"") + name + "\""));
        EXPECT_THAT(log, HasSubstr("system face \""));
    }
}

TEST_F(TrueTypeFontTest, AFontThatCannotLoadLogsAnErrorAndStaysUnloaded) {
    // The data root is moved to a temp folder that holds a file with non-font bytes, so broken.ttf
    // is found but cannot be parsed.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "truetype_test_data";
    std::filesystem::create_directories(root);
    std::ofstream(root / "broken.ttf") << "not a font at all";
    const std::string savedRoot = ofToDataPath("");
    ofSetDataPathRoot(root.string());

    struct Case {
        const char* file;
        int size;
        std::size_t failAllocationsAbove; // 0: memory never runs out
        const char* reason;
    };
    // Three failure paths: an unparseable file, size 0, and allocations failing above 64 KiB while
    // loading at 128 points. Each must leave the font unloaded and log its reason.
    for (const Case& c : {Case{"broken.ttf", 32, 0, "not a font file"}, Case{"Futura.ttc", 0, 0, "size"},
                          Case{"Futura.ttc", 128, 64 * 1024, ": no memory left for it"}}) {
        SCOPED_TRACE(c.reason);
        ofTrueTypeFont failing;
        ASSERT_TRUE(failing.loadFont("Futura.ttc", 24)) << "a good load first, so the failure must undo it";
        CapturedLog errors(true);
        // The allocation limit is lifted before any expectation runs, so gtest's own allocations
        // succeed.
        AllocationCounter::failAllocationsAbove(c.failAllocationsAbove);
        EXPECT_FALSE(failing.loadFont(c.file, c.size));
        AllocationCounter::failAllocationsAbove(0);
        EXPECT_FALSE(failing.isLoaded());
        EXPECT_THAT(
            errors.text(),
            HasSubstr(std::string("[ error ] ofTrueTypeFont: loadFont(): couldn't load \"") + c.file + "\""));
        EXPECT_THAT(errors.text(), HasSubstr(c.reason));
    }
    ofSetDataPathRoot(savedRoot);
    std::filesystem::remove_all(root);
}

// Fontconfig crashes rather than fails when memory runs out under it, so a font is not loaded without
// room for it beside what the running program keeps: one line says so, and no text is drawn.
TEST_F(TrueTypeFontTest, WithoutRoomBesideTheRunningProgramsReserveAFontIsNotLoaded) {
    if (QUILLMERE_ADDRESS_SANITIZER || QUILLMERE_THREAD_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own mappings do not run under an address-space limit";
    // EXPECT_EXIT runs the body in a forked child, so the address-space limit never reaches the
    // test process. Exit 2 means the limit could not be set and exit 1 means an unexpected load;
    // standard error must be exactly that one line.
    EXPECT_EXIT(
        {
            if (!limitAddressSpaceToRoomOf(ofAddressSpace::runningReserve))
                _exit(2);
            ofTrueTypeFont starved;
            _exit(!starved.loadFont("NoSuchFaceAnywhere.ttf", 32) && !starved.isLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^\\[ error \\] ofTrueTypeFont: loadFont\\(\\): couldn't load \"NoSuchFaceAnywhere.ttf\": no memory "
        "left for it "
        "\\(it needs about 16 MiB beside the 128 MiB the running program keeps\\)\n$");
}

TEST_F(TrueTypeFontTest, EveryTextOperationOnAnUnloadedFontLogsAndDrawsNothing) {
    ofTrueTypeFont neverLoaded;
    ofTrueTypeFont failed;
    {
        CapturedLog loadError(true);
        // Size -5 makes the load fail; the capture keeps its error out of the checks in the loop.
        failed.loadFont("Futura.ttc", -5);
    }
    // A never-loaded font and one whose load failed must behave the same way.
    for (ofTrueTypeFont* unloaded : {&neverLoaded, &failed}) {
        CapturedLog errors(true);
        const Frame frame = Frame::drawn([&] { unloaded->drawString("Quillmere", 40, 120); });
        const ofRectangle box = unloaded->getStringBoundingBox("Quillmere", 40, 120);
        EXPECT_TRUE(frame.blank());
        EXPECT_EQ(box.width, 0);
        EXPECT_EQ(box.height, 0);
        const std::string log = errors.text();
        EXPECT_THAT(log, HasSubstr("[ error ] ofTrueTypeFont: drawString"));
        EXPECT_THAT(log, HasSubstr("[ error ] ofTrueTypeFont: getStringBoundingBox"));
    }
}

struct Placement {
    const char* text;
    float x, y;
};

TEST_F(TrueTypeFontTest, DrawnTextFillsExactlyItsBoundingBox) {
    // The cases cover descenders, leading and trailing blanks, an x of 0 on the window edge, and
    // half and third pixel positions, where the box must still match whole pixels.
    const Placement cases[] = {{"Quillmere", 40, 120},         {"gjpqy", 300, 200},
                               {"Call & Response", 5, 300},    {"Options", 0, 40},
                               {" lead and trail ", 100, 380}, {"Half pixels", 40.5f, 250.5f},
                               {"Thirds", 200.33f, 340.67f}};
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.text);
        const Frame frame = Frame::drawn([&] { font->drawString(c.text, c.x, c.y); });
        // Comparing the rectangles compares position and size, so the measured box must equal the
        // drawn ink exactly.
        EXPECT_EQ(frame.ink, font->getStringBoundingBox(c.text, c.x, c.y));
    }
}

TEST_F(TrueTypeFontTest, TextIsTintedByTheCurrentColour) {
    const ofColor colours[] = {ofColor(255, 0, 0), ofColor(0, 128, 255), ofColor(250, 250, 40)};
    for (const ofColor& colour : colours) {
        SCOPED_TRACE(testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b));
        const Frame frame = Frame::drawn([&] {
            ofSetColor(colour);
            font->drawString("Quillmere", 40, 120);
        });
        int solid = 0;
        frame.forEachInked([&](int, int, const ofColor& c) {
            EXPECT_LE(c.r, colour.r);
            EXPECT_LE(c.g, colour.g);
            EXPECT_LE(c.b, colour.b);
            // c.a is copied into the comparison, so only the RGB channels must equal the colour.
            solid += c == ofColor(colour.r, colour.g, colour.b, c.a);
        });
        EXPECT_GT(solid, 200) << "the stems are covered fully, so they show the colour itself";
    }
}

TEST_F(TrueTypeFontTest, TranslucentColourDrawsTranslucentText) {
    const Frame frame = Frame::drawn([] {
        ofSetColor(255, 255, 255, 100);
        font->drawString("Quillmere", 40, 120);
    });
    ASSERT_FALSE(frame.blank());
    // White at alpha 100 over black blends to about 100 per channel; the bound of 101 allows for
    // rounding.
    frame.forEachInked([](int, int, const ofColor& c) { EXPECT_LE(c.r, 101); });
}

TEST_F(TrueTypeFontTest, InkStandsOnTheBaselineExceptForDescenders) {
    // The lowest inked row, relative to the baseline row y: flat feet end just above y, round
    // letters may overshoot into row y, descenders hang well below.
    struct Case {
        const char* text;
        int lowestFrom, lowestTo;
    };
    const int baseline = 200;
    // HILT must end exactly one row above the baseline, Flow and Mirror may also reach the
    // baseline row, and gjpqy ends 5 to 15 rows below it.
    const Case cases[] = {{"HILT", -1, -1}, {"Flow", -1, 0}, {"Mirror", -1, 0}, {"gjpqy", 5, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Frame frame = Frame::drawn([&] { font->drawString(c.text, 100, baseline); });
        ASSERT_FALSE(frame.blank());
        EXPECT_LT(frame.ink.y, baseline - 15) << "capitals and x-height letters rise well above the baseline";
        // ink.y + height - 1 is the last inked row, so ink starting at 170 with height 30 ends at
        // row 199 and gives -1.
        const int lowest = static_cast<int>(frame.ink.y + frame.ink.height) - 1 - baseline;
        EXPECT_GE(lowest, c.lowestFrom);
        EXPECT_LE(lowest, c.lowestTo);
    }
}

TEST_F(TrueTypeFontTest, TheBoxGrowsWithTheSize) {
    ofRectangle previous;
    float previousLineHeight = 0;
    // Each size must strictly grow width, height, rise above the baseline and line height. The
    // first size is compared with a zero box, so its y must already be negative.
    for (int size : {8, 12, 24, 32, 64, 128}) {
        SCOPED_TRACE(size);
        ofTrueTypeFont sized;
        ASSERT_TRUE(sized.loadFont("Futura.ttc", size));
        const ofRectangle box = sized.getStringBoundingBox("Quillmere", 0, 0);
        EXPECT_GT(box.width, previous.width);
        EXPECT_GT(box.height, previous.height);
        EXPECT_LT(box.y, previous.y) << "taller text reaches higher above the baseline";
        EXPECT_GT(sized.getLineHeight(), previousLineHeight);
        previous = box;
        previousLineHeight = sized.getLineHeight();
    }
}

TEST_F(TrueTypeFontTest, ResolutionScalesThePointSizeAndZeroMeans96) {
    ofTrueTypeFont default96, explicit96, double96;
    // Only the last argument, the resolution, differs between the three loads.
    ASSERT_TRUE(default96.loadFont("Futura.ttc", 16, true, false, false, 0.3f, 0));
    ASSERT_TRUE(explicit96.loadFont("Futura.ttc", 16, true, false, false, 0.3f, 96));
    ASSERT_TRUE(double96.loadFont("Futura.ttc", 16, true, false, false, 0.3f, 192));
    EXPECT_EQ(default96.getStringBoundingBox("Sound Wheel", 0, 0),
              explicit96.getStringBoundingBox("Sound Wheel", 0, 0));
    EXPECT_EQ(double96.getStringBoundingBox("Sound Wheel", 0, 0),
              font->getStringBoundingBox("Sound Wheel", 0, 0))
        << "16 pt at 192 dpi is the same pixel size as 32 pt at 96 dpi";
}

TEST_F(TrueTypeFontTest, BlankTextHasAnEmptyBoxAndDrawsNothing) {
    // Spaces and newlines alone give no ink and a zero-size box, although they move the pen.
    for (const char* blank : {"", " ", "    ", "\n", " \n  "}) {
        SCOPED_TRACE(testing::Message() << '"' << blank << '"');
        const ofRectangle box = font->getStringBoundingBox(blank, 100, 50);
        EXPECT_EQ(box.width, 0);
        EXPECT_EQ(box.height, 0);
        EXPECT_TRUE(Frame::drawn([&] { font->drawString(blank, 100, 50); }).blank());
    }
}

TEST_F(TrueTypeFontTest, BlanksAdvanceThePenWithoutInk) {
    const ofRectangle letter = font->getStringBoundingBox("A", 0, 0);
    const ofRectangle leadingBlank = font->getStringBoundingBox(" A", 0, 0);
    const ofRectangle trailingBlank = font->getStringBoundingBox("A ", 0, 0);
    // A leading space pushes the ink more than 5 pixels right without widening it; a trailing one
    // changes nothing, because the box bounds ink only.
    EXPECT_GT(leadingBlank.x, letter.x + 5);
    EXPECT_EQ(leadingBlank.width, letter.width);
    EXPECT_EQ(trailingBlank, letter);
    EXPECT_GT(font->getStringBoundingBox("A A", 0, 0).width,
              font->getStringBoundingBox("AA", 0, 0).width + 5);
}

TEST_F(TrueTypeFontTest, EachLineStartsAtXOneLineHeightLower) {
    const float lineHeight = font->getLineHeight();
    // The line height must exceed the point size for the row checks below to tell the lines apart.
    ASSERT_GT(lineHeight, font->getSize());
    const ofRectangle one = font->getStringBoundingBox("H", 50, 100);
    const ofRectangle three = font->getStringBoundingBox("H\nH\nH", 50, 100);
    EXPECT_EQ(three.x, one.x);
    EXPECT_EQ(three.y, one.y);
    EXPECT_EQ(three.width, one.width);
    // Three lines share top, left and width; the height grows by two line heights.
    EXPECT_EQ(three.height, one.height + 2 * lineHeight);

    // The empty middle line still takes one line height: the bottom row of the first H and the row
    // two line heights below it are inked, and the row one line height below is not.
    const Frame frame = Frame::drawn([&] { font->drawString("H\n\nH", 50, 100); });
    EXPECT_EQ(frame.ink, font->getStringBoundingBox("H\n\nH", 50, 100));
    const int lastRow = static_cast<int>(one.y + one.height) - 1;
    EXPECT_TRUE(inked(frame.at(static_cast<int>(one.x), lastRow)));
    EXPECT_TRUE(inked(frame.at(static_cast<int>(one.x), lastRow + static_cast<int>(2 * lineHeight))));
    EXPECT_FALSE(inked(frame.at(static_cast<int>(one.x), lastRow + static_cast<int>(lineHeight))));
}

TEST_F(TrueTypeFontTest, TextFollowsTheCurrentTransform) {
    const Frame frame = Frame::drawn([] {
        ofPushMatrix();
        ofTranslate(120, 60);
        font->drawString("Space", 0, 0);
        ofPopMatrix();
    });
    const ofRectangle box = font->getStringBoundingBox("Space", 120, 60);
    EXPECT_EQ(frame.ink, box);
}

// Text far longer than the window, placed so that the window shows some of it, draws exactly what
// drawing only the part that shows would, down to the glyphs cut by the window's edges: those it
// passes over on the way cost nothing, and none that shows is lost. The glyph advances are whole
// pixels, so each part lands exactly where it lies in the whole.
TEST_F(TrueTypeFontTest, TextRunningFarOutOfTheWindowDrawsJustWhatFallsInIt) {
    // The advance is the width one more x adds; it must be whole pixels for the part and the whole
    // to land on identical pixels.
    const ofRectangle x = font->getStringBoundingBox("x", 0, 0);
    const float advance = font->getStringBoundingBox("xx", 0, 0).width - x.width;
    const float lineHeight = font->getLineHeight();
    ASSERT_EQ(advance, std::round(advance));
    // Placed so that one glyph straddles the window's left edge, or one line its top edge.
    const float straddlingLeft = -x.x - std::round(x.width / 2);
    const float straddlingTop = -x.y - std::round(x.height / 2);
    const int skipped = 3000; // characters or lines before the one that straddles
    const int before = 1;     // ... and the first the part draws
    // A million-character line and 400000 lines reach far beyond the window on the cut side.
    const std::string line(1000000, 'x');
    std::string lines;
    for (int i = 0; i < 400000; ++i)
        lines += "x\n";
    std::string someLines;
    for (int i = 0; i < 25; ++i)
        someLines += "x\n";
    const std::string someOfLine(65, 'x');
    enum Cut { byLeftEdge, byTopEdge, turned };
    struct Case {
        const char* name;
        const std::string& text;
        float x, y;
        const std::string& part;
        float partX, partY;
        Cut cut;
    };
    // The whole text starts 3000 advances or lines before the straddling position, and the part
    // only one before it, so both put the same glyphs in the window.
    const Case cases[] = {
        {"one line starting far left of the window", line, straddlingLeft - skipped * advance, 100,
         someOfLine, straddlingLeft - before * advance, 100, byLeftEdge},
        {"many lines starting far above the window", lines, 40, straddlingTop - skipped * lineHeight,
         someLines, 40, straddlingTop - before * lineHeight, byTopEdge},
        {"one line, turned across the window", line, straddlingLeft - skipped * advance, 0, someOfLine,
         straddlingLeft - before * advance, 0, turned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawTurned = [&c](const std::string& text, float x, float y) {
            return Frame::drawn([&] {
                ofPushMatrix();
                ofTranslate(kWidth / 2, kHeight / 2);
                // The turned case rotates 60 degrees about the window centre, so the glyphs that
                // show are not just those in the window's x range.
                ofRotateZ(c.cut == turned ? 60 : 0);
                ofTranslate(-kWidth / 2, -kHeight / 2);
                font->drawString(text, x, y);
                ofPopMatrix();
            });
        };
        const Frame whole = drawTurned(c.text, c.x, c.y);
        const Frame part = drawTurned(c.part, c.partX, c.partY);
        EXPECT_FALSE(part.blank());
        EXPECT_EQ(whole.ink, part.ink);
        // Every pixel is compared, not only the boxes.
        EXPECT_TRUE(whole.pixels == part.pixels);
        if (c.cut == byLeftEdge) {
            EXPECT_EQ(whole.ink.x, 0) << "the glyph the edge cuts shows";
            EXPECT_GT(whole.ink.getMaxX(), kWidth - advance) << "the line runs to the opposite edge";
        }
        if (c.cut == byTopEdge) {
            EXPECT_EQ(whole.ink.y, 0) << "the line the edge cuts shows";
            EXPECT_GT(whole.ink.getMaxY(), kHeight - lineHeight) << "the lines run to the opposite edge";
        }
    }
}

// However long a text, drawing it costs what a screenful costs: a batch or two of glyphs, and no
// memory beyond what a screenful already took. Only its first 16 KiB are laid out at all.
TEST_F(TrueTypeFontTest, TextOfAnyLengthCostsACallNoMoreThanAScreenful) {
    // 25 MiB of W must measure exactly like its first 16 KiB.
    const std::string endless = std::string(25 << 20, 'W');
    const std::string laidOut = endless.substr(0, 16 * 1024);
    EXPECT_EQ(font->getStringBoundingBox(endless, 0, 0), font->getStringBoundingBox(laidOut, 0, 0));
    EXPECT_EQ(font->getStringBoundingBox(std::string(5000, 'W') + "\xC3\xA9", 0, 0),
              font->getStringBoundingBox(std::string(5000, 'W'), 0, 0))
        << "the text is cut on a whole character";

    const float width = font->getStringBoundingBox(laidOut, 0, 0).width;
    std::string screenful;
    for (int i = 0; i < 12; ++i)
        screenful += std::string(40, 'W') + "\n";
    // Three warm-up draws of a twelve-line screenful come first, so the measured call counts only
    // the long text.
    for (int i = 0; i < 3; ++i) {
        font->drawString(screenful, 0, 30);
        glFinish();
    }
    const uint64_t callsBefore = ofGetDrawCallCount();
    AllocationCounter::start();
    // Centred on the width the laid-out part measures; this one call must allocate nothing and
    // issue at most two draw calls.
    font->drawString(endless, kWidth / 2 - width / 2, 100);
    const long allocations = AllocationCounter::stop();
    EXPECT_EQ(allocations, 0);
    EXPECT_LE(ofGetDrawCallCount() - callsBefore, 2u);
    glFinish();
}

TEST_F(TrueTypeFontTest, DrawingIgnoresAndKeepsTheGlStateOthersLeft) {
    const Frame clean = Frame::drawn([] { font->drawString("Quillmere", 40, 120); });

    GLuint other = 0;
    GLint modeAfter = 0, boundAfter = 0;
    GLfloat textureMatrixAfter[16] = {};
    bool textureOnAfter = true, vertexArrayOnAfter = true, texCoordArrayOnAfter = true;
    // drawString must render the same pixels as the clean frame despite the left-behind state, and
    // must leave matrix mode, binding and texture matrix as they were, with texturing and both
    // client arrays off.
    const Frame messy = Frame::drawn([&] {
        // What a picture's bind may leave behind: its texture bound and a scaled texture matrix.
        glGenTextures(1, &other);
        glBindTexture(GL_TEXTURE_2D, other);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScalef(1.0f / 64, 1.0f / 32, 1);
        glMatrixMode(GL_PROJECTION);

        font->drawString("Quillmere", 40, 120);

        glGetIntegerv(GL_MATRIX_MODE, &modeAfter);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundAfter);
        glGetFloatv(GL_TEXTURE_MATRIX, textureMatrixAfter);
        textureOnAfter = glIsEnabled(GL_TEXTURE_2D);
        vertexArrayOnAfter = glIsEnabled(GL_VERTEX_ARRAY);
        texCoordArrayOnAfter = glIsEnabled(GL_TEXTURE_COORD_ARRAY);

        // The scene puts the texture matrix, matrix mode and binding back itself before the frame
        // ends, so later tests start from the usual state.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &other);
    });
    EXPECT_EQ(messy.pixels, clean.pixels);
    EXPECT_EQ(modeAfter, GL_PROJECTION);
    EXPECT_EQ(static_cast<GLuint>(boundAfter), other);
    EXPECT_FLOAT_EQ(textureMatrixAfter[0], 1.0f / 64);
    EXPECT_FLOAT_EQ(textureMatrixAfter[5], 1.0f / 32);
    EXPECT_FALSE(textureOnAfter);
    EXPECT_FALSE(vertexArrayOnAfter);
    EXPECT_FALSE(texCoordArrayOnAfter);
}

TEST_F(TrueTypeFontTest, TextStaysSmoothWhileBlendingIsOffAndBlendingStaysOff) {
    const Frame blended = Frame::drawn([] { font->drawString("Quillmere", 40, 120); });
    bool blendingAfter = true;
    // With blending off, the text must come out pixel-identical and blending must still be off
    // afterwards; the scene turns it back on for later frames.
    const Frame unblended = Frame::drawn([&] {
        ofDisableAlphaBlending();
        font->drawString("Quillmere", 40, 120);
        blendingAfter = glIsEnabled(GL_BLEND);
        ofEnableAlphaBlending();
    });
    EXPECT_FALSE(blendingAfter);
    EXPECT_EQ(unblended.pixels, blended.pixels);
}

TEST_F(TrueTypeFontTest, WithoutAntialiasingEveryInkedPixelIsTheFullColour) {
    ofTrueTypeFont sharp;
    // Loaded without antialiasing, every inked pixel must be exactly the green that is set, and
    // the ink must still fill the measured box.
    ASSERT_TRUE(sharp.loadFont("Futura.ttc", 24, false));
    const Frame frame = Frame::drawn([&] {
        ofSetColor(0, 255, 0);
        sharp.drawString("Sound Wheel", 30, 100);
    });
    ASSERT_FALSE(frame.blank());
    EXPECT_EQ(frame.ink, sharp.getStringBoundingBox("Sound Wheel", 30, 100));
    frame.forEachInked([](int, int, const ofColor& c) { EXPECT_EQ(c, ofColor(0, 255, 0)); });
}

TEST_F(TrueTypeFontTest, TheFullCharacterSetAddsLatin1LettersFromUtf8) {
    ofTrueTypeFont full;
    // The fourth argument asks for the full character set.
    ASSERT_TRUE(full.loadFont("Futura.ttc", 32, true, true));
    const char* const accented = "\xC3\xA9"; // é
    EXPECT_GT(full.getStringBoundingBox(accented, 0, 0).width, 0);
    EXPECT_EQ(font->getStringBoundingBox(accented, 0, 0).width, 0) << "printable ASCII only by default";
    // The default font skips the character, so adding it leaves the box unchanged.
    EXPECT_EQ(font->getStringBoundingBox("Zo\xC3\xAB", 0, 0), font->getStringBoundingBox("Zo", 0, 0));

    const Frame frame = Frame::drawn([&] { full.drawString("Zo\xC3\xAB", 40, 100); });
    EXPECT_EQ(frame.ink, full.getStringBoundingBox("Zo\xC3\xAB", 40, 100));
    // The drawn ink must be wider than the box of "Zo" alone, so the added letter really shows.
    EXPECT_GT(frame.ink.width, full.getStringBoundingBox("Zo", 40, 100).width);
}

TEST_F(TrueTypeFontTest, MeasuringAndDrawingAgainAllocateNothing) {
    const std::string label = "Call & Response";
    const std::string name = "Quillmere\nSound Wheel";
    const auto drawBoth = [&] {
        font->drawString(label, 10, 100);
        font->drawString(name, 10, 200);
        measuredWidth += font->getStringBoundingBox(name, 0, 0).width;
    };
    // The first passes may make the GL driver build what it needs for textured quads; the software
    // driver here compiles a faster variant only after a few uses.
    for (int i = 0; i < 5; ++i) {
        // glFinish after each warm-up pass makes the driver finish the work it queued before
        // counting starts.
        drawBoth();
        glFinish();
    }
    AllocationCounter::start();
    // Ten more passes after warm-up must allocate nothing between start and stop.
    for (int i = 0; i < 10; ++i)
        drawBoth();
    EXPECT_EQ(AllocationCounter::stop(), 0);
    glFinish();
}

} // namespace
