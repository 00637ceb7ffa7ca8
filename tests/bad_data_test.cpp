#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "SharedData.h"
#include "ofUtils.h"
#include "testApp.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int W = 640;
const int H = 360;
const char* const modeNames[] = {"splash", "options", "flow", "cr", "space", "soundWheel", "mirror"};
const char* const shapeStems[] = {"Circle", "Cross", "Heart", "Hexagon", "Square", "Triangle", "Asterix"};
const char* const menuPictures[] = {"flowSplash.png",   "crSplash.png",    "rhythmSplash.png",
                                    "mirrorSplash.png", "spaceSplash.png", "optionsSplash.png"};
const ofColor background(195, 229, 239);
const ofColor black(0, 0, 0);
// A camera device no machine has, so no frame ever arrives whatever is plugged in.
const int absentCamera = 63;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::string imageError(const std::string& path) {
    return "[ error ] ofImage: loadImage(): couldn't load image from \"" + path + "\"\n";
}

std::string portraitMissing(const std::string& name) {
    return imageError("portraits/" + name + ".jpg") + "unable to load portrait for " + name +
           ", ensure your file has a .jpg extension and the name of the file matches the name in "
           "Users.json\n";
}

std::string portraitLoaded(const std::string& name) {
    return "portrait for " + name + " loaded successfully\n";
}

std::string noCamera() {
    return "[ error ] ofxCvPiCam: no camera at /dev/video" + std::to_string(absentCamera) + "\n";
}

// A data folder of the case's own, made empty or as a copy of the one beside the tests, that is the
// program's data folder while it lives.
class DataFolder {
  public:
    enum Start { empty, copyOfTheReal };

    explicit DataFolder(Start start) : original(ofToDataPath("")) {
        char pattern[] = "/tmp/bad-data-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        folder = pattern;
        if (start == copyOfTheReal) {
            fs::copy(original, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        ofSetDataPathRoot(folder.string());
    }

    ~DataFolder() {
        ofSetDataPathRoot(original.string());
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    void copyFromTheReal(const std::string& name) const { fs::copy_file(original / name, folder / name); }

    void truncateToHalf(const std::string& name) const {
        fs::resize_file(folder / name, fs::file_size(folder / name) / 2);
    }

  private:
    fs::path original;
    fs::path folder;
};

struct Frame {
    std::vector<ofColor> pixels;
    const ofColor& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * W + x]; }
    bool operator==(const Frame& other) const { return pixels == other.pixels; }
};

Frame lastFrame() {
    return Frame{OffscreenApp::frameRegion(0, 0, W, H)};
}

std::string rgb(const ofColor& c) {
    return std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b);
}

