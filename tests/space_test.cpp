/*
 * Tests the space mode, a 20 x 20 grid of tiles over the window, each steered by comparing the
 * average flow length in its own region of a 48 x 36 flow field with the average over the whole
 * field. The static helpers for formatting, steering and clipping are checked on their own. The
 * SpaceGrid fixture builds a machine holding only the space state, then writes flow fields into it
 * directly or hands camera frames over. The SpaceMode fixture runs the whole program in an
 * offscreen window through key, mouse and frame passes. Both capture standard output, because
 * every update prints the whole field's average flow length.
 */
#include "SpaceState.h"

#include "OffscreenApp.h"
#include "SharedData.h"
#include "StateMachine.h"
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The layout test below expects this to be 20, giving 400 tiles.
const int gridSize = SpaceState::gridSize;

// Row-major index into the tile vector: tileIndex(1, 0) is 20 and tileIndex(19, 19) is 399, the
// last tile.
int tileIndex(int row, int column) {
    return row * gridSize + column;
}

struct Pixel {
    int column;
    int row;
};

// A field of the camera step's size (48 x 36) with no movement anywhere.
cv::Mat stillField() {
    // Rows come first in cv::Mat, so this is 36 rows of 48 columns, 1728 pixels, each holding an x
    // and y flow component.
    return cv::Mat(36, 48, CV_32FC2, cv::Scalar(0, 0));
}

// Pixel gives column first, but cv::Mat::at takes the row first, so the two are swapped here; y
// defaults to 0 for purely sideways vectors.
void setVector(cv::Mat& field, Pixel at, float x, float y = 0) {
    field.at<cv::Vec2f>(at.row, at.column) = cv::Vec2f(x, y);
}

// A smooth random texture; `seed` picks which.
cv::Mat texture(int rows, int cols, int seed) {
    // cv::RNG with a fixed seed fills the same noise every run, so a seed always gives the same
    // picture.
    cv::Mat picture(rows, cols, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    // Blurring with sigma 3 makes the noise smooth enough for dense flow to track between shifted
    // copies; normalising then stretches the blurred values back over the full 0 to 255 range.
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), 3.0);
    cv::normalize(picture, picture, 0, 255, cv::NORM_MINMAX);
    return picture;
}

// The grid on its own, in a machine with nothing else registered; the camera is never started, so
// the field is whatever a test puts there, or what frames handed over the camera's way make of it.
class SpaceGrid : public ::testing::Test {
  protected:
    // Reopens the offscreen window at the given size first, so set-up lays the tiles out from that
    // window; a test may call this several times to start over.
    void startAt(int width, int height) {
        OffscreenApp::open(width, height);
        // Releases the previous round's space state before the machine that also holds it is
        // replaced.
        space.reset();
        machine = std::make_unique<StateMachine<SharedData>>();
        SharedData& shared = machine->getSharedData();
        // A 320 x 240 camera, as the corner test's frames are; its 0.15 flow scale gives the 48 x
        // 36 field.
        shared.camWidth = 320;
        shared.camHeight = 240;
        for (int i = 0; i < SharedData::paletteSize; ++i) {
            // Every palette entry gets a different colour, so a test can tell which index a tile
            // took.
            shared.palette[i] = ofColor(20 * i, 255 - 20 * i, 100 + 10 * i);
        }
        space = std::static_pointer_cast<SpaceState>(machine->addState<SpaceState>());
    }

    void TearDown() override {
        // Restores the normal random source after the colour test replaced it, so later tests draw
        // real random values.
        ofSetRandomSourceForTests(nullptr);
        space.reset();
        machine.reset();
    }

    SharedData& shared() { return machine->getSharedData(); }
    Tile& tile(int row, int column) { return space->tiles[std::size_t(tileIndex(row, column))]; }

    // One update; returns what it printed.
    std::string update() {
        // Update prints the whole field's average flow length; capturing stdout turns that into a
        // return value.
        testing::internal::CaptureStdout();
        space->update();
        return testing::internal::GetCapturedStdout();
    }

    void setAllActive(bool active) {
        for (Tile& t : space->tiles) {
            t.active = active;
        }
    }

