/*
 * Checks readPlayersFile, which reads Users.json from the data folder into SharedData's users:
 * each entry's name, its shape and colour indices, and a portrait from portraits/<name>.jpg. The
 * main test runs a table of documents, each written with its portraits into an emptied temporary
 * data folder, and compares the players read and the printed lines, split into standard output and
 * the error log. Other tests cover missing or unparsable files, allocations failing above a size,
 * an address-space limit in a child process, and which player owns each portrait's pixels. An
 * offscreen 64x64 window is opened once for the suite.
 */
#include "AddressSpaceLimit.h"
#include "AllocationCounter.h"
#include "OffscreenApp.h"
#include "OutputCapture.h"
#include "PlayersFile.h"
#include "SanitizerBuild.h"
#include "SharedData.h"
#include "TempDataFolder.h"
#include "ofAddressSpace.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofxJSON.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Standard output line for a portrait that was found.
std::string loaded(const std::string& name) {
    return "portrait for " + name + " loaded successfully\n";
}

// Standard output line for a player whose portrait was not found or not looked up.
std::string notLoaded(const std::string& name) {
    return "unable to load portrait for " + name +
           ", ensure your file has a .jpg extension and the name of the file matches the name in "
           "Users.json\n";
}

// Log line the image loader writes to standard error when the portrait file is absent.
std::string imageError(const std::string& name) {
    return "[ error ] ofImage: loadImage(): couldn't load image from \"portraits/" + name + ".jpg\"\n";
}

// Printed for an unknown colour; the accepted names follow in this fixed order.
std::string unknownColor(const std::string& name) {
    return "Color Name: " + name +
           " not recognized, acceptable inputs are:\norange\nred\nyellow\nlight blue\nbackground\ngreen\n"
           "dark blue\nblue\npurple\nwhite\ngrey\npink\n";
}

// Printed for an unknown shape; the accepted names follow in this fixed order.
std::string unknownShape(const std::string& name) {
    return "Shape Name: " + name +
           " not recognized, acceptable inputs "
           "are:\ncircle\ncross\nheart\nhexagon\nsquare\ntriangle\nasterix\n";
}

// A picture to write before a case runs, with its size in pixels.
struct Portrait {
    std::string path; // inside the data folder
    int width;
    int height;
};

// What one player should read as; shape and color are indices into the reader's tables.
struct Player {
    std::string name;
    int shape;
    int color;
    int portraitWidth; // 0: no portrait
    int portraitHeight;
};

// One table row: the document text, the portraits on disk, the players expected in order, and
// every expected line after the document's notice line, both streams mixed in order until byStream
// splits them.
struct Case {
    const char* title;
    std::string document;
    std::vector<Portrait> portraits;
    std::vector<Player> players;
    std::string linesAfterTheDocument;
};

const std::vector<Portrait> threePortraits = {
    {"portraits/Ann.jpg", 40, 30}, {"portraits/Bob.jpg", 24, 36}, {"portraits/Cy.jpg", 16, 16}};