bool near(const ofColor& a, const ofColor& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Whether `c` lies between `from` and `to`, as antialiased edges of `to` drawn over `from` do.
bool mixOf(const ofColor& c, const ofColor& from, const ofColor& to, int tolerance = 6) {
    const float spans[] = {float(to.r - from.r), float(to.g - from.g), float(to.b - from.b)};
    const float offsets[] = {float(c.r - from.r), float(c.g - from.g), float(c.b - from.b)};
    const int widest =
        int(std::max_element(spans, spans + 3, [](float a, float b) { return std::abs(a) < std::abs(b); }) -
            spans);
    const float t = std::clamp(offsets[widest] / spans[widest], 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        if (std::abs(offsets[i] - t * spans[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

std::size_t pixelsNear(const Frame& frame, const ofColor& colour) {
    return std::count_if(frame.pixels.begin(), frame.pixels.end(),
                         [&](const ofColor& c) { return near(c, colour); });
}

std::size_t pixelsOutsideMix(const Frame& frame, const ofColor& from, const ofColor& to) {
    return std::count_if(frame.pixels.begin(), frame.pixels.end(),
                         [&](const ofColor& c) { return !mixOf(c, from, to); });
}

// The sound wheel with the first player (random draws all give 0 here): nothing may show but the
// background and the player's name in the player's colour, so no portrait and no blank picture.
void expectOnlyTheFirstPlayersName(const Frame& frame, const SharedData& shared) {
    const ofColor& ink = shared.palette[shared.users.at(0).color];
    EXPECT_GT(pixelsNear(frame, ink), 0u) << "the name shows";
    EXPECT_EQ(pixelsOutsideMix(frame, background, ink), 0u) << "more than the name shows";
}

// What each mode shows without a camera frame, whatever else the data folder lacks.
void expectTheModesOwnPicture(const std::string& mode, const Frame& frame) {
    if (mode == "mirror") {
        // The kaleidoscope's picture as freshly allocated: black, not whatever memory held.
        EXPECT_TRUE(near(frame.at(W / 2, H / 2), black)) << rgb(frame.at(W / 2, H / 2));
        EXPECT_TRUE(near(frame.at(1, 1), background)) << rgb(frame.at(1, 1));
    } else if (mode == "space") {
        // The half-transparent tiles cover the empty picture edge to edge.
        EXPECT_EQ(pixelsNear(frame, background), 0u);
        EXPECT_EQ(pixelsNear(frame, black), 0u);
    } else {
        EXPECT_GT(pixelsNear(frame, background), frame.pixels.size() / 100) << "the background shows";
    }
}

// Switches the machine through every registered mode, the road a mode's own change request takes,
// and runs a few frames of each with the clock standing still: with no camera frame, no sound and
// no time passing, each mode's picture must hold steady from one frame to the next.
using PictureCheck = std::function<void(const std::string& mode, const Frame&, const SharedData&)>;

void runEveryMode(testApp& app, const PictureCheck& extraCheck) {
    for (const std::string mode : modeNames) {
        SCOPED_TRACE("mode \"" + mode + "\"");
        OutputCapture quiet(OutputCapture::Streams::Together);
        app.modeMachine.changeState(mode);
        ASSERT_EQ(app.modeMachine.getCurrentState()->getName(), mode);
        ASSERT_EQ(OffscreenApp::runFrames(3), 3);
        const Frame before = lastFrame();
        ASSERT_EQ(OffscreenApp::runFrames(1), 1);
        const Frame after = lastFrame();
        EXPECT_TRUE(before == after) << "the picture changes with nothing feeding it";
        expectTheModesOwnPicture(mode, after);
        if (extraCheck) {
            extraCheck(mode, after, app.modeMachine.getSharedData());
        }
    }
}

// Starts the program on whatever data folder is current, with no camera, and returns what it printed.
std::string startUp(testApp*& app) {
    app = new testApp();
    app->modeMachine.getSharedData().cam.setDeviceID(absentCamera);
    OutputCapture output(OutputCapture::Streams::Together);
    OffscreenApp::start(app);
    return output.text();
}

void finish() {
    OutputCapture quiet(OutputCapture::Streams::Together);
    OffscreenApp::finish();
}

struct BadDataCase {
    const char* name;
    DataFolder::Start start;
    std::function<void(const DataFolder&)> spoil;
    std::function<std::vector<std::string>()> expectedLines;
    std::function<void(const SharedData&)> expectState;
    PictureCheck expectPicture;
};

// A players file of 256 players, 80 KiB each: names too long for a file name, so no portrait is
// looked for in vain for long. Every player costs a blank portrait picture, so the size is in the
// names rather than in the count.
const int hugeFilePlayers = 256;
const std::size_t hugeFileEntry = 80 * 1024;

std::string hugePlayerName(int index) {
    char number[16];
    std::snprintf(number, sizeof(number), "%05d", index);
    return std::string("Player ") + number + " " + std::string(hugeFileEntry - 80, 'x');
}

std::string hugePlayersFile() {
    std::string text = "{\"Users\": [\n";
    text.reserve(hugeFilePlayers * hugeFileEntry + 64);
    for (int i = 0; i < hugeFilePlayers; ++i) {
        std::string entry =
            "{\"name\": \"" + hugePlayerName(i) + "\", \"shape\": \"square\", \"color\": \"green\"}";
        entry.resize(hugeFileEntry - 2, ' ');
        text += entry;
        text += i + 1 < hugeFilePlayers ? ",\n" : "\n";
    }
    return text + "]}\n";
}

std::vector<BadDataCase> badDataCases() {
    return {
        {"EveryPictureMissing", DataFolder::empty,
         [](const DataFolder& data) { data.copyFromTheReal("Users.json"); },
         [] {
             std::vector<std::string> lines = {
                 noCamera(),
                 "[notice ] ofTrueTypeFont: loadFont(): \"Futura.ttc\" is not in the data folder, using the "
                 "system face",
             };
             for (const char* stem : shapeStems) {
                 lines.push_back(imageError(std::string(stem) + ".png"));
                 lines.push_back(imageError(std::string(stem) + "_rev.png"));
             }
             for (const char* picture : menuPictures) {
                 lines.push_back(imageError(picture));
             }
             for (const char* player : {"Ada", "Bruno", "Chiara", "Dev"}) {
                 lines.push_back(portraitMissing(player));
             }
             return lines;
         },
         [](const SharedData& shared) {
             for (int i = 0; i < SharedData::shapeCount; ++i) {
                 EXPECT_FALSE(shared.shapes[i].isAllocated()) << shapeStems[i];
                 EXPECT_FALSE(shared.shapesRev[i].isAllocated()) << shapeStems[i];
             }
             ASSERT_EQ(shared.users.size(), 4u);
             for (const SharedData::User& user : shared.users) {
                 EXPECT_FALSE(user.portrait.isAllocated()) << user.name << " keeps a blank portrait";
             }
             EXPECT_TRUE(shared.font.isLoaded()) << "a system face stands in";
         },
         [](const std::string& mode, const Frame& frame, const SharedData& shared) {
             if (mode == "cr") {
                 EXPECT_EQ(pixelsNear(frame, background), frame.pixels.size())
                     << "a missing shape draws nothing";
             }
             if (mode == "soundWheel") {
                 expectOnlyTheFirstPlayersName(frame, shared);
             }
         }},

        {"TruncatedShapePicture", DataFolder::copyOfTheReal,
         [](const DataFolder& data) { data.truncateToHalf("Circle.png"); },
         [] {
             return std::vector<std::string>{noCamera(), imageError("Circle.png")};
         },
         [](const SharedData& shared) {
             EXPECT_FALSE(shared.shapes[0].isAllocated()) << "half a circle is no circle";
             for (int i = 1; i < SharedData::shapeCount; ++i) {
                 EXPECT_TRUE(shared.shapes[i].isAllocated()) << shapeStems[i];
             }
             EXPECT_TRUE(shared.shapesRev[0].isAllocated());
         },
         [](const std::string& mode, const Frame& frame, const SharedData&) {
             if (mode == "cr") {
                 // Call and response starts on the circle.
                 EXPECT_EQ(pixelsNear(frame, background), frame.pixels.size())
                     << "a broken shape draws nothing";
             }
         }},

        {"ZeroBytePortrait", DataFolder::copyOfTheReal,
         [](const DataFolder& data) { data.write("portraits/Ada.jpg", ""); },
         [] {
             return std::vector<std::string>{noCamera(), portraitMissing("Ada") + portraitLoaded("Bruno") +
                                                             portraitLoaded("Chiara") +
                                                             portraitLoaded("Dev")};
         },
         [](const SharedData& shared) {
             ASSERT_EQ(shared.users.size(), 4u);
             EXPECT_EQ(shared.users[0].name, "Ada");
             EXPECT_FALSE(shared.users[0].portrait.isAllocated()) << "no blank 560 x 373 picture stays";
             EXPECT_TRUE(shared.users[1].portrait.isAllocated());
         },
         [](const std::string& mode, const Frame& frame, const SharedData& shared) {
             if (mode == "soundWheel") {
                 // The mask's hole shows the background where Ada's portrait would be.
                 expectOnlyTheFirstPlayersName(frame, shared);
             }
         }},

        {"TwentyMegabytePlayersFile", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             const std::string text = hugePlayersFile();
             ASSERT_GE(text.size(), 20u * 1024 * 1024);
             data.write("Users.json", text);
         },
         [] {
             return std::vector<std::string>{
                 noCamera(), "[notice ] SoundWheelState::setup: {\n   \"Users\" : [\n",
                 portraitMissing(hugePlayerName(0)), portraitMissing(hugePlayerName(hugeFilePlayers - 1))};
         },
         [](const SharedData& shared) {
             ASSERT_EQ(shared.users.size(), std::size_t(hugeFilePlayers));
             EXPECT_EQ(shared.users.back().name, hugePlayerName(hugeFilePlayers - 1));
             EXPECT_EQ(shared.users.back().shape, 4);
             EXPECT_EQ(shared.users.back().color, 4);
         },
         nullptr},

        {"CameraThatDeliversNothing", DataFolder::copyOfTheReal, nullptr,
         [] { return std::vector<std::string>{noCamera()}; },
         [](const SharedData& shared) {
             EXPECT_FALSE(shared.hasFrame());
             EXPECT_EQ(shared.users.size(), 4u);
         },
         nullptr},
    };
}

void PrintTo(const BadDataCase& badData, std::ostream* out) {
    *out << badData.name;
}

class BadData : public ::testing::TestWithParam<BadDataCase> {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(W, H); }
    void SetUp() override {
        OffscreenApp::setClock(5000);
        ofSetRandomSourceForTests([] { return 0.0f; });
    }
    void TearDown() override {
        finish();
        OffscreenApp::useRealClock();
        ofSetRandomSourceForTests(nullptr);
    }
};

TEST_P(BadData, StartsSaysWhatIsWrongAndEveryModeStillDraws) {
    const BadDataCase& badData = GetParam();
    const DataFolder data(badData.start);
    if (badData.spoil) {
        badData.spoil(data);
    }
    testApp* app = nullptr;
    const std::string printed = startUp(app);
    for (const std::string& line : badData.expectedLines()) {
        EXPECT_NE(printed.find(line), std::string::npos) << "no \"" << line.substr(0, 300) << "\" in:\n"
                                                         << printed.substr(0, 20000);
    }
    ASSERT_EQ(app->modeMachine.getCurrentState()->getName(), "splash");
    badData.expectState(app->modeMachine.getSharedData());
    runEveryMode(*app, badData.expectPicture);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadData, ::testing::ValuesIn(badDataCases()),
                         [](const ::testing::TestParamInfo<BadDataCase>& info) { return info.param.name; });

// Fontconfig reads its configuration once per process, so the machine without any font runs in a
// process of its own: a configuration that names no font folder.
class NoFontAnywhere : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OffscreenApp::open(W, H); }
};

void startAndDrawWithoutAnyFont() {
    // The parent sees only this process's standard error and exit status.
    ::testing::TestPartResultArray results;
    const ::testing::ScopedFakeTestPartResultReporter collect(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    char pattern[] = "/tmp/no-fonts-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::exit(2);
    }
    const fs::path config = fs::path(pattern) / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);

    OffscreenApp::setClock(5000);
    testApp* app = nullptr;
    const std::string printed = startUp(app);
    EXPECT_EQ(occurrences(printed,
                          "[ error ] ofTrueTypeFont: loadFont(): couldn't load \"Futura.ttc\": not in "
                          "the data folder and no system face matches\n"),
              2u)
        << printed;
    EXPECT_FALSE(app->modeMachine.getSharedData().font.isLoaded());
    EXPECT_FALSE(app->modeMachine.getSharedData().nameFont.isLoaded());
    runEveryMode(*app, [](const std::string& mode, const Frame& frame, const SharedData&) {
        if (mode == "splash") {
            EXPECT_GT(frame.pixels.size() - pixelsNear(frame, background), 0u) << "the buttons still show";
        }
    });
    finish();
    fs::remove_all(pattern);
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (result.failed()) {
            failed = true;
            std::cerr << result.file_name() << ":" << result.line_number() << ": " << result.summary()
                      << "\n";
        }
    }
    std::cerr << (failed ? "failed" : "every mode drew without fonts") << std::endl;
    std::exit(failed ? 1 : 0);
}

TEST_F(NoFontAnywhere, StartsSaysSoAndEveryModeStillDraws) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAndDrawWithoutAnyFont(), ::testing::ExitedWithCode(0), "every mode drew without fonts");
}

} // namespace