    std::set<int> activeTiles() const {
        std::set<int> active;
        for (std::size_t i = 0; i < space->tiles.size(); ++i) {
            if (space->tiles[i].active) {
                active.insert(int(i));
            }
        }
        return active;
    }

    // The hand-over receives its own deep copy, so the caller's frame is not shared with it.
    void deliver(const cv::Mat& frame) {
        cv::Mat copy = frame.clone();
        shared().cam.handOver().publish(copy);
    }

    std::unique_ptr<StateMachine<SharedData>> machine;
    std::shared_ptr<SpaceState> space;
};

} // namespace

// Same rule as printf's %g: six significant digits, trailing zeros dropped, and exponent form only
// below 1e-4 or from 1e6 up. So 5e-05 keeps the exponent, 0.0001 does not, and 1234567 rounds to
// 1.23457e+06.
TEST(SpaceFlowLine, GeneralNotationWithSixSignificantDigits) {
    const struct {
        float length;
        const char* text;
    } cases[] = {
        {0.0f, "0"},           {0.0123456789f, "0.0123457"}, {0.25f, "0.25"}, {5e-05f, "5e-05"},
        {0.0001f, "0.0001"},   {0.00012345f, "0.00012345"},  {1.5f, "1.5"},   {0.02f, "0.02"},
        {123456.7f, "123457"}, {1234567.0f, "1.23457e+06"},  {3.0f, "3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpaceState::formatFlowLength(c.length), c.text) << c.length;
    }
}

// The rule these cases pin down: a region no busier than the whole always stops its tile. A busier
// region starts the tile only while the whole averages strictly more than 0.02, and otherwise
// leaves it as it was.
TEST(SpaceSteering, ARegionBusierThanTheWholeStartsATileOnlyWhileThePictureMoves) {
    const struct {
        float whole;
        float region;
        bool activeBefore;
        bool activeAfter;
        const char* why;
    } cases[] = {
        {0.015f, 0.03f, false, false, "still picture: a resting tile is not started"},
        {0.015f, 0.03f, true, true, "still picture: a turning tile is not stopped"},
        {0.03f, 0.03f, true, false, "region exactly as busy as the whole: stopped"},
        {0.03f, 0.03f, false, false, "region exactly as busy as the whole: stays at rest"},
        {0.03f, 0.05f, false, true, "moving picture, busier region: started"},
        {0.03f, 0.01f, true, false, "quieter region: stopped"},
        {0.02f, 0.5f, false, false, "0.02 in single precision lies just below 0.02: not moving"},
        {0.0200001f, 0.5f, false, true, "just above 0.02: moving"},
        {0.0f, 0.0f, true, false, "no field: every tile comes to rest"},
    };
    for (const auto& c : cases) {
        // A fresh tile per case, with a turn and an angle set, so the check below can show
        // steering changes only the active flag.
        Tile tile(48, 27, 96, 54);
        tile.active = c.activeBefore;
        tile.w = -40;
        tile.angle = 2.0f;
        SpaceState::steerTile(tile, c.whole, c.region);
        EXPECT_EQ(tile.active, c.activeAfter) << c.why;
        EXPECT_EQ(tile.w, -40) << "steering leaves the turn itself to the tile's update";
        EXPECT_EQ(tile.angle, 2.0f);
    }
}

// Regions here are in field pixels. A region keeps its pixels-per-unit weight through clipping: at
// x 47.5 the original width 2.4 reads int(2.4) = 2 pixels, weight 1.2, so the clipped region
// reading 1 pixel must be 1.2 wide.
TEST(SpaceRegionClip, KeepsOnlyWholeFieldPixelsInsideAndTheirWeight) {
    const struct {
        ofRectangle region;
        int cols;
        int rows;
        bool inside;
        cv::Rect pixels; // what the field's queries then read: corner and size truncated
        const char* why;
    } cases[] = {
        {{46.8f, 35.1f, 2.4f, 1.8f}, 48, 36, true, {46, 35, 2, 1}, "the last tile of a full-size grid fits"},
        {{1.2f, 0.9f, 2.4f, 1.8f}, 48, 36, true, {1, 0, 2, 1}, "the first tile"},
        {{47.5f, 10.0f, 2.4f, 1.8f}, 48, 36, true, {47, 10, 1, 1}, "over the right edge: one column left"},
        {{10.0f, 35.6f, 2.88f, 2.16f}, 48, 36, true, {10, 35, 2, 1}, "over the bottom edge: one row left"},
        {{47.9f, 35.9f, 3.6f, 2.7f}, 48, 36, true, {47, 35, 1, 1}, "over the corner"},
        {{48.0f, 10.0f, 2.4f, 1.8f}, 48, 36, false, {}, "starting on the right edge"},
        {{50.4f, 10.0f, 2.88f, 2.16f}, 48, 36, false, {}, "beyond the right edge"},
        {{10.0f, 37.8f, 2.88f, 2.16f}, 48, 36, false, {}, "beyond the bottom edge"},
        {{1.2f, 0.9f, 0.5f, 1.8f}, 48, 36, false, {}, "narrower than a pixel"},
        {{1.2f, 0.9f, 2.4f, 1.8f}, 0, 0, false, {}, "no field yet"},
    };
    for (const auto& c : cases) {
        ofRectangle region = c.region;
        ASSERT_EQ(SpaceState::clipToField(region, c.cols, c.rows), c.inside) << c.why;
        if (!c.inside) {
            continue;
        }
        // Truncating corner and size to int mirrors how the field is read, so 46.8, 35.1, 2.4, 1.8
        // reads the 2 x 1 block at column 46, row 35.
        const cv::Rect read(int(region.x), int(region.y), int(region.width), int(region.height));
        EXPECT_EQ(read, c.pixels) << c.why;
        // Every pixel read weighs as much as in the region before clipping.
        EXPECT_FLOAT_EQ(region.width / float(read.width), c.region.width / float(int(c.region.width)))
            << c.why;
        EXPECT_FLOAT_EQ(region.height / float(read.height), c.region.height / float(int(c.region.height)))
            << c.why;
    }
}

TEST_F(SpaceGrid, LaysOutTwentyByTwentyTilesFromTheWindowAtSetUp) {
    const struct {
        int width;
        int height;
        int tileWidth;
        int tileHeight;
    } sizes[] = {{1920, 1080, 96, 54}, {1290, 725, 64, 36}, {1000, 719, 50, 35}};
    for (const auto& s : sizes) {
        // Center mode is set before each set-up, so the check below shows set-up itself switches
        // back to corner mode.
        ofSetRectMode(OF_RECTMODE_CENTER);
        startAt(s.width, s.height);
        EXPECT_EQ(ofGetRectMode(), OF_RECTMODE_CORNER) << "set-up leaves corner mode";
        EXPECT_FLOAT_EQ(space->flowScale, 0.15f);
        ASSERT_EQ(space->tiles.size(), 400u);
        for (int row = 0; row < gridSize; ++row) {
            for (int column = 0; column < gridSize; ++column) {
                const Tile& t = tile(row, column);
                EXPECT_EQ(t.x, s.tileWidth / 2 + column * s.tileWidth) << s.width << " row " << row;
                EXPECT_EQ(t.y, s.tileHeight / 2 + row * s.tileHeight) << s.height << " column " << column;
                EXPECT_EQ(t.w, s.tileWidth);
                EXPECT_EQ(t.fullW, s.tileWidth);
                EXPECT_EQ(t.h, s.tileHeight);
                EXPECT_FALSE(t.active);
            }
        }
    }
    // The last size laid out stands; on 1920 x 1080 the centres run 48 .. 1872 and 27 .. 1053.
    startAt(1920, 1080);
    EXPECT_EQ(tile(0, 0).x, 48);
    EXPECT_EQ(tile(0, 0).y, 27);
    EXPECT_EQ(tile(0, 19).x, 1872);
    EXPECT_EQ(tile(19, 0).y, 1053);
    EXPECT_EQ(tile(0, 1).x, 144);
    EXPECT_EQ(tile(1, 0).y, 81);
}

// The average is the mean vector length over all 1728 pixels; a field where every vector is (0.3,
// -0.4) has length 0.5 everywhere.
TEST_F(SpaceGrid, PrintsTheWholePicturesAverageFlowLengthOnEveryUpdate) {
    startAt(1920, 1080);
    EXPECT_EQ(update(), "0\n") << "no field yet";
    EXPECT_EQ(update(), "0\n");

    space->flow.getFlow() = cv::Mat(36, 48, CV_32FC2, cv::Scalar(0.3, -0.4));
    EXPECT_EQ(update(), "0.5\n");

    cv::Mat field = stillField();
    setVector(field, {0, 0}, 0.0216f); // 0.0216 / 1728 = 1.25e-05
    space->flow.getFlow() = field;
    EXPECT_EQ(update(), "1.25e-05\n");
}

// The 1920 x 1080 window maps onto 48 x 36 field pixels at 0.025 and 1/30. Tile centre 48 + 96c
// gives a region x of 1.2 + 2.4c, 2.4 wide, and centre 27 + 54r gives a region y of 0.9 + 1.8r,
// 1.8 high. Column 10 therefore starts at 25.2, reading 25 and 26, and row 10 at 18.9, reading 18.
TEST_F(SpaceGrid, EachTileReadsTheRegionWhoseCornerIsItsCentre) {
    // On 1920 x 1080 column c reads field columns (int)(1.2 + 2.4c) and the next, row r reads
    // field row (int)(0.9 + 1.8r) only.
    startAt(1920, 1080);
    const struct {
        std::vector<Pixel> moving;
        std::set<int> turning;
        const char* why;
    } cases[] = {
        {{{1, 0}, {2, 0}}, {tileIndex(0, 0)}, "the first tile's region"},
        {{{0, 0}}, {}, "the first tile's own corner lies outside every region"},
        {{{3, 0}}, {tileIndex(0, 1)}, "one pixel of the second tile's region"},
        {{{46, 35}, {47, 35}}, {tileIndex(19, 19)}, "the last tile's region"},
        {{{25, 18}, {26, 18}}, {tileIndex(10, 10)}, "a tile in the middle"},
        {{{25, 19}}, {}, "a row between two rows of regions"},
        {{{1, 0}, {2, 0}, {46, 35}}, {tileIndex(0, 0), tileIndex(19, 19)}, "two tiles at once"},
    };
    for (const auto& c : cases) {
        // Each case starts from every tile at rest, so only the moving pixels can start tiles.
        setAllActive(false);
        cv::Mat field = stillField();
        for (const Pixel& p : c.moving) {
            setVector(field, p, 40, -10);
        }
        space->flow.getFlow() = field;
        update();
        EXPECT_EQ(activeTiles(), c.turning) << c.why;
    }
}

// 25.7904 + 2 x 0.0648 = 25.92, and 25.92 / 1728 = 0.015, below the 0.02 moving threshold. The
// region divides its 0.1296 by its area of 2.4 x 1.8 = 4.32, not by the 2 pixels it reads.
TEST_F(SpaceGrid, AnAlmostStillPictureNeitherStartsNorStopsATileWhoseRegionIsBusier) {
    startAt(1920, 1080);
    // The whole averages 0.015; the first tile's region 0.1296 / 4.32 = 0.03.
    cv::Mat field = stillField();
    setVector(field, {0, 0}, 25.7904f);
    setVector(field, {1, 0}, 0.0648f);
    setVector(field, {2, 0}, 0.0648f);

    for (bool turning : {false, true}) {
        space->flow.getFlow() = field;
        setAllActive(true);
        // Every other tile is started first, so the count below shows that their empty regions, 0
        // against 0.015, stop them even in a still picture.
        tile(0, 0).active = turning;
        EXPECT_EQ(update(), "0.015\n");
        EXPECT_EQ(tile(0, 0).active, turning);
        EXPECT_EQ(activeTiles().size(), turning ? 1u : 0u) << "every quieter region stops its tile";
    }
}

TEST_F(SpaceGrid, RegionsMovingNoMoreThanTheWholeStopTheirTiles) {
    startAt(1920, 1080);
    // Moving evenly everywhere: every region averages 2 x 0.03 / 4.32, less than the whole's 0.03.
    space->flow.getFlow() = cv::Mat(36, 48, CV_32FC2, cv::Scalar(0.03, 0));
    setAllActive(true);
    EXPECT_EQ(update(), "0.03\n");
    EXPECT_TRUE(activeTiles().empty());
}

TEST_F(SpaceGrid, EveryTileTurningEdgeOnInAnUpdateTakesThatUpdatesColour) {
    startAt(1920, 1080);
    cv::Mat field = stillField();
    // Four pixels of length 20 give a whole of 80 / 1728, about 0.046, which is above 0.02; the
    // first and last tiles' regions get 40 / 4.32, about 9.3, so both start.
    for (Pixel p : {Pixel{1, 0}, Pixel{2, 0}, Pixel{46, 35}, Pixel{47, 35}}) {
        setVector(field, p, 20);
    }
    const struct {
        float unit;
        int paletteIndex;
    } draws[] = {{0.0f, 0}, {0.5f, 3}, {0.999f, 6}, {1.0f, 7}};
    for (const auto& d : draws) {
        // Starting over each round gives fresh tiles at full width, so the edge-on update comes at
        // the same count every time.
        startAt(1920, 1080);
        space->flow.getFlow() = field;
        ofSetRandomSourceForTests([&d] { return d.unit; });
        // A turn from full width first passes edge-on at the twelfth step (cos 1.65 < 0).
        for (int i = 0; i < 11; ++i) {
            update();
        }
        // Before the tile passes edge-on it still shows the transparent black it started with.
        EXPECT_GT(tile(0, 0).w, 0);
        EXPECT_EQ(tile(0, 0).col, ofColor(0, 0, 0, 0));
        update();
        EXPECT_LT(tile(0, 0).w, 0);
        EXPECT_EQ(tile(0, 0).col, shared().palette[d.paletteIndex]) << d.unit;
        EXPECT_EQ(tile(19, 19).col, shared().palette[d.paletteIndex]) << d.unit;
        EXPECT_EQ(tile(10, 10).col, ofColor(0, 0, 0, 0)) << "a resting tile keeps its face";
    }
}

TEST_F(SpaceGrid, MovementInOneCornerOfTheCameraPictureTurnsOnlyTheTilesThere) {
    startAt(1920, 1080);
    // A still scene, except for something sliding sideways in the camera's bottom left corner,
    // which the mirrored picture shows at the bottom right. (Dense flow on so small a picture can
    // show faint movement along its borders; in this scene it stays below every tile's measure.)
    const cv::Mat scene = texture(240, 320, 5);
    // The slider is wider than the corner, so each frame can copy a window of it shifted 6 columns
    // further, a steady sideways slide.
    const cv::Mat slider = texture(72, 400, 6);
    // The bottom-left 96 x 72 of the 320 x 240 picture; at scale 0.15 it is 14.4 x 10.8 field
    // pixels, mirrored to columns 33.6 to 48.
    const cv::Rect corner(0, 168, 96, 72);

    for (int i = 0; i < 4; ++i) {
        cv::Mat frame = scene.clone();
        slider(cv::Rect(6 * i, 0, corner.width, corner.height)).copyTo(frame(corner));
        deliver(frame);
        const std::string printed = update();
        // The first frame has no earlier frame to compare with, so only later frames need to move
        // the whole past 0.02.
        if (i > 0) {
            EXPECT_GT(std::stod(printed), 0.02) << "frame " << i;
        }
    }

    // The sliding block covers field columns 33.6 to 48 and rows 25.2 to 36, the regions of tile
    // columns 14 to 19 and tile rows 14 to 19; the flow blurs its edges a little.
    const std::set<int> active = activeTiles();
    // Column and row 11 leave room for the blurred edges the comment above mentions, while still
    // ruling out the still part of the scene.
    EXPECT_GE(active.size(), 25u);
    for (int index : active) {
        const int row = index / gridSize;
        const int column = index % gridSize;
        EXPECT_GE(column, 11) << "tile " << index;
        EXPECT_GE(row, 11) << "tile " << index;
    }
    EXPECT_TRUE(tile(16, 17).active);
}

TEST_F(SpaceGrid, AWindowShrunkAfterSetUpReadsOnlyInsideTheFieldAndRestsTheTilesOutside) {
    startAt(1920, 1080);
    // The tiles stay laid out for 1920 x 1080, 96 wide, while the field now maps at 48 / 1600 =
    // 0.03 and 36 / 900 = 0.04. Tile column 16 starts at 1.44 + 46.08 = 47.52 and column 17 at
    // 50.4. Row 16 starts at 1.08 + 34.56 = 35.64 and row 17 at 37.8.
    OffscreenApp::open(1600, 900);
    ASSERT_EQ(ofGetWidth(), 1600);
    ASSERT_EQ(ofGetHeight(), 900);

    // The field lies inside a frame of huge vectors that must never be read. Only its last column
    // moves. At 1600 x 900 the regions of tile column 16 and tile row 16 reach over the field's edge
    // (one field column, one field row left); columns 17 to 19 and rows 17 to 19 lie outside it.
    cv::Mat surrounded(38, 50, CV_32FC2, cv::Scalar(1000, 1000));
    // The field is a view into the middle of the larger matrix, so reading past its edge would
    // pick up the 1000-length vectors and change both the print and the tiles.
    cv::Mat field = surrounded(cv::Rect(1, 1, 48, 36));
    field.setTo(cv::Scalar(0, 0));
    field.col(47).setTo(cv::Scalar(5, 0));
    space->flow.getFlow() = field;

    setAllActive(true);
    // 36 rows of length 5 is 180, and 180 / 1728 gives 0.104167 at six digits.
    EXPECT_EQ(update(), "0.104167\n");
    std::set<int> expected;
    // Only column 16's regions reach field column 47. Row 16 still reads row 35, so tile (16, 16)
    // is included, while rows 17 to 19 lie outside and rest.
    for (int row = 0; row <= 16; ++row) {
        expected.insert(tileIndex(row, 16));
    }
    EXPECT_EQ(activeTiles(), expected);

    // The tiles with no picture under them come to rest and stay there.
    for (int i = 0; i < 30; ++i) {
        update();
    }
    for (int row = 0; row < gridSize; ++row) {
        for (int column = 17; column < gridSize; ++column) {
            EXPECT_FALSE(tile(row, column).active);
            EXPECT_EQ(tile(row, column).w, 96);
            // Swapping the indices covers rows 17 to 19 across every column with the same loop.
            EXPECT_EQ(tile(column, row).w, 96);
        }
    }
}

namespace {

// A stand-in mode that notes, on being entered, whether a background capture was requested yet.
class EntryProbe : public State<SharedData> {
  public:
    explicit EntryProbe(std::string name) : name(std::move(name)) {}
    const std::string getName() override { return name; }
    // Records the background request at the moment of entry, so a test can tell whether the key
    // handler asked for it before or after switching.
    void stateEnter() override {
        entered = true;
        captureRequestedOnEntry = sharedState->learnBackground;
    }

    std::string name;
    bool entered = false;
    bool captureRequestedOnEntry = false;
};

} // namespace

TEST_F(SpaceGrid, TheKeyHelpersSeeSAfterTheSwitchAndTheDigitsBeforeIt) {
    const struct {
        int key;
        const char* target;
        bool requestedOnEntry;
    } cases[] = {{'s', "splash", false}, {'4', "flow", true}, {'1', "soundWheel", true}};
    for (const auto& c : cases) {
        startAt(1280, 720);
        auto probe = std::make_shared<EntryProbe>(c.target);
        // The probe is added under the target's name, so the key's switch lands on it instead of a
        // real mode.
        machine->addState(probe);
        machine->changeState("space");
        // Cleared after entering space, so only the key press itself can set it.
        shared().learnBackground = false;

        // 's' switches before requesting a capture, so the probe sees false on entry; the digits
        // request first, so it sees true. Either way the request stands afterwards.
        space->keyPressed(c.key);
        ASSERT_TRUE(probe->entered) << char(c.key);
        EXPECT_EQ(probe->captureRequestedOnEntry, c.requestedOnEntry) << char(c.key);
        EXPECT_TRUE(shared().learnBackground) << char(c.key);
    }
}

namespace {

// The whole program in the offscreen window, switched to "space".
class SpaceMode : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window is 1290 x 725, the same size the layout test checks: 64 x 36 tiles, leaving
        // 10 columns at the right and 5 rows at the bottom uncovered.
        OffscreenApp::open(1290, 725);
        app = new testApp;
        OffscreenApp::start(app);
        app->modeMachine.changeState("space");
        ASSERT_EQ(current(), "space");
    }
    void TearDown() override {
        OffscreenApp::finish();
        OffscreenApp::useRealClock();
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }
    SpaceState& space() {
        // The current state is cast to SpaceState on each call, since key and mouse presses can
        // switch modes.
        auto mode = std::dynamic_pointer_cast<SpaceState>(app->modeMachine.getCurrentState());
        return *mode;
    }

    // Runs loop passes; returns what they printed.
    std::string pass(int count = 1) {
        testing::internal::CaptureStdout();
        OffscreenApp::runFrames(count);
        return testing::internal::GetCapturedStdout();
    }

    std::string press(int key) {
        OffscreenApp::pushKey(key);
        return pass();
    }

    void deliver(const cv::Mat& frame) {
        cv::Mat copy = frame.clone();
        shared().cam.handOver().publish(copy);
    }

    testApp* app = nullptr;
};