// Matching of shape and colour names ignores case: "HEART", "Asterix", "Light Blue", "CIRCLE" and
// "PINK" all match. Some colours share an index, light blue and background both reading 3 and blue
// and dark blue 5; an unknown shape or colour reads as 0 and prints its line.
std::vector<Case> cases() {
    // Prefix of each complaint the reader logs about the document itself; byStream routes these to
    // standard error.
    const std::string entryMessage = "[ error ] Users.json: ";
    // Rows to note: the portrait lookup is case-sensitive, so "ann" misses Ann.jpg; numbers and
    // booleans as names read as their text; a null entry or missing members give empty text;
    // entries that are not objects are skipped, and the messages count them by their place in the
    // array. A rejected name still makes a player, only without a portrait: ".." passes and finds
    // portraits/...jpg, while "../", a leading slash, backslashes and an embedded NUL are
    // rejected.
    return {
        {"three players in file order",
         R"({"Users": [{"name": "Ann", "shape": "circle", "color": "red"},
                       {"name": "Bob", "shape": "HEART", "color": "Light Blue"},
                       {"name": "Cy", "shape": "Asterix", "color": "background"}]})",
         threePortraits,
         {{"Ann", 0, 1, 40, 30}, {"Bob", 2, 3, 24, 36}, {"Cy", 6, 3, 16, 16}},
         loaded("Ann") + loaded("Bob") + loaded("Cy")},

        {"a name that differs from its file only in case finds no portrait",
         R"({"Users": [{"name": "ann", "shape": "CIRCLE", "color": "PINK"}]})",
         threePortraits,
         {{"ann", 0, 9, 0, 0}},
         imageError("ann") + notLoaded("ann")},

        {"a number or a boolean as the name reads as its text",
         R"({"Users": [{"name": 7, "shape": "cross", "color": "grey"},
                       {"name": true, "shape": "square", "color": "white"}]})",
         {{"portraits/7.jpg", 8, 8}, {"portraits/true.jpg", 9, 9}},
         {{"7", 1, 8, 8, 8}, {"true", 4, 7, 9, 9}},
         loaded("7") + loaded("true")},

        {"a number as shape or colour reads as its text and lies outside the tables",
         R"({"Users": [{"name": "Ann", "shape": 3, "color": 1.5}]})",
         threePortraits,
         {{"Ann", 0, 0, 40, 30}},
         loaded("Ann") + unknownShape("3") + unknownColor("1.5")},

        {"two entries with the same name are two players",
         R"({"Users": [{"name": "Bob", "shape": "heart", "color": "blue"},
                       {"name": "Bob", "shape": "hexagon", "color": "dark blue"}]})",
         threePortraits,
         {{"Bob", 2, 5, 24, 36}, {"Bob", 3, 5, 24, 36}},
         loaded("Bob") + loaded("Bob")},

        {"comments are accepted",
         "// the players\n{\"Users\": [ /* first */ {\"name\": \"Cy\", \"shape\": \"triangle\", "
         "\"color\": \"purple\"} // last\n]}",
         threePortraits,
         {{"Cy", 5, 6, 16, 16}},
         loaded("Cy")},

        {"a null document gives no players", "null", {}, {}, ""},
        {"no Users member gives no players", R"({"Players": []})", {}, {}, ""},
        {"an empty Users gives no players", R"({"Users": []})", {}, {}, ""},
        {"a Users that is text gives no players", R"({"Users": "Ann"})", {}, {}, ""},

        {"missing members read as empty text",
         R"({"Users": [{}]})",
         threePortraits,
         {{"", 0, 0, 0, 0}},
         imageError("") + notLoaded("") + unknownShape("") + unknownColor("")},

        {"a null entry reads like an entry with no members",
         R"({"Users": [null, {"name": "Ann", "shape": "circle", "color": "orange"}]})",
         threePortraits,
         {{"", 0, 0, 0, 0}, {"Ann", 0, 0, 40, 30}},
         imageError("") + notLoaded("") + unknownShape("") + unknownColor("") + loaded("Ann")},

        {"a root that is an array gives no players",
         R"([{"name": "Ann", "shape": "circle", "color": "red"}])",
         threePortraits,
         {},
         entryMessage + "the document is an array, not an object: no players read\n"},

        {"a root that is text gives no players",
         R"("Ann")",
         {},
         {},
         entryMessage + "the document is a string, not an object: no players read\n"},

        {"a Users that is an object gives no players",
         R"({"Users": {"first": {"name": "Ann", "shape": "circle", "color": "red"}}})",
         threePortraits,
         {},
         entryMessage + "\"Users\" is an object, not an array: no players read\n"},

        {"entries that are not objects are skipped",
         R"({"Users": [1, "Ann", [{"name": "Ann"}], false,
                       {"name": "Bob", "shape": "heart", "color": "red"}]})",
         threePortraits,
         {{"Bob", 2, 1, 24, 36}},
         entryMessage + "player entry 0 is a number, not an object: skipped\n" + entryMessage +
             "player entry 1 is a string, not an object: skipped\n" + entryMessage +
             "player entry 2 is an array, not an object: skipped\n" + entryMessage +
             "player entry 3 is a boolean, not an object: skipped\n" + loaded("Bob")},

        {"members that are arrays or objects read as empty text and the player stays",
         R"({"Users": [{"name": ["Ann"], "shape": {"is": "circle"}, "color": ["red"]}]})",
         threePortraits,
         {{"", 0, 0, 0, 0}},
         entryMessage + "\"name\" of player entry 0 is an array, read as empty text\n" + imageError("") +
             notLoaded("") + entryMessage + "\"shape\" of player entry 0 is an object, read as empty text\n" +
             unknownShape("") + entryMessage +
             "\"color\" of player entry 0 is an array, read as empty text\n" + unknownColor("")},

        {"a name may name a file in a folder under portraits/, but not one outside it",
         std::string(R"({"Users": [{"name": "../Ann", "shape": "circle", "color": "red"},
                       {"name": "sub/Ann", "shape": "cross", "color": "red"},
                       {"name": "..", "shape": "heart", "color": "red"},
                       {"name": "/sub/Ann", "shape": "square", "color": "red"},
                       {"name": "sub\\..\\..\\Ann", "shape": "square", "color": "red"},
                       {"name": "sub/Ann\u0000", "shape": "square", "color": "red"}]})"),
         {{"Ann.jpg", 10, 10}, {"portraits/sub/Ann.jpg", 12, 10}, {"portraits/...jpg", 10, 10}},
         {{"../Ann", 0, 1, 0, 0},
          {"sub/Ann", 1, 1, 12, 10},
          {"..", 2, 1, 10, 10},
          {"/sub/Ann", 4, 1, 0, 0},
          {"sub\\..\\..\\Ann", 4, 1, 0, 0},
          {std::string("sub/Ann\0", 8), 4, 1, 0, 0}},
         entryMessage + "the name \"../Ann\" would lead out of portraits/: portrait not looked up\n" +
             notLoaded("../Ann") + loaded("sub/Ann") + loaded("..") + entryMessage +
             "the name \"/sub/Ann\" would lead out of portraits/: portrait not looked up\n" +
             notLoaded("/sub/Ann") + entryMessage +
             "the name \"sub\\..\\..\\Ann\" would lead out of portraits/: portrait not looked up\n" +
             notLoaded("sub\\..\\..\\Ann") + entryMessage + "the name \"" + std::string("sub/Ann\0", 8) +
             "\" would lead out of portraits/: portrait not looked up\n" +
             notLoaded(std::string("sub/Ann\0", 8))},
    };
}

