/*
 * Checks the utility functions against tables of worked cases: mapping between ranges, ASCII
 * upper-casing, random draws, data-folder paths and elapsed time. Random draws and the clock can
 * be replaced through test hooks. Each of those fixtures' TearDown passes nullptr back, so the
 * real source serves later tests even after a failure. The data-path fixture saves the working
 * directory before each test. Afterwards it restores that directory and resets the root to the
 * data folder beside the executable, so tests that change either leave nothing behind.
 */
#include "ofUtils.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

TEST(Map, ScalesLinearlyAndClampsOnlyWhenAsked) {
    struct Case {
        float value, inMin, inMax, outMin, outMax;
        bool clamp;
        float expected;
    };
    // Expected values follow outMin + (value - inMin) / (inMax - inMin) * (outMax - outMin). For
    // example, 2 in [0, 10] onto [100, 0] gives 100 - 20 = 80, and 7.5 halfway along the reversed
    // input [10, 5] gives 0.5. Clamping bounds the result by the output range whichever way round
    // it runs, and the zero-width input [3, 3] expects outMin.
    const Case cases[] = {
        {5, 0, 10, 0, 100, false, 50},    {0, 0, 10, 20, 30, false, 20},  {10, 0, 10, 20, 30, false, 30},
        {15, 0, 10, 0, 100, false, 150},  {15, 0, 10, 0, 100, true, 100}, {-5, 0, 10, 0, 100, true, 0},
        {2, 0, 10, 100, 0, false, 80},    {15, 0, 10, 100, 0, true, 0},   {-1, 0, 10, 100, 0, true, 100},
        {7.5f, 10, 5, 0, 1, false, 0.5f}, {3, 3, 3, 7, 9, false, 7},      {0.02f, 0, 0.1f, 0, 255, true, 51},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ofMap(c.value, c.inMin, c.inMax, c.outMin, c.outMax, c.clamp), c.expected, 1e-4)
            << c.value << " from [" << c.inMin << ", " << c.inMax << "] to [" << c.outMin << ", " << c.outMax
            << "]" << (c.clamp ? " clamped" : "");
}

TEST(ToUpper, ChangesOnlyAsciiLowercaseLetters) {
    struct Case {
        std::string in, out;
    };
    // The bytes after "caf" are outside ASCII and must pass through unchanged; the empty string
    // maps to itself.
    const Case cases[] = {
        {"Light Blue", "LIGHT BLUE"},   {"asterix", "ASTERIX"}, {"x1-y2_z3!", "X1-Y2_Z3!"}, {"", ""},
        {"caf\xc3\xa9", "CAF\xc3\xa9"}, {"ALREADY", "ALREADY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ofToUpper(c.in), c.out);
}

class RandomTest : public ::testing::Test {
  protected:
    void TearDown() override { ofSetRandomSourceForTests(nullptr); }
};

TEST_F(RandomTest, DrawsStayWithinTheirRangeAndSpreadOverIt) {
    struct Range {
        float min, max;
    };
    const Range ranges[] = {{0, 1}, {0, 7}, {-3, 3}, {100, 101}, {5, -5}};
    ofSeedRandom(42);
    for (const Range& range : ranges) {
        float low = std::min(range.min, range.max), high = std::max(range.min, range.max);
        // Starting each extreme at the opposite end means the first draw moves both; the reversed
        // range {5, -5} is checked against its sorted bounds.
        float seenLow = high, seenHigh = low;
        for (int i = 0; i < 2000; ++i) {
            float value = ofRandom(range.min, range.max);
            ASSERT_GE(value, low);
            ASSERT_LE(value, high);
            seenLow = std::min(seenLow, value);
            seenHigh = std::max(seenHigh, value);
        }
        // With seed 42 and 2000 draws, both ends of the range must be approached within 5% of its
        // width: for [0, 7] the lowest draw must be under 0.35 and the highest over 6.65.
        EXPECT_LT(seenLow, low + (high - low) * 0.05f);
        EXPECT_GT(seenHigh, high - (high - low) * 0.05f);
    }
    for (int i = 0; i < 2000; ++i) {
        float value = ofRandom(7);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 7);
    }
}

TEST_F(RandomTest, TheSameSeedGivesTheSameSequence) {
    auto draw = [](int seed) {
        ofSeedRandom(seed);
        std::vector<float> values;
        for (int i = 0; i < 10; ++i)
            values.push_back(ofRandom(1000));
        return values;
    };
    EXPECT_EQ(draw(3), draw(3));
    EXPECT_NE(draw(3), draw(4));
}

TEST_F(RandomTest, ATestSourceDecidesWhereInTheRangeADrawLands) {
    struct Case {
        float unit, min, max, expected;
    };
    // A test source returning u makes a draw min + u * (max - min): 0.25 in [-8, 8] gives -4, and
    // 0.999 in [0, 1000] gives 999. The one-argument form is compared only when min is 0.
    const Case cases[] = {
        {0, 0, 7, 0}, {1, 0, 7, 7}, {0.5f, 2, 4, 3}, {0.25f, -8, 8, -4}, {0.999f, 0, 1000, 999}};
    for (const Case& c : cases) {
        // The source captures the current case by reference; it is replaced on the next pass and
        // cleared after the loop, before the case goes out of scope.
        ofSetRandomSourceForTests([&c] { return c.unit; });
        EXPECT_FLOAT_EQ(ofRandom(c.min, c.max), c.expected);
        if (c.min == 0) {
            EXPECT_FLOAT_EQ(ofRandom(c.max), c.expected);
        }
    }
    ofSetRandomSourceForTests(nullptr);
    ofSeedRandom(1);
    EXPECT_NE(ofRandom(1000), ofRandom(1000));
}

namespace {

// readlink does not terminate the text, so the returned length sizes the string; a failure leaves
// it empty, and cutting at the last '/' keeps the directory.
std::string executableDirectory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return exe.substr(0, exe.find_last_of('/'));
}

// Runs the test from another working directory and comes back.
class DataPathTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(getcwd(saved_, sizeof(saved_)), nullptr); }
    void TearDown() override {
        ASSERT_EQ(chdir(saved_), 0);
        ofSetDataPathRoot(executableDirectory() + "/data/");
    }
    char saved_[PATH_MAX];
};

} // namespace