// Compares colour channels within the tolerance and ignores alpha, allowing for small rounding in
// the rendered frame.
bool near(const ofColor& a, const ofColor& b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

int whitePixels(const std::vector<ofColor>& region) {
    int count = 0;
    for (const ofColor& c : region) {
        // Counts only near-white pixels, where every channel is above 250.
        count += c.r > 250 && c.g > 250 && c.b > 250;
    }
    return count;
}

} // namespace

TEST_F(SpaceMode, EachUpdatePrintsTheFlowLengthAndNothingMovesWithoutACamera) {
    // Without a camera no field is ever computed, so each of the three passes prints a zero
    // length.
    EXPECT_EQ(pass(3), "0\n0\n0\n");
    for (const Tile& t : space().tiles) {
        EXPECT_FALSE(t.active);
        EXPECT_EQ(t.w, t.fullW);
    }
}

TEST_F(SpaceMode, KeysThatSwitchModesAndTheNamesTheyTurnOff) {
    const struct {
        int key;
        const char* mode;
        bool namesAfter;
    } cases[] = {{'s', "splash", true}, {'4', "flow", false}, {'3', "space", false}};
    for (const auto& c : cases) {
        // Each case starts from space, since the previous key may have left another mode current.
        app->modeMachine.changeState("space");
        const auto before = app->modeMachine.getCurrentState();
        shared().showNames = true;
        press(c.key);
        EXPECT_EQ(current(), c.mode) << char(c.key);
        EXPECT_EQ(shared().showNames, c.namesAfter) << char(c.key);
        if (std::string(c.mode) == "space") {
            EXPECT_EQ(app->modeMachine.getCurrentState(), before) << "'3' keeps the very same mode";
        }
    }
}