// The lines of `text` that the log writes to standard error, and the others.
std::pair<std::string, std::string> byStream(const std::string& text) {
    // Each line starting with "[ error ]" goes to the second string and every other line to the
    // first, in order; every line ends with a newline, the last included.
    std::string out, err;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        (line.rfind("[ error ]", 0) == 0 ? err : out) += line + "\n";
    }
    return {out, err};
}

class PlayersFileTest : public ::testing::Test {
  protected:
    // Opened once for all tests of the suite.
    static void SetUpTestSuite() { OffscreenApp::open(64, 64); }

    // Verbose logging makes the reader print its notice line with the document, which every table
    // row expects first.
    void SetUp() override { ofSetLogLevel(OF_LOG_VERBOSE); }

    void write(const std::string& name, const std::string& text) { data.write(name, text); }

    // Folders are created first because some portraits lie in a subfolder; the picture is solid
    // blue 30, green 90, red 200 in OpenCV's channel order.
    void writePortrait(const Portrait& portrait) {
        fs::path path = dataFolder / portrait.path;
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(cv::imwrite(path.string(),
                                cv::Mat(portrait.height, portrait.width, CV_8UC3, cv::Scalar(30, 90, 200))));
    }

    // Builds the expected notice line by parsing the same Users.json and printing it with
    // getRawString(true), so the test does not spell out the formatting itself.
    std::string documentLine() {
        ofxJSONElement document;
        EXPECT_TRUE(document.open("Users.json"));
        return "[notice ] SoundWheelState::setup: " + document.getRawString(true) + "\n";
    }

    // data must stay declared before dataFolder, which is initialised from data.path(); members
    // are built in declaration order.
    TempDataFolder data{"players-file"};
    const fs::path dataFolder{data.path()};
    std::unique_ptr<SharedData> shared = std::make_unique<SharedData>();
};

