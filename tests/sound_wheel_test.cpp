/*
 * Tests the sound-wheel mode inside the real program, drawn in an offscreen 1280 x 720 window. The
 * fixture starts a WheelApp, closes the "cr" mode's microphone and feeds samples straight to its
 * stream through Microphone. It then installs three players of its own, enters "soundWheel" and
 * fixes the first player. Tests either set the sound counter directly or deliver loud samples.
 * They then run one frame and read pixels back: the portrait through the shape mask, the name in
 * the player's colour, and one shape per sound at nine places 40 degrees apart, with the turn
 * passing to the next player after the tenth sound. Further tests check which keys change mode or
 * the names switch. A second fixture starts from a data folder with no players.
 */
#include "CRState.h"
#include "OffscreenApp.h"
#include "SharedData.h"
#include "SoundWheelState.h"
#include "StandInModes.h"
#include "State.h"
#include "TempDataFolder.h"
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// RtAudio's PulseAudio device listing never frees its queries to the server; the leak sanitizer
// reads this list in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}

namespace {

namespace fs = std::filesystem;

// Expected pixel colours. The players' colour indexes 1, 5 and 6 are drawn as red, darkBlue and
// purple.
const ofColor backgroundColour(195, 229, 239);
const ofColor red(214, 38, 49);
const ofColor darkBlue(0, 122, 195);
const ofColor purple(177, 84, 194);

// Shape indexes in the order of the shape names: circle 0, hexagon 3, square 4.
const int hexagon = 3, circle = 0, square = 4;

// The window's centre, and the wheel's radius: a quarter of the 640-pixel shape pictures.
const int cx = 640, cy = 360;
// cx and cy are half of 1280 x 720.
const double wheelRadius = 160;

struct Point {
    int x, y;
};

// On the wheel's circle, `degrees` clockwise from straight above the centre.
Point onWheel(double degrees) {
    // 0 degrees gives (640, 200), straight above the centre; 90 degrees gives (800, 360), to the
    // right.
    const double radians = degrees * M_PI / 180.0;
    return {int(std::lround(cx + wheelRadius * std::sin(radians))),
            int(std::lround(cy - wheelRadius * std::cos(radians)))};
}

ofColor at(Point p) {
    // Reads the rendered offscreen frame at p.
    return OffscreenApp::framePixel(p.x, p.y);
}

ofImage solidPicture(int width, int height, const ofColor& colour) {
    ofImage picture;
    picture.allocate(width, height, OF_IMAGE_COLOR);
    unsigned char* pixels = picture.getPixels();
    // Writes the colour's bytes in r, g, b order for each pixel, then update() sends them to the
    // texture that drawing uses.
    for (int i = 0; i < width * height; ++i) {
        pixels[3 * i] = colour.r;
        pixels[3 * i + 1] = colour.g;
        pixels[3 * i + 2] = colour.b;
    }
    picture.update();
    return picture;
}

SharedData::User player(const std::string& name, int shape, int colour, ofImage portrait) {
    SharedData::User user;
    user.name = name;
    user.shape = shape;
    user.color = colour;
    // The portrait is moved into the user rather than copied.
    user.portrait = std::move(portrait);
    return user;
}

// Stand-ins for the modes the keys lead to, so the keys are tested whichever of them the program
// registers.
class WheelApp : public AppWithStandIns {
  public:
    WheelApp() : AppWithStandIns({"mirror", "space", "flow"}) {}
};

// Hands samples to the microphone's receiver, as the audio callback does.
class Microphone {
  public:
    explicit Microphone(ofSoundStream& stream) : stream(stream) {}

    // Each sound: a full-scale sample after more silence than the detector's gap.
    void loudSounds(int count) {
        // Each call is mono. It delivers the silence, then one sample at 1.0, so every sound
        // stands alone.
        std::vector<float> silence(13231, 0.0f);
        float loud = 1;
        for (int i = 0; i < count; ++i) {
            stream.deliverInput(silence.data(), int(silence.size()), 1);
            stream.deliverInput(&loud, 1, 1);
        }
    }

