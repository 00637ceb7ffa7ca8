/*
 * Starts the whole program offscreen, with no camera, on a data folder spoiled in one way per
 * case. The spoilings include missing, truncated, oversized, endless or misplaced files, a players
 * file the parser refuses, and memory that runs out. Each case checks the lines printed, the
 * shared data loaded, that every mode draws a steady picture of its own, and that Escape ends the
 * program with status 0. DataFolder swaps in a temporary data root for each case, and Frame and
 * the colour helpers read the last drawn picture. A death test runs the program in a child process
 * where no font exists at all.
 */
#include "AllocationCounter.h"
#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "PictureClaims.h"
#include "SharedData.h"
#include "ofGL.h"
#include "ofGraphics.h"
#include "ofUtils.h"
#include "testApp.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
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
// Listed in the order testApp registers the modes; runEveryMode visits them in this order.
const char* const modeNames[] = {"splash", "options", "flow", "cr", "space", "soundWheel", "mirror"};
// The index matches shapes and shapesRev in the shared data, so shapeStems[i] names shapes[i] in
// failure messages.
const char* const shapeStems[] = {"Circle", "Cross", "Heart", "Hexagon", "Square", "Triangle", "Asterix"};
const char* const menuPictures[] = {"flowSplash.png",   "crSplash.png",    "rhythmSplash.png",
                                    "mirrorSplash.png", "spaceSplash.png", "optionsSplash.png"};
// Palette entry 3, which testApp sets as the background.
const ofColor background(195, 229, 239);
const ofColor black(0, 0, 0);
// A camera device no machine has, so no frame ever arrives whatever is plugged in.
const int absentCamera = 63;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Counts non-overlapping matches by moving past each one found. For example, "aa" occurs twice
    // in "aaaa", not three times.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::string imageError(const std::string& path) {
    // The closing quote and the newline are part of the match, so a longer path that merely starts
    // with `path` does not match.
    return "[ error ] ofImage: loadImage(): couldn't load image from \"" + path + "\"\n";
}

// A picture refused for what its header claims: the error, then why.
std::string imageRefused(const std::string& path, const std::string& why) {
    return imageError(path) + "[ error ] ofImage: loadImage(): \"" + path + "\" " + why + "\n";
}

std::string portraitMissing(const std::string& name) {
    return imageError("portraits/" + name + ".jpg") + "unable to load portrait for " + name +
           ", ensure your file has a .jpg extension and the name of the file matches the name in "
           "Users.json\n";
}

std::string portraitLoaded(const std::string& name) {
    return "portrait for " + name + " loaded successfully\n";
}

// What a players file that cannot be read at all logs: the parser's words for no text.
std::string playersFileMissing() {
    return "[ error ] ofxJSONElement::openLocal: Unable to parse Users.json: * Line 1, Column 1\n"
           "  Syntax error: value, object or array expected.\n";
}

std::string playersFileError(const std::string& message) {
    return "[ error ] ofxJSONElement::openLocal: Unable to parse Users.json: " + message + "\n";
}

// Needs a current GL context, which each suite opens in SetUpTestSuite before any case runs.
int largestTexture() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