TEST_F(PlayersFileTest, ReadsEachDocumentAsItsFormatSays) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.title);
        // Emptying the folder keeps files of earlier rows from lingering, and a new SharedData
        // keeps players from piling up.
        fs::remove_all(dataFolder);
        fs::create_directories(dataFolder);
        write("Users.json", c.document);
        for (const Portrait& portrait : c.portraits) {
            writePortrait(portrait);
        }
        shared = std::make_unique<SharedData>();

        std::string printed;
        std::string errors;
        {
            // Apart keeps the two streams separate; capture ends when the block closes, after both
            // strings are copied.
            OutputCapture output(OutputCapture::Streams::Apart);
            readPlayersFile(*shared);
            printed = output.out();
            errors = output.err();
        }

        // Standard output keeps only the lines the players file is known for; the reader's own
        // complaints and the picture errors go to the log on standard error.
        const std::string document = documentLine();
        // Output must open with the document line; the remainder is compared with the row's
        // standard output lines.
        ASSERT_EQ(printed.substr(0, document.size()), document);
        const auto [expectedOut, expectedErrors] = byStream(c.linesAfterTheDocument);
        EXPECT_EQ(printed.substr(document.size()), expectedOut);
        EXPECT_EQ(errors, expectedErrors);

        ASSERT_EQ(shared->users.size(), c.players.size());
        for (std::size_t i = 0; i < c.players.size(); ++i) {
            const Player& expected = c.players[i];
            const SharedData::User& user = shared->users[i];
            SCOPED_TRACE("player " + std::to_string(i));
            EXPECT_EQ(user.name, expected.name);
            EXPECT_EQ(user.shape, expected.shape);
            EXPECT_EQ(user.color, expected.color);
            // A player with no portrait reads as unallocated with width and height 0.
            EXPECT_EQ(user.portrait.isAllocated(), expected.portraitWidth != 0);
            EXPECT_EQ(user.portrait.getWidth(), expected.portraitWidth);
            EXPECT_EQ(user.portrait.getHeight(), expected.portraitHeight);
        }
    }
}

TEST_F(PlayersFileTest, AMissingOrBrokenFileGivesNoPlayersAndNoDocumentLine) {
    struct Broken {
        const char* title;
        const char* contents; // nullptr: no file
    };
    // No file, an empty file and an unterminated array: each must fail to parse and log the error
    // first.
    for (const Broken& broken :
         {Broken{"missing", nullptr}, Broken{"empty", ""}, Broken{"not JSON", "{\"Users\": ["}}) {
        SCOPED_TRACE(broken.title);
        // Removing first makes the missing case real even after an earlier row wrote the file.
        fs::remove(dataFolder / "Users.json");
        if (broken.contents) {
            write("Users.json", broken.contents);
        }
        std::string printed;
        {
            // Together keeps both streams in the order written, so the parse error can be required
            // at the very start.
            OutputCapture output(OutputCapture::Streams::Together);
            readPlayersFile(*shared);
            printed = output.text();
        }
        EXPECT_EQ(printed.rfind("[ error ] ofxJSONElement::openLocal: Unable to parse Users.json: ", 0), 0u)
            << printed;
        // Without a parsed document no notice line is printed.
        EXPECT_EQ(printed.find("SoundWheelState::setup"), std::string::npos);
        EXPECT_TRUE(shared->users.empty());
    }
}

// Memory running out while the file is read or while its document is written to the log is one
// error line; the players are read when the document could be.
TEST_F(PlayersFileTest, RunningOutOfMemoryIsOneErrorLineAndTheReadingGoesOnWithWhatItHas) {
    struct Shortage {
        const char* title;
        std::string document;
        std::string lines;
        std::size_t players;
    };
    const std::string ann = R"({"name": "Ann", "shape": "circle", "color": "red")";
    // Read as it is written, the document is under a MiB; indented, a line for each zero, over it.
    std::string zeros = "0";
    for (int i = 1; i < 200000; ++i) {
        zeros += ",0";
    }
    // The first document carries a 2 MiB string, over the limit set below, so the file cannot be
    // read and no player is.
    const Shortage shortages[] = {
        {"no memory for the file's text",
         "{\"Users\": [" + ann + ", \"notes\": \"" + std::string(std::size_t(2) << 20, 'x') + "\"}]}",
         "[ error ] ofxJSONElement::openLocal: Unable to parse Users.json: no memory left to read it\n", 0},
        {"no memory for the document's line in the log",
         "{\"Users\": [" + ann + "}], \"notes\": [" + zeros + "]}",
         "[ error ] Users.json: no memory left to write the document to the log\n" + loaded("Ann"), 1},
    };
    // Ann's portrait exists so the second row can load it.
    writePortrait({"portraits/Ann.jpg", 10, 10});
    for (const Shortage& shortage : shortages) {
        SCOPED_TRACE(shortage.title);
        write("Users.json", shortage.document);
        shared = std::make_unique<SharedData>();
        std::string printed;
        {
            OutputCapture output(OutputCapture::Streams::Together);
            // Allocations above one MiB fail only while readPlayersFile runs; 0 lifts the limit
            // before the captured text is copied out.
            AllocationCounter::failAllocationsAbove(std::size_t(1) << 20);
            readPlayersFile(*shared);
            AllocationCounter::failAllocationsAbove(0);
            printed = output.text();
        }
        // The whole output must equal the listed lines: one error line, plus the portrait line
        // where the players were read.
        EXPECT_EQ(printed, shortage.lines);
        EXPECT_EQ(shared->users.size(), shortage.players);
    }
}