  private:
    ofSoundStream& stream;
};

void pointPulseAudioNowhere() {
    // Points PulseAudio at a socket nobody serves, so no real device adds input.
    setenv("PULSE_SERVER",
           ("unix:" + (fs::temp_directory_path() / "quillmere-no-sound-server").string()).c_str(), 1);
}

// The real program, its microphone closed so only the test's samples are heard, with three players
// of its own: Ada (hexagon, red, a green portrait), Bo (circle, dark blue, a tiny yellow portrait)
// and Cy (square, purple, whose portrait did not load).
class SoundWheel : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pointPulseAudioNowhere();
        // The window opens once for the whole suite and is shared by every test in it.
        OffscreenApp::open(1280, 720);
    }

    void SetUp() override {
        app = new WheelApp;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        OffscreenApp::start(app);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();

        // Entering "cr" is how the test reaches CRState's stream, the one the detector listens to.
        // Closing it leaves only the test's samples.
        app->modeMachine.changeState("cr");
        auto cr = std::dynamic_pointer_cast<CRState>(app->modeMachine.getCurrentState());
        ASSERT_TRUE(cr);
        cr->soundStream.close();
        microphone = std::make_unique<Microphone>(cr->soundStream);

        // Replaces whatever players start-up loaded. Bo's 8 x 6 portrait shows the stretching, and
        // Cy's empty image shows a missing portrait.
        shared().users = {player("Ada", hexagon, 1, solidPicture(560, 373, adaPortrait)),
                          player("Bo", circle, 5, solidPicture(8, 6, boPortrait)),
                          player("Cy", square, 6, ofImage())};
        enter("soundWheel");
        wheel = std::dynamic_pointer_cast<SoundWheelState>(app->modeMachine.getCurrentState());
        ASSERT_TRUE(wheel);
        // Fixes the first player as Ada, since setup draws one at random.
        wheel->userIndex = 0;
    }

    void TearDown() override {
        // Puts back the normal random source so that one test's stub does not reach the next.
        ofSetRandomSourceForTests(nullptr);
        testing::internal::CaptureStdout();
        OffscreenApp::finish();
        testing::internal::GetCapturedStdout();
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }

    void enter(const std::string& name) {
        app->modeMachine.changeState(name);
        ASSERT_EQ(current(), name);
    }

    void frame() {
        // Swallows whatever the frame prints.
        testing::internal::CaptureStdout();
        OffscreenApp::runFrames(1);
        testing::internal::GetCapturedStdout();
    }

    void press(int key) {
        // The key is queued and then handled during the frame that follows.
        OffscreenApp::pushKey(key);
        frame();
    }

    // How many of the nine places show the player's colour, failing for any out of turn.
    int filledPlaces(const ofColor& colour) {
        // Places are checked at 0, 40, ... 320 degrees. A filled place must follow an unbroken run
        // from place 0, and any other pixel must be the background.
        int filled = 0;
        for (int i = 0; i < SoundWheelState::wheelPlaces; ++i) {
            const ofColor seen = at(onWheel(40.0 * i));
            if (seen == colour) {
                EXPECT_EQ(i, filled) << "place " << i << " filled out of turn";
                ++filled;
            } else {
                EXPECT_EQ(seen, backgroundColour) << "place " << i;
            }
        }
        return filled;
    }

    const ofColor adaPortrait{30, 160, 70};
    const ofColor boPortrait{220, 190, 40};

    WheelApp* app = nullptr;
    std::shared_ptr<SoundWheelState> wheel;
    std::unique_ptr<Microphone> microphone;
};

TEST_F(SoundWheel, WithNoSoundThePortraitShowsThroughTheMaskWithinTheBands) {
    frame();
    // Inside the hexagon: the portrait, stretched to 540 x 360 whatever its own size.
    EXPECT_EQ(at({cx, cy + 90}), adaPortrait);
    EXPECT_EQ(at({cx - 100, cy + 40}), adaPortrait);
    // Beside the hexagon inside the mask's square: the mask, tinted in the background colour.
    EXPECT_EQ(at({490, 280}), backgroundColour);
    // Where the portrait reaches past the mask's 320 x 320 square: the bands.
    for (Point band : {Point{400, 300}, Point{850, 300}, Point{cx, 190}, Point{cx, 530}, Point{100, 100},
                       Point{1200, 700}}) {
        // The mask's square spans cx ± 160 and cy ± 160, while the portrait spans cx ± 270 and cy
        // ± 180. So (400, 300) is inside the portrait but outside the mask, and the corners lie
        // beyond both.
        EXPECT_EQ(at(band), backgroundColour) << band.x << ", " << band.y;
    }
    // No sound yet, so no place is filled.
    EXPECT_EQ(filledPlaces(red), 0);

    wheel->userIndex = 1;
    // A change of userIndex alone is enough for the next frame to show Bo's portrait.
    frame();
    EXPECT_EQ(at({cx, cy + 90}), boPortrait);
}

