/*
 * Checks the generator end to end by running the program named by MAKE_DATA_PROGRAM once for the
 * whole suite into a temporary folder, then reading back the files it wrote. Each test covers one
 * kind of output: shape pictures and their reverses, menu pictures, the players file with its
 * portraits, and the bounce sound. Two further tests run the generator a second time to demand
 * byte-identical output, and compare the output with the folder named by COMMITTED_DATA_FOLDER.
 * The helper functions turn files into bytes, relative path sets, decoded samples and luminance so
 * the tests can compare them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <json/json.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <set>
#include <sndfile.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each name is read back both as "<name>.png" and as "<name>_rev.png".
const std::vector<std::string> shapeNames{"Circle", "Cross",    "Heart",  "Hexagon",
                                          "Square", "Triangle", "Asterix"};
const std::vector<std::string> menuPictureNames{"flowSplash.png",   "crSplash.png",    "rhythmSplash.png",
                                                "mirrorSplash.png", "spaceSplash.png", "optionsSplash.png"};

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Paths are stored relative to the folder, so the trees of two different folders can be compared
// as equal sets; directories themselves are left out.
std::set<fs::path> filesUnder(const fs::path& folder) {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder));
    return files;
}

// Returns samples interleaved across channels, frames times channels of them, or an empty vector
// if the file cannot be opened.
std::vector<float> soundSamples(const fs::path& file, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound)
        return {};
    std::vector<float> samples(size_t(info.frames * info.channels));
    // The vector is cut down to the count sf_read_float reports, so a short read leaves no
    // trailing zeros.
    samples.resize(size_t(sf_read_float(sound, samples.data(), sf_count_t(samples.size()))));
    sf_close(sound);
    return samples;
}

// Relative luminance of an 8-bit sRGB colour, as used for text contrast.
double luminance(const cv::Vec3b& bgr) {
    // Undoes the sRGB transfer curve: small values are linear, the rest follow the 2.4 power
    // curve.
    auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // OpenCV stores channels as blue, green, red, so index 0 gets the blue weight and index 2 the
    // red weight.
    return 0.0722 * linear(bgr[0]) + 0.7152 * linear(bgr[1]) + 0.2126 * linear(bgr[2]);
}

// The generator program runs once for the suite, so each test reads the real files it writes.
class MakeData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps concurrent suite runs apart; removing the folder first clears
        // anything left behind by an earlier run that had the same id.
        root_ = fs::temp_directory_path() / ("make_data_test-" + std::to_string(getpid()));
        fs::remove_all(root_);
        generate(data());
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    static void generate(const fs::path& folder) {
        const std::string command = std::string("\"") + MAKE_DATA_PROGRAM + "\" \"" + folder.string() + "\"";
        // ASSERT inside a void helper returns only from this helper, so a failed run shows up as a
        // test failure with the command printed.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static fs::path data() { return root_ / "first"; }
    // Used only by the test that generates a second time and compares bytes.
    static fs::path again() { return root_ / "second"; }

    static cv::Mat shape(const std::string& name) {
        // IMREAD_UNCHANGED keeps the alpha channel; without it the picture would load as
        // three-channel BGR.
        return cv::imread((data() / (name + ".png")).string(), cv::IMREAD_UNCHANGED);
    }

  private:
    static inline fs::path root_;
};

TEST_F(MakeData, ShapesAreWhiteOnTransparentAndTheirReversesAreExactComplements) {
    for (const std::string& name : shapeNames) {
        SCOPED_TRACE(name);
        const cv::Mat picture = shape(name);
        const cv::Mat reverse = shape(name + "_rev");
        ASSERT_EQ(picture.type(), CV_8UC4);
        ASSERT_EQ(reverse.type(), CV_8UC4);
        ASSERT_EQ(picture.size(), cv::Size(640, 640));
        ASSERT_EQ(reverse.size(), cv::Size(640, 640));

        // The mismatches are counted instead of checked per pixel, so a bad picture gives one
        // failure rather than up to 409600.
        int notWhite = 0;
        int notComplement = 0;
        for (int y = 0; y < 640; ++y) {
            for (int x = 0; x < 640; ++x) {
                const cv::Vec4b p = picture.at<cv::Vec4b>(y, x);
                const cv::Vec4b r = reverse.at<cv::Vec4b>(y, x);
                notWhite +=
                    p[0] != 255 || p[1] != 255 || p[2] != 255 || r[0] != 255 || r[1] != 255 || r[2] != 255;
                // The two alphas are promoted to int, so for example 200 plus 55 passes and no
                // wrap-around at 256 can hide an error.
                notComplement += p[3] + r[3] != 255;
            }
        }
        EXPECT_EQ(notWhite, 0);
        EXPECT_EQ(notComplement, 0);
        EXPECT_EQ(picture.at<cv::Vec4b>(320, 320)[3], 255) << "the centre lies inside every shape";
        for (const cv::Point corner :
             {cv::Point(0, 0), cv::Point(639, 0), cv::Point(0, 639), cv::Point(639, 639)})
            EXPECT_EQ(picture.at<cv::Vec4b>(corner)[3], 0);
    }
}

// The mask is drawn at 320 x 320 inside an open area of the same size and the small shapes sit on a
// ring of radius 160 round it: each shape must be centred and nearly fill its canvas.
TEST_F(MakeData, ShapesAreCentredAndFillTheCanvasLeavingAModestMargin) {
    for (const std::string& name : shapeNames) {
        SCOPED_TRACE(name);
        cv::Mat alpha;
        cv::extractChannel(shape(name), alpha, 3);
        // A threshold of 127 keeps the pixels that are at least half covered, so the box follows
        // the middle of the one-pixel ramp.
        const cv::Rect box = cv::boundingRect(alpha > 127);
        const int left = box.x;
        // The right and bottom margins are counted from the far edge: a box at x 40 with width 560
        // leaves a right margin of 40.
        const int right = 640 - box.x - box.width;
        const int top = box.y;
        const int bottom = 640 - box.y - box.height;
        EXPECT_LE(std::abs(left - right), 1);
        EXPECT_LE(std::abs(top - bottom), 1);
        for (const int margin : {left, right, top, bottom}) {
            EXPECT_GE(margin, 16);
            EXPECT_LE(margin, 100);
        }
        EXPECT_GE(std::max(box.width, box.height), 500);
    }
}

// The square's and the cross's edges fall on whole pixels and are crisp; every other outline is
// curved or slanted and must fade over about one pixel.
TEST_F(MakeData, SlantedAndCurvedOutlinesAreAntialiasedByAThinRamp) {
    for (const char* name : {"Circle", "Heart", "Hexagon", "Triangle", "Asterix"}) {
        SCOPED_TRACE(name);
        cv::Mat alpha;
        cv::extractChannel(shape(name), alpha, 3);
        // Counts the pixels with partial alpha, which lie on the ramp; the upper bound is
        // 640*640/50 = 8192 pixels.
        const int partial = cv::countNonZero((alpha > 0) & (alpha < 255));
        EXPECT_GT(partial, 500);
        EXPECT_LT(partial, 640 * 640 / 50);
    }
}

TEST_F(MakeData, MenuPicturesAreDistinctAndDarkInTheMiddleWhereTheWhiteLabelGoes) {
    std::vector<cv::Mat> pictures;
    for (const std::string& name : menuPictureNames) {
        SCOPED_TRACE(name);
        const cv::Mat picture = cv::imread((data() / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(picture.type(), CV_8UC3);
        // 616/156 is about 3.95, so ratios from about 3.75 to 4.15 pass.
        EXPECT_NEAR(double(picture.cols) / picture.rows, 616.0 / 156.0, 0.2) << "the buttons' own shape";

        // The rectangle spans 30% to 70% of the width and 25% to 75% of the height.
        const cv::Rect middle(picture.cols * 3 / 10, picture.rows / 4, picture.cols * 2 / 5,
                              picture.rows / 2);
        double sum = 0;
        for (int y = middle.y; y < middle.br().y; ++y)
            for (int x = middle.x; x < middle.br().x; ++x)
                sum += luminance(picture.at<cv::Vec3b>(y, x));
        // Contrast ratio of white (luminance 1) against the mean luminance of the middle; a ratio
        // of at least 3 needs a mean of at most 1.05/3 - 0.05 = 0.30.
        const double contrastWithWhite = 1.05 / (sum / middle.area() + 0.05);
        EXPECT_GE(contrastWithWhite, 3.0);
        pictures.push_back(picture);
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_GT(cv::norm(pictures[a], pictures[b], cv::NORM_L1) / pictures[a].total(), 60.0)
                << menuPictureNames[a] << " and " << menuPictureNames[b] << " look alike";
}

TEST_F(MakeData, PlayersFileListsDistinctPlayersWithKnownNamesAndTheirPortraits) {
    const std::set<std::string> shapes{"CIRCLE", "CROSS",    "HEART",  "HEXAGON",
                                       "SQUARE", "TRIANGLE", "ASTERIX"};
    // Colours a player can wear: the background, white and grey would not show on the sound wheel.
    const std::set<std::string> colours{"ORANGE",    "RED",  "YELLOW", "GREEN",
                                        "DARK BLUE", "BLUE", "PURPLE", "PINK"};
    // Shape and colour names are upper-cased before the set lookups, so the test ignores their
    // case in the file.
    auto upper = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        return text;
    };

    Json::Value root;
    std::ifstream file(data() / "Users.json");
    // Stops the test if the file is missing or is not valid JSON.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), file, &root, nullptr));
    const Json::Value& users = root["Users"];
    ASSERT_TRUE(users.isArray());
    EXPECT_GE(users.size(), 3u);

    std::set<std::string> names, usedShapes, usedColours;
    for (const Json::Value& user : users) {
        const std::string name = user["name"].asString();
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_match(name, std::regex("[A-Za-z][A-Za-z0-9_-]*"))) << "usable as a file name";
        EXPECT_EQ(shapes.count(upper(user["shape"].asString())), 1u) << user["shape"].asString();
        EXPECT_EQ(colours.count(upper(user["color"].asString())), 1u) << user["color"].asString();
        names.insert(name);
        usedShapes.insert(upper(user["shape"].asString()));
        usedColours.insert(upper(user["color"].asString()));

        const cv::Mat portrait =
            cv::imread((data() / "portraits" / (name + ".jpg")).string(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(portrait.type(), CV_8UC3);
        EXPECT_EQ(portrait.size(), cv::Size(560, 373));
    }
    // Equal sizes mean no name, shape or colour is shared by two players.
    EXPECT_EQ(names.size(), users.size());
    EXPECT_EQ(usedShapes.size(), users.size());
    EXPECT_EQ(usedColours.size(), users.size());
    // Counts every regular file below portraits, so an extra file or a missing portrait makes the
    // count differ from the number of players.
    EXPECT_EQ(filesUnder(data() / "portraits").size(), users.size()) << "one portrait per player, no strays";
}

TEST_F(MakeData, BounceSoundIsAShortMonoVorbisBlipThatStartsAndEndsQuietly) {
    SF_INFO info;
    const std::vector<float> samples = soundSamples(data() / "pongSound.ogg", info);
    // Passing null to sf_strerror reports the error from the failed sf_open.
    ASSERT_FALSE(samples.empty()) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 44100);
    // At 44100 samples a second, the length must fall between about 5733 and 7497 samples.
    EXPECT_NEAR(double(samples.size()) / 44100, 0.15, 0.02);

    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 1.0f);
    EXPECT_LT(std::abs(samples.front()), 0.05f);
    // Checks the last 20 samples one by one so the message names the loud sample.
    for (size_t i = samples.size() - 20; i < samples.size(); ++i)
        EXPECT_LT(std::abs(samples[i]), 0.05f) << "sample " << i;
}

TEST_F(MakeData, EveryRunWritesTheSameBytes) {
    // The second output goes to a separate folder next to the first, and both are removed when the
    // suite ends.
    generate(again());
    const std::set<fs::path> files = filesUnder(data());
    // Both runs must produce the same set of relative paths before their bytes are compared.
    ASSERT_EQ(files, filesUnder(again()));
    for (const fs::path& file : files)
        EXPECT_EQ(fileBytes(data() / file), fileBytes(again() / file)) << file;
}

// The committed data/ is what the generator makes: PNG pixels and the players file exactly;
// JPEG and Vorbis closely, since another codec build may encode them a little differently.
TEST_F(MakeData, CommittedDataFolderMatchesTheGenerator) {
    const fs::path committed = COMMITTED_DATA_FOLDER;
    for (const fs::path& file : filesUnder(data())) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(fs::exists(committed / file));
        const std::string extension = file.extension().string();
        if (extension == ".png" || extension == ".jpg") {
            const cv::Mat made = cv::imread((data() / file).string(), cv::IMREAD_UNCHANGED);
            const cv::Mat kept = cv::imread((committed / file).string(), cv::IMREAD_UNCHANGED);
            ASSERT_EQ(made.size(), kept.size());
            ASSERT_EQ(made.type(), kept.type());
            // PNG pixels must match exactly; JPEG pixels may differ by a summed channel difference
            // of at most 1 per pixel on average.
            const double tolerance = extension == ".png" ? 0.0 : 1.0;
            EXPECT_LE(cv::norm(made, kept, cv::NORM_L1) / made.total(), tolerance);
        } else if (extension == ".ogg") {
            SF_INFO madeInfo, keptInfo;
            const std::vector<float> made = soundSamples(data() / file, madeInfo);
            const std::vector<float> kept = soundSamples(committed / file, keptInfo);
            // Decoded lengths must agree exactly before the samples are compared one by one.
            ASSERT_EQ(made.size(), kept.size());
            double largest = 0;
            for (size_t i = 0; i < made.size(); ++i)
                largest = std::max(largest, double(std::abs(made[i] - kept[i])));
            EXPECT_LT(largest, 0.02);
        } else {
            // Any other file, such as Users.json, must match the committed copy byte for byte.
            EXPECT_EQ(fileBytes(data() / file), fileBytes(committed / file));
        }
    }
}

} // namespace