// Wider than the largest texture by a quarter and 16 rows high: transparent on the left half,
// opaque white on the right.
cv::Mat widerThanTheLargestTexture() {
    // With a largest texture of 16384 the picture is 20480 wide. Scaling it to 16384 keeps 16 x 4
    // / 5 = 12.8 rows, which the expected line gives as 13.
    const int width = largestTexture() + largestTexture() / 4;
    cv::Mat picture(16, width, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    // Sets the columns from the middle to the end. The left half keeps the zero fill, alpha
    // included.
    picture.colRange(width / 2, width).setTo(cv::Scalar(255, 255, 255, 255));
    return picture;
}

std::string repeatedTo(const std::string& part, std::size_t size) {
    std::string text;
    // Reserves one part beyond the size, because the loop can overshoot by up to a part's length
    // less one. "Kid " divides 25 MiB evenly, so that name comes out exactly 26214400 characters
    // long.
    text.reserve(size + part.size());
    while (text.size() < size) {
        text += part;
    }
    return text;
}

// A name no screen can hold: 25 MiB.
const std::string endlessName = repeatedTo("Kid ", std::size_t(25) << 20);

std::string noCamera() {
    return "[ error ] ofxCvPiCam: no camera at /dev/video" + std::to_string(absentCamera) + "\n";
}

// A data folder of the case's own, made empty or as a copy of the one beside the tests, that is the
// program's data folder while it lives.
class DataFolder {
  public:
    enum Start { empty, copyOfTheReal };

    explicit DataFolder(Start start) : original(ofToDataPath("")) {
        // mkdtemp replaces the six X's in place and creates the folder, so the pattern must be a
        // writable array.
        char pattern[] = "/tmp/bad-data-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "no temporary folder";
            // Without a folder the data root stays the real one. The failure is recorded and the
            // case runs on.
            return;
        }
        folder = pattern;
        if (start == copyOfTheReal) {
            // Recursive, so subfolders such as portraits/ come along too.
            fs::copy(original, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        // Set last, so every later ofToDataPath, the program's own loads included, resolves inside
        // this folder.
        ofSetDataPathRoot(folder.string());
    }

    ~DataFolder() {
        // The old root is restored before the folder is removed. Removal errors are dropped, so a
        // failed clean-up cannot fail a case.
        ofSetDataPathRoot(original.string());
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    void write(const std::string& name, const std::string& bytes) const {
        // A temporary stream: the file is flushed and closed at the end of this statement, before
        // anything reads it. trunc replaces any earlier content.
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    void copyFromTheReal(const std::string& name) const { fs::copy_file(original / name, folder / name); }

    void truncateToHalf(const std::string& name) const {
        // Integer halving, so a 1001-byte file keeps 500 bytes.
        fs::resize_file(folder / name, fs::file_size(folder / name) / 2);
    }

    // A file of `size` bytes that starts with `start` and holds nothing after it, costing no disk.
    void writeSparse(const std::string& name, const std::string& start, std::uintmax_t size) const {
        write(name, start);
        // resize_file fills the extension with zero bytes that need not take disk space.
        fs::resize_file(folder / name, size);
    }

    // Something else where a file should be, in place of whatever was there.
    void makeDirectory(const std::string& name) const {
        // The old file goes first, since a folder cannot be made where a file of the same name
        // exists.
        fs::remove(folder / name);
        fs::create_directories(folder / name);
    }

    void makeFifo(const std::string& name) const {
        fs::remove(folder / name);
        // Nothing ever writes to this FIFO, and mode 0600 gives access to the owner alone. The
        // ASSERT ends only this function on failure, not the case.
        ASSERT_EQ(mkfifo((folder / name).c_str(), 0600), 0) << name;
    }

    void makeLink(const std::string& name, const fs::path& target) const {
        fs::remove(folder / name);
        // Creates missing parents, such as portraits/team for a link one level below the real
        // portraits.
        fs::create_directories((folder / name).parent_path());
        fs::create_symlink(target, folder / name);
    }

  private:
    fs::path original;
    fs::path folder;
};

// One drawn picture, flattened into a vector of W x H colours.
struct Frame {
    std::vector<ofColor> pixels;
    // Row-major with W pixels per row, so (2, 1) is index 642.
    const ofColor& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * W + x]; }
    bool operator==(const Frame& other) const { return pixels == other.pixels; }
};

Frame lastFrame() {
    // Reads the whole window as the last frame run left it.
    return Frame{OffscreenApp::frameRegion(0, 0, W, H)};
}

std::string rgb(const ofColor& c) {
    return std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b);
}

// Compares red, green and blue only; alpha is ignored.
bool near(const ofColor& a, const ofColor& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Whether `c` lies between `from` and `to`, as antialiased edges of `to` drawn over `from` do.
bool mixOf(const ofColor& c, const ofColor& from, const ofColor& to, int tolerance = 6) {
    // Worked example: from the background (195, 229, 239) to (214, 38, 49) the spans are (19,
    // -191, -190), and green is the widest. The pixel (204, 133, 144) has offsets (9, -96, -95),
    // so t = 0.503. Its expected offsets (9.6, -96, -95.5) all lie within 6, so it counts as a
    // mix.
    const float spans[] = {float(to.r - from.r), float(to.g - from.g), float(to.b - from.b)};
    const float offsets[] = {float(c.r - from.r), float(c.g - from.g), float(c.b - from.b)};
    const int widest =
        int(std::max_element(spans, spans + 3, [](float a, float b) { return std::abs(a) < std::abs(b); }) -
            spans);
    // t is the share of `to`, clamped so a colour beyond either end is measured against the nearer
    // end.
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
    // at() throws instead of reading past the end when no player was loaded.
    const ofColor& ink = shared.palette[shared.users.at(0).color];
    EXPECT_GT(pixelsNear(frame, ink), 0u) << "the name shows";
    // Only the background, the ink and the antialiased edges between them may appear.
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
        // More than one pixel in a hundred, which is 2304 of the 230400 in a 640 x 360 frame.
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
        // Each mode gets its own capture, so its printing stays out of the test output and ends
        // with the iteration.
        OutputCapture quiet(OutputCapture::Streams::Together);
        // Goes through the machine's changeState, the same path a mode's own change request takes.
        app.modeMachine.changeState(mode);
        ASSERT_EQ(app.modeMachine.getCurrentState()->getName(), mode);
        // Three frames let a newly entered mode settle before the picture is taken. A short count
        // ends the check for this case.
        ASSERT_EQ(OffscreenApp::runFrames(3), 3);
        const Frame before = lastFrame();
        ASSERT_EQ(OffscreenApp::runFrames(1), 1);
        const Frame after = lastFrame();
        // Compares every pixel, so a single changed pixel fails the check.
        EXPECT_TRUE(before == after) << "the picture changes with nothing feeding it";
        expectTheModesOwnPicture(mode, after);
        if (extraCheck) {
            // Runs after the shared checks, on the same steady frame.
            extraCheck(mode, after, app.modeMachine.getSharedData());
        }
    }
}

// Starts the program on whatever data folder is current, with no camera, and returns what it printed.
std::string startUp(testApp*& app) {
    app = new testApp();
    // Set before start, so the camera opened during start-up asks for the device that is not
    // there.
    app->modeMachine.getSharedData().cam.setDeviceID(absentCamera);
    OutputCapture output(OutputCapture::Streams::Together);
    OffscreenApp::start(app);
    // Returns everything printed during start, both streams together, for the case to search.
    return output.text();
}

void finish() {
    OutputCapture quiet(OutputCapture::Streams::Together);
    OffscreenApp::finish();
}

bool endsWith(const std::string& text, const std::string& end) {
    // "a stopping\n" ends with "stopping\n", while a text shorter than the ending never matches.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Escape, as a person ends it: "stopping" is the last line and the status is 0.
void expectItEndsCleanly() {
    std::string printed;
    bool ended = false;
    int status = -1;
    {
        OutputCapture output(OutputCapture::Streams::Together);
        // Two frames give the program time to act on the key and run its exit.
        OffscreenApp::pushKey(27);
        OffscreenApp::runFrames(2);
        ended = OffscreenApp::ended();
        status = OffscreenApp::finish();
        printed = output.text();
    }
    EXPECT_TRUE(ended) << "Escape ends it";
    EXPECT_EQ(status, 0);
    // Shows only the first 2000 characters, because the output can hold a 25 MiB name.
    EXPECT_TRUE(endsWith(printed, "stopping\n")) << printed.substr(0, 2000);
}

struct BadDataCase {
    const char* name;
    DataFolder::Start start;
    // Changes the folder before start-up. When empty, the folder stays as made.
    std::function<void(const DataFolder&)> spoil;
    // Each entry must appear somewhere in the printed text, in any order. One entry may span
    // several printed lines, which then must follow one another.
    std::function<std::vector<std::string>()> expectedLines;
    // Checked once start-up has ended on the menu.
    std::function<void(const SharedData&)> expectState;
    // An extra check on each mode's steady frame; may be empty.
    PictureCheck expectPicture;
    // While it starts, memory runs out for every allocation above this many bytes (0: never) once
    // the first `sparedAllocations` of them are made.
    std::size_t failAllocationsAbove = 0;
    int sparedAllocations = 0;
};

// A players file of 256 players, 80 KiB each: names too long for a file name, so no portrait is
// looked for in vain for long. Every player costs a blank portrait picture, so the size is in the
// names rather than in the count.
const int hugeFilePlayers = 256;
// Each entry and its separator take exactly 80 KiB, so 256 of them come to 20 MiB between the
// brackets.
const std::size_t hugeFileEntry = 80 * 1024;

std::string hugePlayerName(int index) {
    char number[16];
    std::snprintf(number, sizeof(number), "%05d", index);
    // The name is "Player ", five digits, a space and 81840 x's, which is 81853 characters; index
    // 7 gives "Player 00007 xxx…".
    return std::string("Player ") + number + " " + std::string(hugeFileEntry - 80, 'x');
}

std::string hugePlayersFile() {
    std::string text = "{\"Users\": [\n";
    text.reserve(hugeFilePlayers * hugeFileEntry + 64);
    for (int i = 0; i < hugeFilePlayers; ++i) {
        std::string entry =
            "{\"name\": \"" + hugePlayerName(i) + "\", \"shape\": \"square\", \"color\": \"green\"}";
        // Unpadded, the entry is 10 + 81853 + 39 = 81902 characters. Spaces pad it to 81918, and
        // the two separator characters bring it to 81920.
        entry.resize(hugeFileEntry - 2, ' ');
        text += entry;
        // The last entry takes a newline alone, so no comma stands before the closing bracket.
        text += i + 1 < hugeFilePlayers ? ",\n" : "\n";
    }
    // The total is 12 + 256 x 81920 + 3 = 20971535 bytes, 15 bytes over 20 MiB, which the spoil
    // step asserts.
    return text + "]}\n";
}

std::vector<BadDataCase> badDataCases() {
    return {
        {"EveryPictureMissing", DataFolder::empty,
         [](const DataFolder& data) { data.copyFromTheReal("Users.json"); },
         [] {
             // The folder holds only the real players file. Every picture, the font file and every
             // portrait is absent, so each one has a line.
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
             // The four players the real players file lists.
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
                 // The count equals the frame size only if no pixel differs from the background.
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
             // Only the plain circle is cut; its reversed picture still loads.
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
             // One joined expectation, so the four portrait lines must follow one another in this
             // order.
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
             // "square" is the fifth shape stem, index 4. The colour given as "green" is also
             // expected at index 4.
             EXPECT_EQ(shared.users.back().shape, 4);
             EXPECT_EQ(shared.users.back().color, 4);
         },
         nullptr},

        {"PlayersFileNestedDeeperThanTheParserAllows", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // 1001 opening brackets and then 1001 closing ones make valid nesting, too deep to
             // parse, so no player is read.
             data.write("Users.json", std::string(1001, '[') + std::string(1001, ']'));
         },
         [] {
             return std::vector<std::string>{noCamera(),
                                             playersFileError("Exceeded stackLimit in readValue().")};
         },
         [](const SharedData& shared) { EXPECT_TRUE(shared.users.empty()); }, nullptr},

        {"PicturesWhoseHeadersClaimBillionsOfPixels", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // A text header claiming 60000 x 60000 pixels, 3.6 billion, with no pixel data after
             // it.
             data.write("portraits/Ada.jpg", "P6\n60000 60000\n255\n");
             // 100000 x 100000 is ten billion pixels, beyond the limit the expected line states.
             data.write("Circle.png", pictureClaims::pngClaiming(100000, 100000));
             data.write("flowSplash.png", pictureClaims::pngClaiming(100000, 100000));
         },
         [] {
             const std::string tooMany =
                 "is 100000 x 100000 pixels, more than the 1073741824 a picture may have";
             return std::vector<std::string>{noCamera(), portraitMissing("Ada"),
                                             imageRefused("Circle.png", tooMany),
                                             imageRefused("flowSplash.png", tooMany)};
         },
         [](const SharedData& shared) {
             EXPECT_FALSE(shared.users.at(0).portrait.isAllocated());
             EXPECT_FALSE(shared.shapes[0].isAllocated());
         },
         nullptr},

        {"PictureLargerThanTheLargestTexture", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             ASSERT_TRUE(cv::imwrite(data.path("Circle.png"), widerThanTheLargestTexture()));
         },
         [] {
             const int side = largestTexture();
             return std::vector<std::string>{
                 noCamera(), "[notice ] ofImage: loadImage(): \"Circle.png\" is " +
                                 std::to_string(side + side / 4) +
                                 " x 16 pixels, more than the largest texture of " + std::to_string(side) +
                                 ": scaled down to " + std::to_string(side) + " x 13\n"};
         },
         [](const SharedData& shared) {
             EXPECT_EQ(shared.shapes[0].getWidth(), largestTexture());
             EXPECT_EQ(shared.shapes[0].getHeight(), 13);
         },
         [](const std::string& mode, const Frame& frame, const SharedData&) {
             if (mode == "cr") {
                 // Call and response draws the circle at its own size, centred: a strip whose left
                 // half is transparent, not a plain rectangle.
                 EXPECT_TRUE(near(frame.at(W / 4, H / 2), background)) << rgb(frame.at(W / 4, H / 2));
                 EXPECT_FALSE(near(frame.at(3 * W / 4, H / 2), background))
                     << rgb(frame.at(3 * W / 4, H / 2));
             }
         }},

        {"DirectoriesWherePicturesShouldBe", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             for (const char* name : {"portraits/Ada.jpg", "Circle.png", "crSplash.png"}) {
                 data.makeDirectory(name);
             }
         },
         [] {
             return std::vector<std::string>{noCamera(), portraitMissing("Ada"), imageError("Circle.png"),
                                             imageError("crSplash.png")};
         },
         [](const SharedData& shared) {
             EXPECT_EQ(shared.users.size(), 4u);
             EXPECT_FALSE(shared.users.at(0).portrait.isAllocated());
             EXPECT_FALSE(shared.shapes[0].isAllocated());
         },
         nullptr},

        {"PlayersFileIsADirectory", DataFolder::copyOfTheReal,
         [](const DataFolder& data) { data.makeDirectory("Users.json"); },
         [] {
             // A folder read as the players file gives the same message as a file with no text.
             return std::vector<std::string>{noCamera(), playersFileMissing()};
         },
         [](const SharedData& shared) { EXPECT_TRUE(shared.users.empty()); }, nullptr},

        {"FifosWhereFilesShouldBe", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             for (const char* name : {"Users.json", "Cross.png", "mirrorSplash.png"}) {
                 // Nothing writes to these FIFOs, yet start-up must come through and report each
                 // of them as unreadable.
                 data.makeFifo(name);
             }
         },
         [] {
             return std::vector<std::string>{noCamera(), playersFileMissing(), imageError("Cross.png"),
                                             imageError("mirrorSplash.png")};
         },
         [](const SharedData& shared) {
             EXPECT_TRUE(shared.users.empty());
             EXPECT_FALSE(shared.shapes[1].isAllocated());
         },
         nullptr},

        {"FilesThatLinkToAnEndlessDevice", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // Reading these links never reaches an end, yet start-up must report them as
             // unreadable.
             data.makeLink("Users.json", "/dev/zero");
             data.makeLink("Heart.png", "/dev/zero");
         },
         [] {
             return std::vector<std::string>{noCamera(), playersFileMissing(), imageError("Heart.png")};
         },
         [](const SharedData& shared) {
             EXPECT_TRUE(shared.users.empty());
             EXPECT_FALSE(shared.shapes[2].isAllocated());
         },
         nullptr},

        {"PlayersFileLargerThanTheLimit", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // Starts like a players file and is zero-filled to (32 << 20) + 1 bytes, one byte
             // past 32 MiB.
             data.writeSparse("Users.json", "{\"Users\": [", (std::uintmax_t(32) << 20) + 1);
         },
         [] {
             return std::vector<std::string>{noCamera(), playersFileError("larger than 32 MiB, not read")};
         },
         [](const SharedData& shared) { EXPECT_TRUE(shared.users.empty()); }, nullptr},

        {"PlayerWithANameNoScreenCanHold", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             data.write("Users.json", "{\"Users\": [{\"name\": \"" + endlessName +
                                          "\", \"shape\": \"heart\", \"color\": \"red\"}]}");
         },
         [] {
             // Only the start of the message is matched, since the name runs on for 25 MiB.
             return std::vector<std::string>{noCamera(), "unable to load portrait for Kid Kid Kid Kid "};
         },
         [](const SharedData& shared) {
             ASSERT_EQ(shared.users.size(), 1u);
             EXPECT_EQ(shared.users[0].name, endlessName);
         },
         [](const std::string& mode, const Frame& frame, const SharedData& shared) {
             if (mode == "soundWheel") {
                 // The middle of the name runs across the whole window, over the bands.
                 const ofColor& ink = shared.palette[shared.users[0].color];
                 int leftmost = W, rightmost = -1;
                 for (int x = 0; x < W; ++x) {
                     // Scans the 40 rows above the middle line, where the name's baseline sits.
                     for (int y = H / 2 - 40; y < H / 2; ++y) {
                         // A wider tolerance of 8 allows for antialiased glyph edges.
                         if (near(frame.at(x, y), ink, 8)) {
                             leftmost = std::min(leftmost, x);
                             rightmost = std::max(rightmost, x);
                         }
                     }
                 }
                 EXPECT_LT(leftmost, 20);
                 EXPECT_GT(rightmost, W - 20);
                 // And costs the frame no more than a screenful of text would: a batch or two.
                 const uint64_t before = ofGetDrawCallCount();
                 ASSERT_EQ(OffscreenApp::runFrames(1), 1);
                 // One more frame may cost at most 16 draw calls.
                 EXPECT_LE(ofGetDrawCallCount() - before, 16u);
             }
         }},

        {"PlayersFileWithAByteOrderMark", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             std::ifstream real(ofToDataPath("Users.json"), std::ios::binary);
             std::ostringstream text;
             text << real.rdbuf();
             // The real players file with three bytes put in front. All four portraits must still
             // load from it.
             data.write("Users.json", "\xEF\xBB\xBF" + text.str());
         },
         [] {
             return std::vector<std::string>{noCamera(), portraitLoaded("Ada") + portraitLoaded("Bruno") +
                                                             portraitLoaded("Chiara") +
                                                             portraitLoaded("Dev")};
         },
         [](const SharedData& shared) { EXPECT_EQ(shared.users.size(), 4u); }, nullptr},

        {"PortraitsInAFolderUnderPortraits", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // Both names hold a slash: the first leads into a subfolder of portraits/, and the
             // second climbs out of it.
             data.write("Users.json", R"({"Users": [
                 {"name": "team/Kid", "shape": "circle", "color": "red"},
                 {"name": "../Ada", "shape": "cross", "color": "green"}]})");
             // The link in the subfolder points at an existing portrait, so that load succeeds.
             data.makeLink("portraits/team/Kid.jpg", data.path("portraits/Ada.jpg"));
         },
         [] {
             return std::vector<std::string>{noCamera(), portraitLoaded("team/Kid"),
                                             "[ error ] Users.json: the name \"../Ada\" would lead out of "
                                             "portraits/: portrait not looked up\n"
                                             "unable to load portrait for ../Ada, ensure"};
         },
         [](const SharedData& shared) {
             ASSERT_EQ(shared.users.size(), 2u);
             EXPECT_TRUE(shared.users[0].portrait.isAllocated());
             EXPECT_FALSE(shared.users[1].portrait.isAllocated());
         },
         nullptr},

        {"FilesOfAFewHundredBytesClaimingHugePictures", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // 25000 / 8 = 3125, the size expected below, must fit in one texture.
             ASSERT_GE(largestTexture(), 3125) << "the largest texture these lines are written for";
             data.write("portraits/Ada.jpg", pictureClaims::jpegClaiming(25000, 25000, false));
             data.write("Circle.png", pictureClaims::jpegClaiming(12000, 12000, true));
         },
         [] {
             // Read at an eighth of its size: at a quarter it would take 117 MB. Progressive, every
             // coefficient of the whole picture would be kept: 864 MB at any reduction.
             return std::vector<std::string>{
                 noCamera(),
                 "[notice ] ofImage: loadImage(): \"portraits/Ada.jpg\" is 25000 x 25000 pixels, more than "
                 "the largest texture of " +
                     std::to_string(largestTexture()) +
                     " and more than 80 MiB to decode: scaled down to 3125 x 3125\n" + portraitLoaded("Ada"),
                 imageRefused("Circle.png",
                              "is 12000 x 12000 pixels, which would take 831 MiB to decode even at "
                              "an eighth of its size, more than the 80 MiB a picture may take")};
         },
         [](const SharedData& shared) {
             // An eighth of 25000 in each direction.
             EXPECT_EQ(shared.users.at(0).portrait.getWidth(), 3125);
             EXPECT_EQ(shared.users.at(0).portrait.getHeight(), 3125);
             EXPECT_FALSE(shared.shapes[0].isAllocated());
         },
         [](const std::string& mode, const Frame& frame, const SharedData&) {
             if (mode == "soundWheel") {
                 // The few bytes there are decode to mid grey, which the heart's hole shows.
                 EXPECT_GT(pixelsNear(frame, ofColor(128, 128, 128)), 1000u);
             }
         }},

        {"PicturesOfMillionsOfPixels", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // A phone photo as a portrait, progressive even, and a full-HD menu picture: each loads
             // at its own size.
             ASSERT_TRUE(cv::imwrite(data.path("portraits/Ada.jpg"),
                                     cv::Mat(3000, 4000, CV_8UC3, cv::Scalar(40, 170, 220)),
                                     {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
             // OpenCV stores blue, green, red, so Scalar(200, 90, 30) reads back as red 30, green
             // 90, blue 200. The portrait's (40, 170, 220) likewise reads back as (220, 170, 40).
             ASSERT_TRUE(cv::imwrite(data.path("flowSplash.png"),
                                     cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(200, 90, 30))));
         },
         [] {
             return std::vector<std::string>{noCamera(), portraitLoaded("Ada")};
         },
         [](const SharedData& shared) {
             // Full size: cv::Mat takes rows first, so 3000 x 4000 is 4000 wide and 3000 high.
             EXPECT_EQ(shared.users.at(0).portrait.getWidth(), 4000);
             EXPECT_EQ(shared.users.at(0).portrait.getHeight(), 3000);
         },
         [](const std::string& mode, const Frame& frame, const SharedData&) {
             if (mode == "splash") {
                 // The flow button's top-left corner, away from its label.
                 const int margin = W / 100;
                 // At 640 x 360 this is (10, 178), four pixels inside the flow button's corner at
                 // (6, 174). The colour must match exactly.
                 EXPECT_EQ(frame.at(margin + 4, H / 2 - margin + 4), ofColor(30, 90, 200));
             }
             if (mode == "soundWheel") {
                 EXPECT_GT(pixelsNear(frame, ofColor(220, 170, 40)), 1000u) << "Ada's portrait shows";
             }
         }},

        {"NoMemoryLeftForAPlayerOrAMenuPicture", DataFolder::copyOfTheReal,
         [](const DataFolder& data) {
             // Bruno's portrait loads (the one large allocation spared), but there is no memory for
             // his record's copy of it; nor, later, for the pixels of the flow button's picture.
             ASSERT_TRUE(cv::imwrite(data.path("portraits/Bruno.jpg"),
                                     cv::Mat(3000, 4000, CV_8UC3, cv::Scalar(40, 170, 220))));
             // 3000 x 2000 x 3 = 18000000 bytes, like the second portrait's 36000000, exceeds the
             // 16 MiB (16777216) limit set below.
             ASSERT_TRUE(cv::imwrite(data.path("flowSplash.png"),
                                     cv::Mat(2000, 3000, CV_8UC3, cv::Scalar(200, 90, 30))));
         },
         [] {
             return std::vector<std::string>{
                 noCamera(),
                 portraitLoaded("Ada") + portraitLoaded("Bruno") +
                     "[ error ] Users.json: no memory left for player entry 1: it and the entries after it "
                     "are not read\n",
                 imageError("flowSplash.png")};
         },
         [](const SharedData& shared) {
             // Reading stops at entry 1, so only the first player remains.
             ASSERT_EQ(shared.users.size(), 1u) << "the players read so far";
             EXPECT_EQ(shared.users[0].name, "Ada");
             EXPECT_TRUE(shared.users[0].portrait.isAllocated());
             EXPECT_FALSE(shared.loadingUser.portrait.isAllocated()) << "the scratch record lets go";
         },
         [](const std::string& mode, const Frame& frame, const SharedData&) {
             if (mode == "splash") {
                 const int margin = W / 100;
                 // With no picture, the button's corner must be exact white.
                 EXPECT_EQ(frame.at(margin + 4, H / 2 - margin + 4), ofColor(255, 255, 255))
                     << "a button without its picture is white";
             }
         },
         std::size_t(16) << 20, 1},

        {"CameraThatDeliversNothing", DataFolder::copyOfTheReal, nullptr,
         [] { return std::vector<std::string>{noCamera()}; },
         [](const SharedData& shared) {
             // No spoil step: only the absent camera differs from a normal start.
             EXPECT_FALSE(shared.hasFrame());
             EXPECT_EQ(shared.users.size(), 4u);
         },
         nullptr},
    };
}