TEST_F(SoundWheel, TheNameIsCentredInThePlayersColourOnTheMiddleLine) {
    frame();
    // A 300 x 80 window from (490, 300), read row by row, so a pixel is at row * 300 + column.
    const std::vector<ofColor> region = OffscreenApp::frameRegion(cx - 150, cy - 60, 300, 80);
    // The extremes start past the region's edges, so the first red pixel replaces them.
    int left = 300, right = -1, lowest = -1, ink = 0;
    for (int row = 0; row < 80; ++row) {
        for (int column = 0; column < 300; ++column) {
            if (region[row * 300 + column] == red) {
                ++ink;
                left = std::min(left, column);
                right = std::max(right, column);
                lowest = std::max(lowest, row);
            }
        }
    }
    ASSERT_GT(ink, 50);
    // The middle of the ink's horizontal span, shifted back to window coordinates, must lie within
    // 4 pixels of cx.
    EXPECT_NEAR((left + right) / 2.0 + (cx - 150), cx, 4.0);
    // "Ada" has no descender: its ink sits on the baseline, the window's middle row.
    EXPECT_NEAR(lowest + (cy - 60), cy, 2);
}

TEST_F(SoundWheel, EachSoundFillsTheNextPlaceFortyDegreesOnFromStraightAbove) {
    for (int count : {0, 1, 5, 9}) {
        // The counter is set directly, skipping the microphone; 0, 1, 5 and 9 must fill that many
        // places in order.
        shared().counter = count;
        frame();
        EXPECT_EQ(filledPlaces(red), count) << count << " sounds";
    }
    // Nine shapes, nothing between them, nothing beyond the wheel's circle.
    for (int i = 0; i < SoundWheelState::wheelPlaces; ++i) {
        // Halfway between neighbouring places, 20 degrees on, stays background.
        const Point between = onWheel(40.0 * i + 20.0);
        EXPECT_EQ(at(between), backgroundColour) << "between places " << i << " and " << i + 1;
    }
    // The first place is at (640, 200). Its shape reaches at least 25 pixels up and left, but not
    // 50.
    EXPECT_EQ(at({cx, 200 - 25}), red) << "the first place's shape reaches up";
    EXPECT_EQ(at({cx - 25, 200}), red);
    EXPECT_EQ(at({cx, 200 - 50}), backgroundColour);
}

TEST_F(SoundWheel, TheTenthSoundBringsTheNextPlayerWithAnEmptyWheel) {
    frame();
    microphone->loudSounds(9);
    frame();
    EXPECT_EQ(wheel->userIndex, 0);
    // Nine sounds fill the whole wheel, and the turn stays with Ada.
    EXPECT_EQ(filledPlaces(red), 9);

    microphone->loudSounds(1);
    frame();
    // The tenth sound moves to Bo and sets the counter back to 0, so Bo's wheel starts empty in
    // dark blue.
    EXPECT_EQ(wheel->userIndex, 1);
    EXPECT_EQ(shared().counter.load(), 0);
    EXPECT_EQ(at({cx, cy + 90}), boPortrait);
    EXPECT_EQ(filledPlaces(darkBlue), 0);

    microphone->loudSounds(3);
    frame();
    EXPECT_EQ(filledPlaces(darkBlue), 3);
}

TEST_F(SoundWheel, AfterTheLastPlayerComesTheFirst) {
    // Cy is the last of three players and has an empty portrait.
    wheel->userIndex = 2;
    frame();
    microphone->loudSounds(4);
    frame();
    EXPECT_EQ(filledPlaces(purple), 4) << "a player without a portrait still has the wheel";
    EXPECT_EQ(at({cx, cy + 90}), backgroundColour) << "nothing drawn for the missing portrait";

    microphone->loudSounds(6);
    frame();
    // 4 + 6 makes ten sounds, and the index wraps from 2 back to 0.
    EXPECT_EQ(wheel->userIndex, 0);
    EXPECT_EQ(at({cx, cy + 90}), adaPortrait);
}

TEST_F(SoundWheel, EnteringAfterSoundsElsewhereStartsEmptyWithTheSamePlayer) {
    wheel->userIndex = 1;
    microphone->loudSounds(3);
    frame();
    EXPECT_EQ(filledPlaces(darkBlue), 3);

    enter("splash");
    microphone->loudSounds(4);
    frame();
    // Outside the wheel the counter keeps counting: 3 + 4 = 7.
    EXPECT_EQ(shared().counter.load(), 7);

    enter("soundWheel");
    // Entering the wheel clears the counter but keeps userIndex at Bo.
    EXPECT_EQ(shared().counter.load(), 0);
    frame();
    EXPECT_EQ(wheel->userIndex, 1);
    EXPECT_EQ(filledPlaces(darkBlue), 0);
}