TEST_F(SpaceMode, VTogglesTheVideoSwitchAndNothingOnScreen) {
    pass(2);
    const std::vector<ofColor> before = OffscreenApp::frameRegion(0, 0, 1290, 725);
    const bool videoOn = shared().videoOn;
    press('v');
    EXPECT_EQ(shared().videoOn, !videoOn);
    EXPECT_EQ(current(), "space");
    // Compared pixel by pixel over the whole window after the key's pass.
    EXPECT_TRUE(OffscreenApp::frameRegion(0, 0, 1290, 725) == before);
    press('v');
    EXPECT_EQ(shared().videoOn, videoOn);
}

TEST_F(SpaceMode, EveryKeyReachesTheDebugBackgroundAndThresholdHelpers) {
    const float threshold = shared().threshold;
    shared().learnBackground = false;
    press('x');
    EXPECT_TRUE(shared().learnBackground) << "any key requests a background capture";

    const bool debug = shared().debug;
    press('d');
    EXPECT_EQ(shared().debug, !debug);
    press('+');
    press('+');
    // Each '+' raises the threshold by 1 and each '-' lowers it by 1.
    EXPECT_EQ(shared().threshold, threshold + 2);
    press('-');
    EXPECT_EQ(shared().threshold, threshold + 1);

    shared().learnBackground = false;
    press('v');
    EXPECT_TRUE(shared().learnBackground) << "'v' too, after its own action";
}