// Lets googletest print a parameter by its case name instead of its bytes.
void PrintTo(const BadDataCase& badData, std::ostream* out) {
    *out << badData.name;
}

class BadData : public ::testing::TestWithParam<BadDataCase> {
  protected:
    // Opened once and shared by every case in the suite.
    static void SetUpTestSuite() { OffscreenApp::open(W, H); }
    void SetUp() override {
        // The clock is fixed at 5000 and every random draw is 0, so frames repeat and the
        // steady-picture check can pass.
        OffscreenApp::setClock(5000);
        ofSetRandomSourceForTests([] { return 0.0f; });
    }
    void TearDown() override {
        // Runs even when the body stops early at an ASSERT. It restores the real clock and random
        // source for whatever runs next.
        finish();
        OffscreenApp::useRealClock();
        ofSetRandomSourceForTests(nullptr);
    }
};

TEST_P(BadData, StartsSaysWhatIsWrongAndEveryModeStillDraws) {
    const BadDataCase& badData = GetParam();
    // Made before spoiling and start-up, and destroyed when the body ends, which restores the real
    // data root.
    const DataFolder data(badData.start);
    if (badData.spoil) {
        badData.spoil(data);
    }
    testApp* app = nullptr;
    // Armed for start-up only and disarmed straight after, so the checks below can allocate
    // freely.
    AllocationCounter::failAllocationsAbove(badData.failAllocationsAbove, badData.sparedAllocations);
    const std::string printed = startUp(app);
    AllocationCounter::failAllocationsAbove(0);
    for (const std::string& line : badData.expectedLines()) {
        // The message shows at most 300 characters of the line and 20000 of the output, since both
        // can run to megabytes.
        EXPECT_NE(printed.find(line), std::string::npos) << "no \"" << line.substr(0, 300) << "\" in:\n"
                                                         << printed.substr(0, 20000);
    }
    // A start-up that did not reach the menu ends the case here.
    ASSERT_EQ(app->modeMachine.getCurrentState()->getName(), "splash");
    badData.expectState(app->modeMachine.getSharedData());
    runEveryMode(*app, badData.expectPicture);
    expectItEndsCleanly();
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
    // Collects every assertion result in this child instead of reporting it, so failures can be
    // written to standard error below.
    const ::testing::ScopedFakeTestPartResultReporter collect(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    char pattern[] = "/tmp/no-fonts-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        // Status 2 stands apart from the 1 used for failed checks.
        std::exit(2);
    }
    const fs::path config = fs::path(pattern) / "fonts.conf";
    // A configuration with no font folder, named through the environment before the program
    // starts.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);

    OffscreenApp::setClock(5000);
    testApp* app = nullptr;
    const std::string printed = startUp(app);
    // Twice, because testApp loads both its name font and its text font from the same file, and
    // each attempt reports the error.
    EXPECT_EQ(occurrences(printed,
                          "[ error ] ofTrueTypeFont: loadFont(): couldn't load \"Futura.ttc\": not in "
                          "the data folder and no system face matches\n"),
              2u)
        << printed;
    EXPECT_FALSE(app->modeMachine.getSharedData().font.isLoaded());
    EXPECT_FALSE(app->modeMachine.getSharedData().nameFont.isLoaded());
    runEveryMode(*app, [](const std::string& mode, const Frame& frame, const SharedData&) {
        if (mode == "splash") {
            // At least one pixel must differ from the background.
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
    // Exits with 1 on any failure and 0 otherwise, and the parent expects 0.
    std::exit(failed ? 1 : 0);
}

TEST_F(NoFontAnywhere, StartsSaysSoAndEveryModeStillDraws) {
    // The threadsafe style runs the child as a fresh run of the test binary instead of a fork of
    // this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child exits with 0 and its standard error matches the final line printed
    // above.
    EXPECT_EXIT(startAndDrawWithoutAnyFont(), ::testing::ExitedWithCode(0), "every mode drew without fonts");
}

} // namespace