TEST_F(SoundWheel, TheFirstPlayerIsDrawnAtRandomAndStaysInTheList) {
    const struct {
        float unit;
        int index;
    } draws[] = {{0.0f, 0}, {0.5f, 1}, {0.99f, 2}, {1.0f, 2}};
    for (const auto& draw : draws) {
        shared().counter = 5;
        ofSetRandomSourceForTests([unit = draw.unit] { return unit; });
        // setup also clears the counter, set to 5 beforehand so the check means something.
        wheel->setup();
        EXPECT_EQ(wheel->userIndex, draw.index) << "unit value " << draw.unit;
        EXPECT_EQ(shared().counter.load(), 0);
    }
}

TEST_F(SoundWheel, DigitsSwitchModeThenTurnTheNamesOffWhileSAndOtherKeysLeaveThem) {
    const struct {
        int key;
        const char* mode;
        bool namesAfter; // with the names on before
    } keys[] = {{'2', "mirror", false},    {'3', "space", false},     {'4', "flow", false},
                {'s', "splash", true},     {'x', "soundWheel", true}, {'d', "soundWheel", true},
                {'+', "soundWheel", true}, {'m', "soundWheel", true}, {'5', "soundWheel", true}};
    for (const auto& k : keys) {
        enter("soundWheel");
        shared().showNames = true;
        press(k.key);
        EXPECT_EQ(current(), k.mode) << char(k.key);
        EXPECT_EQ(shared().showNames, k.namesAfter) << char(k.key);
    }
    EXPECT_EQ(app->standIns["mirror"]->entries, 1);
    EXPECT_FALSE(shared().debug);
    // 'd', '+' and 'm' in the wheel must not reach the debug, threshold or cursor handlers; 20 is
    // the threshold left by start-up.
    EXPECT_EQ(shared().threshold, 20.0f);
    EXPECT_FALSE(shared().cursorHidden);
}

TEST_F(SoundWheel, OneKeepsTheModeAndItsWheelAndOnlyTurnsTheNamesOff) {
    shared().showNames = true;
    microphone->loudSounds(3);
    press('1');
    EXPECT_EQ(current(), "soundWheel");
    EXPECT_FALSE(shared().showNames);
    // '1' names the current mode, yet the mode is not entered again: the counter and the three
    // filled places stay.
    EXPECT_EQ(shared().counter.load(), 3) << "the mode was entered again";
    EXPECT_EQ(filledPlaces(red), 3);
}

TEST_F(SoundWheel, PTogglesTheNamesForTheOtherModesAndAClickDoesNothing) {
    shared().showNames = false;
    press('p');
    EXPECT_TRUE(shared().showNames);
    press('p');
    EXPECT_FALSE(shared().showNames);

    // A press and release at the window's centre must leave the mode unchanged.
    OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, 640, 360, 0);
    OffscreenApp::pushMouse(ofMouseEventArgs::Released, 640, 360, 0);
    frame();
    EXPECT_EQ(current(), "soundWheel");
}

// Start-up from a data folder without "Users.json": no players at all.
class SoundWheelWithoutPlayers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pointPulseAudioNowhere();
        OffscreenApp::open(1280, 720);
    }

    void SetUp() override {
        app = new testApp;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        OffscreenApp::start(app);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
    }

    void TearDown() override {
        testing::internal::CaptureStdout();
        OffscreenApp::finish();
        testing::internal::GetCapturedStdout();
    }

    // Fixture members are built before SetUp, so the empty folder is in place when the app starts.
    TempDataFolder emptyData{"sound_wheel_test"};
    testApp* app = nullptr;
};

TEST_F(SoundWheelWithoutPlayers, ShowsTheBackgroundAloneAndEmptiesTheWheelWithoutMovingOn) {
    SharedData& shared = app->modeMachine.getSharedData();
    ASSERT_TRUE(shared.users.empty());
    app->modeMachine.changeState("soundWheel");
    auto wheel = std::dynamic_pointer_cast<SoundWheelState>(app->modeMachine.getCurrentState());
    ASSERT_TRUE(wheel);
    // With no players the index is still 0, though it names nobody.
    EXPECT_EQ(wheel->userIndex, 0);

    // 15 is past ten sounds. One frame must clear the counter without moving the turn on.
    shared.counter = 15;
    testing::internal::CaptureStdout();
    OffscreenApp::runFrames(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(shared.counter.load(), 0);
    EXPECT_EQ(wheel->userIndex, 0);

    int other = 0;
    // Every pixel must be the background: no portrait, name or shape is drawn.
    for (const ofColor& pixel : OffscreenApp::frameRegion(0, 0, 1280, 720)) {
        other += pixel != backgroundColour;
    }
    EXPECT_EQ(other, 0);
}

} // namespace