TEST_F(SpaceMode, PTogglesTheNamesAndRestartsTheOverlay) {
    // A fixed clock makes the overlay's restart time exactly 5000 and lets no time pass before the
    // next check.
    OffscreenApp::setClock(5000); // no fade step can come in the pass that follows the key
    for (bool namesBefore : {false, true}) {
        shared().showNames = namesBefore;
        // Nonsense alpha and step values, so the checks below show the key resets both.
        space().overlay.overlayAlpha = -40;
        space().overlay.overlayStep = 50;
        press('p');
        EXPECT_EQ(shared().showNames, !namesBefore);
        EXPECT_EQ(space().overlay.overlayAlpha, 255);
        EXPECT_EQ(space().overlay.overlayStep, 0);
        EXPECT_EQ(space().overlay.overlayLastMs, 5000);
        EXPECT_LT(space().overlay.overlayUser, int(shared().users.size()));
    }
}

TEST_F(SpaceMode, AnyMousePressReturnsToTheMenu) {
    const struct {
        float x;
        float y;
        int button;
    } presses[] = {{10, 10, 0}, {645, 362, 1}, {1280, 700, 2}};
    for (const auto& p : presses) {
        // Each press leaves splash current, so space is re-entered before the next one.
        app->modeMachine.changeState("space");
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, p.x, p.y, p.button);
        OffscreenApp::pushMouse(ofMouseEventArgs::Released, p.x, p.y, p.button);
        pass();
        EXPECT_EQ(current(), "splash") << "button " << p.button;
    }
}