TEST_F(DataPathTest, RelativePathsLandInTheDataFolderBesideTheExecutableWhateverTheWorkingDirectory) {
    std::string fromHere = ofToDataPath("portraits/Ana.jpg");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(ofToDataPath("portraits/Ana.jpg"), fromHere);
    EXPECT_EQ(fromHere, executableDirectory() + "/data/portraits/Ana.jpg");
    EXPECT_EQ(ofToDataPath("Users.json", true), executableDirectory() + "/data/Users.json");
}

TEST_F(DataPathTest, AbsolutePathsStayAsTheyAre) {
    EXPECT_EQ(ofToDataPath("/usr/share/fonts/x.ttf"), "/usr/share/fonts/x.ttf");
    EXPECT_EQ(ofToDataPath("/usr/share/fonts/x.ttf", true), "/usr/share/fonts/x.ttf");
}

// The root is joined with exactly one '/' whether or not it ends in one; a relative root stays
// relative, and only the absolute form prefixes the current directory, here /tmp.
TEST_F(DataPathTest, TheRootCanBeMovedForTests) {
    ofSetDataPathRoot("/tmp/fixtures");
    EXPECT_EQ(ofToDataPath("Users.json"), "/tmp/fixtures/Users.json");
    ofSetDataPathRoot("/tmp/fixtures/");
    EXPECT_EQ(ofToDataPath("Users.json"), "/tmp/fixtures/Users.json");
    ofSetDataPathRoot("relative");
    ASSERT_EQ(chdir("/tmp"), 0);
    EXPECT_EQ(ofToDataPath("a.png"), "relative/a.png");
    EXPECT_EQ(ofToDataPath("a.png", true), "/tmp/relative/a.png");
}

class ElapsedTimeTest : public ::testing::Test {
  protected:
    void TearDown() override { ofSetClockForTests(nullptr); }
};

TEST_F(ElapsedTimeTest, ATestClockDrivesElapsedTimeAndTheResetCountsFromNow) {
    uint64_t now = 5000;
    ofSetClockForTests([&now] { return now; });
    EXPECT_EQ(ofGetElapsedTimeMillis(), 5000u);
    // The reset makes the clock's current 5000 the new zero, so advancing it by 250 reads as 250
    // ms and 0.25 s.
    ofResetElapsedTimeCounter();
    EXPECT_EQ(ofGetElapsedTimeMillis(), 0u);
    now += 250;
    EXPECT_EQ(ofGetElapsedTimeMillis(), 250u);
    EXPECT_FLOAT_EQ(ofGetElapsedTimef(), 0.25f);
}

TEST_F(ElapsedTimeTest, TheRealClockNeverRunsBackwards) {
    uint64_t now = 123456789;
    ofSetClockForTests([&now] { return now; });
    ofSetClockForTests(nullptr);
    uint64_t previous = ofGetElapsedTimeMillis();
    EXPECT_LT(previous, 60u * 60u * 1000u); // counts from the program's start, not the test clock's
    for (int i = 0; i < 1000; ++i) {
        uint64_t next = ofGetElapsedTimeMillis();
        ASSERT_GE(next, previous);
        previous = next;
    }
}