// A player is read only while the memory left could hold one with a large portrait (32 MiB) beside
// what the running program keeps, and, where the microphone would fit at all, still the microphone:
// with less, the reading stops before it with one line, so the rest of start-up and the running
// program keep their room.
TEST_F(PlayersFileTest, WithoutRoomBesideTheRunningProgramsReserveNoMorePlayersAreRead) {
    // The sanitizer flags are build-time constants, so the test is skipped outright in those
    // builds.
    if (QUILLMERE_ADDRESS_SANITIZER || QUILLMERE_THREAD_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own mappings do not run under an address-space limit";
    write("Users.json", R"({"Users": [{"name": "Ann", "shape": "circle", "color": "red"},
                                       {"name": "Bob", "shape": "heart", "color": "blue"}]})");
    writePortrait({"portraits/Ann.jpg", 10, 10});
    writePortrait({"portraits/Bob.jpg", 10, 10});
    const std::size_t mebibyte = std::size_t(1) << 20;
    struct Case {
        const char* title;
        std::size_t room;
        int players;
        const char* lines;
    };
    // Room equal to the reserve stops before the first entry; 40 MiB more covers the 32 MiB
    // allowance, and with small portraits both players are read with nothing logged. The last
    // field is a regular expression matched against the child's standard error.
    const Case cases[] = {
        {"no room beside the reserve", ofAddressSpace::runningReserve, 0,
         "\\[ error \\] Users.json: no memory left for player entry 0: it and the entries after it are not "
         "read\n$"},
        {"room for the players but never for the microphone", ofAddressSpace::runningReserve + 40 * mebibyte,
         2, "^$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // EXPECT_EXIT runs the block in a child process, so the address-space limit never reaches
        // the test runner; the exit code carries the count of players read, and 9 reports a limit
        // that could not be set, matching neither row.
        EXPECT_EXIT(
            {
                if (!limitAddressSpaceToRoomOf(c.room))
                    _exit(9);
                readPlayersFile(*shared);
                _exit(int(shared->users.size()));
            },
            ::testing::ExitedWithCode(c.players), c.lines);
    }
}

TEST_F(PlayersFileTest, EachPlayerOwnsItsPortraitAndTheScratchRecordHoldsTheLastOne) {
    for (const Portrait& portrait : threePortraits) {
        writePortrait(portrait);
    }
    write("Users.json", R"({"Users": [{"name": "Ann", "shape": "circle", "color": "red"},
                                      {"name": "Ann", "shape": "cross", "color": "green"}]})");
    {
        OutputCapture quiet;
        readPlayersFile(*shared);
    }
    ASSERT_EQ(shared->users.size(), 2u);
    // Both entries load the same file, yet each player holds its own pixel buffer.
    EXPECT_NE(shared->users[0].portrait.getPixels(), shared->users[1].portrait.getPixels());
    // loadingUser still holds the second entry: cross reads 1 and green 4.
    EXPECT_EQ(shared->loadingUser.name, "Ann");
    EXPECT_EQ(shared->loadingUser.shape, 1);
    EXPECT_EQ(shared->loadingUser.color, 4);
}

TEST_F(PlayersFileTest, ThePortraitIsThePictureOfTheFile) {
    writePortrait({"portraits/Ann.jpg", 12, 6});
    write("Users.json", R"({"Users": [{"name": "Ann", "shape": "circle", "color": "red"}]})");
    {
        OutputCapture quiet;
        readPlayersFile(*shared);
    }
    ASSERT_EQ(shared->users.size(), 1u);
    const ofImage& portrait = shared->users[0].portrait;
    ASSERT_TRUE(portrait.isAllocated());
    // Written as blue 30, green 90, red 200; kept in red, green, blue order (JPEG is close, not exact).
    const unsigned char* pixel = portrait.getPixels() + (3 * 12 + 6) * 3;
    EXPECT_NEAR(pixel[0], 200, 6);
    EXPECT_NEAR(pixel[1], 90, 6);
    EXPECT_NEAR(pixel[2], 30, 6);
}

} // namespace