TEST_F(SpaceMode, TheMirroredPictureFillsTheWindowUnderHalfDarkTiles) {
    // Before any frame the tiles darken the cleared background by half.
    pass();
    // Half of the cleared background colour, taken after one pass with no frame delivered.
    EXPECT_TRUE(near(OffscreenApp::framePixel(100, 100), ofColor(98, 115, 120)))
        << int(OffscreenApp::framePixel(100, 100).r);

    // The camera's left half red, right half blue: mirrored, the window's left half shows blue.
    cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(255, 0, 0));
    frame.colRange(160, 320).setTo(cv::Scalar(0, 0, 255));
    deliver(frame);
    pass();
    // Under the tiles each half shows at half strength: blue 255 becomes 128.
    EXPECT_TRUE(near(OffscreenApp::framePixel(100, 100), ofColor(0, 0, 128)));
    EXPECT_TRUE(near(OffscreenApp::framePixel(1180, 600), ofColor(128, 0, 0)));
    // 1290 x 725 lays out 64 x 36 tiles: a strip 10 wide at the right and 5 high at the bottom is
    // not covered.
    EXPECT_TRUE(near(OffscreenApp::framePixel(1285, 300), ofColor(255, 0, 0)));
    EXPECT_TRUE(near(OffscreenApp::framePixel(300, 722), ofColor(0, 0, 255)));
}

TEST_F(SpaceMode, TheNamesShowAtAQuarterAndThreeQuartersOfTheHeight) {
    ASSERT_GE(shared().users.size(), 2u);
    shared().showNames = true;
    pass();
    // The baselines are at 181 and 543; the 128-point letters stand above them.
    EXPECT_GT(whitePixels(OffscreenApp::frameRegion(0, 91, 1290, 90)), 500);
    EXPECT_GT(whitePixels(OffscreenApp::frameRegion(0, 453, 1290, 90)), 500);
    EXPECT_EQ(whitePixels(OffscreenApp::frameRegion(0, 600, 1290, 120)), 0);

    shared().showNames = false;
    pass();
    // With names off nothing else draws near-white anywhere in the window.
    EXPECT_EQ(whitePixels(OffscreenApp::frameRegion(0, 0, 1290, 725)), 0);
}
