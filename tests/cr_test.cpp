#include "CRState.h"
#include "OffscreenApp.h"
#include "SharedData.h"
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// RtAudio's PulseAudio device listing never frees its queries to the server; the leak sanitizer
// reads this list in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}

// The picture decoders' own locks and threads and the software renderer's worker threads are theirs
// and invisible to ThreadSanitizer; the hand-over from the audio thread, which this suite checks, is ours.
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libgdal.so\nrace:libtbb.so\nrace:swrast_dri.so\n";
}

namespace {

const ofColor backgroundColour(195, 229, 239);
const ofColor orange(232, 135, 57);
const ofColor darkBlue(0, 122, 195);

const int gap = 13231; // the fewest samples from the detector's start, or a trigger, to the next trigger

// Hands samples to the mode through its stream's receiver path, in the blocks the audio callback
// would bring.
class Microphone {
  public:
    explicit Microphone(ofSoundStream& stream) : stream(stream) {}

    void constant(float value, int count) {
        std::vector<float> block(CRState::blockSize, value);
        for (int at = 0; at < count; at += CRState::blockSize) {
            stream.deliverInput(block.data(), std::min(CRState::blockSize, count - at), 1);
        }
    }
    void silence(int count) { constant(0, count); }
    void sample(float value) { constant(value, 1); }

    // One loud sound: a full-scale sample after enough silence, whatever came before.
    void loudSound() {
        silence(gap);
        sample(1);
    }
    void loudSounds(int count) {
        for (int i = 0; i < count; ++i) {
            loudSound();
        }
    }

  private:
    ofSoundStream& stream;
};

// A 440 Hz sine of amplitude 0.9: loud at every sample once the follower has caught its first crest.
float tone(long index) {
    return 0.9f * float(std::sin(2.0 * M_PI * 440.0 * double(index) / CRState::sampleRate));
}

// Hands ofRandom the unit values that give these results of ofRandom(7), in order; asking for more
// is a failure.
class ScriptedDraws {
  public:
    explicit ScriptedDraws(std::vector<float> draws) : draws(std::move(draws)) {
        ofSetRandomSourceForTests([this] {
            if (used >= this->draws.size()) {
                ADD_FAILURE() << "more random draws than the " << this->draws.size() << " scripted";
                return 0.0f;
            }
            return this->draws[used++] / 7.0f;
        });
    }
    ~ScriptedDraws() { ofSetRandomSourceForTests(nullptr); }

    std::size_t used = 0;

  private:
    std::vector<float> draws;
};

// A draw of ofRandom(7) landing in the middle of whole number k.
float middleOf(int k) {
    return float(k) + 0.5f;
}

void pointPulseAudioNowhere() {
    const auto nowhere = std::filesystem::temp_directory_path() / "quillmere-no-sound-server";
    setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
}

// The real program with its microphone closed, so that only the samples a test feeds reach the
// detector, whatever sound hardware the machine has. No sound server is reachable either.
class CallAndResponse : public ::testing::Test {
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
        startupErrors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();

        app->modeMachine.changeState("cr");
        cr = std::dynamic_pointer_cast<CRState>(app->modeMachine.getCurrentState());
        ASSERT_TRUE(cr) << "\"cr\" is not a CRState";
        cr->soundStream.close();
        app->modeMachine.changeState("splash");
        microphone = std::make_unique<Microphone>(cr->soundStream);
    }

    void TearDown() override {
        ofSetRandomSourceForTests(nullptr);
        testing::internal::CaptureStdout();
        OffscreenApp::finish();
        testing::internal::GetCapturedStdout();
    }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    std::string current() { return app->modeMachine.getCurrentState()->getName(); }
    int loudSounds() { return shared().counter.load(); }

    void enter(const std::string& name) {
        app->modeMachine.changeState(name);
        ASSERT_EQ(current(), name);
    }

    void frame() {
        testing::internal::CaptureStdout();
        OffscreenApp::runFrames(1);
        testing::internal::GetCapturedStdout();
    }

    testApp* app = nullptr;
    std::shared_ptr<CRState> cr;
    std::unique_ptr<Microphone> microphone;
    std::string startupErrors;
};

// The mode alone, on a shared state of its own, its microphone closed: only the test's samples reach
// the detector.
class Detector : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { pointPulseAudioNowhere(); }

    void SetUp() override { startAnew(); }

    // A new mode, set up as at start-up, and a count of loud sounds from 0.
    void startAnew() {
        microphone.reset();
        cr = std::make_shared<CRState>();
        cr->sharedState = &shared;
        shared.counter = 0;
        testing::internal::CaptureStderr();
        cr->setup();
        testing::internal::GetCapturedStderr();
        cr->soundStream.close();
        microphone = std::make_unique<Microphone>(cr->soundStream);
    }

    int loudSounds() { return shared.counter.load(); }

    SharedData shared;
    std::shared_ptr<CRState> cr;
    std::unique_ptr<Microphone> microphone;
};

TEST_F(Detector, HearsNothingInTheFirst13231Samples) {
    microphone->constant(1, gap);
    EXPECT_EQ(loudSounds(), 0);
    EXPECT_FALSE(cr->swapRequested);

    microphone->sample(1);
    EXPECT_EQ(loudSounds(), 1);
    EXPECT_TRUE(cr->swapRequested);
}

TEST_F(Detector, ACountOfExactly13230IsNotEnoughButTheNextSampleIs) {
    microphone->silence(gap - 1);
    microphone->sample(1); // the count stands at 13230 here
    EXPECT_EQ(loudSounds(), 0);
    microphone->sample(0); // the follower still holds the sound, the count is now 13231
    EXPECT_EQ(loudSounds(), 1);
}

TEST_F(Detector, ASingleFullScaleSampleTriggersOnceWhileTheFollowerFallsAway) {
    microphone->silence(gap);
    microphone->sample(1);
    ASSERT_EQ(loudSounds(), 1);

    // The level is above the threshold while the follower is above 0.49 (0.7 squared): about 32 ms.
    int heldAbove = 0;
    for (microphone->sample(0); cr->peak > 0.49f && heldAbove < 5000; microphone->sample(0)) {
        ++heldAbove;
    }
    EXPECT_NEAR(heldAbove, 1426, 3);

    microphone->silence(3 * gap);
    EXPECT_EQ(loudSounds(), 1);
}

// The quietest input whose square root is exactly 0.7f.
float levelAtTheThreshold() {
    float level = 0.7f * 0.7f;
    while (sqrtf(level) > 0.7f) {
        level = std::nextafter(level, 0.0f);
    }
    while (sqrtf(level) < 0.7f) {
        level = std::nextafter(level, 1.0f);
    }
    return level;
}

// The quietest input whose square root is above 0.7f.
float quietestLoudLevel() {
    float level = levelAtTheThreshold();
    while (!(sqrtf(level) > 0.7f)) {
        level = std::nextafter(level, 1.0f);
    }
    return level;
}

TEST_F(Detector, ALevelOfExactlyTheThresholdIsNotLoud) {
    const float atThreshold = levelAtTheThreshold();
    ASSERT_EQ(sqrtf(atThreshold), 0.7f);
    const float aboveThreshold = quietestLoudLevel();

    const struct {
        float level;
        int sounds;
    } cases[] = {{atThreshold, 0}, {-atThreshold, 0}, {aboveThreshold, 1}, {-aboveThreshold, 1}};
    for (const auto& c : cases) {
        const int before = loudSounds();
        microphone->silence(2 * gap);
        microphone->constant(c.level, 1000);
        EXPECT_EQ(loudSounds() - before, c.sounds) << "level " << c.level;
    }
}

TEST_F(Detector, TheFollowerDecaysOnASampleAtOrBelowItAndJumpsToALouderOne) {
    const float follower = 0.8f;
    const float decayed = float(double(follower) * 0.9995); // 0.7996
    const struct {
        float sample;
        float after;
        const char* what;
    } cases[] = {
        {0.8f, decayed, "equal to the follower"},
        {-0.8f, decayed, "equal, negative"},
        {0.7999f, decayed, "between the decayed follower and the follower"},
        {0.1f, decayed, "well below"},
        {0.0f, decayed, "silence"},
        {0.9f, 0.9f, "louder"},
        {-0.9f, 0.9f, "louder, negative"},
    };
    for (const auto& c : cases) {
        cr->peak = follower;
        microphone->sample(c.sample);
        EXPECT_EQ(cr->peak, c.after) << c.what;
    }
}

// Where a loud signal fed from the detector's start triggers: at the first loud sample once more
// than 13230 have been counted since the start or the last trigger.
TEST_F(Detector, ALoudSignalTriggersAtItsFirstLoudSampleAfterEachGap) {
    const float justAbove = quietestLoudLevel();
    const struct {
        const char* what;
        std::function<float(long)> signal;
        long every; // samples from the start to the first trigger, and from each trigger to the next
    } cases[] = {
        {"a loud tone: every sample loud once the follower has caught its first crest", tone, gap},
        // The level repeated lets the follower decay below the threshold, and the next sample
        // lifts it back: only every other sample is loud, so each trigger comes one sample late.
        {"a steady level just above the threshold", [justAbove](long) { return justAbove; }, gap + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startAnew();
        std::vector<long> triggers;
        for (long i = 0; i < 10L * c.every + 1; ++i) {
            float sample = c.signal(i);
            const int before = loudSounds();
            cr->soundStream.deliverInput(&sample, 1, 1);
            if (loudSounds() != before) {
                triggers.push_back(i);
            }
        }
        std::vector<long> expected;
        for (long k = 1; k <= 10; ++k) {
            expected.push_back(k * c.every);
        }
        EXPECT_EQ(triggers, expected);
        EXPECT_EQ(loudSounds(), 10);
    }
}

TEST_F(Detector, ReadsOnlyTheFirstBufferSizeValuesOfABlock) {
    microphone->silence(2 * gap);
    std::vector<float> frames(2 * CRState::blockSize, 0.0f);
    frames[CRState::blockSize] = 1; // beyond the block's first bufferSize values
    cr->soundStream.deliverInput(frames.data(), CRState::blockSize, 2);
    EXPECT_EQ(loudSounds(), 0);

    frames[CRState::blockSize - 1] = 1;
    cr->soundStream.deliverInput(frames.data(), CRState::blockSize, 2);
    EXPECT_EQ(loudSounds(), 1);
}

// Half a day of silence brings the count to its largest value; it must neither wrap nor stop the
// next sound from being heard.
TEST_F(Detector, ACountAtItsLargestValueStaysAboveTheGap) {
    cr->samplesSinceTrigger = INT_MAX;
    microphone->silence(10 * CRState::blockSize);
    EXPECT_GT(cr->samplesSinceTrigger, CRState::startMinGapSamples);

    microphone->sample(1);
    EXPECT_EQ(loudSounds(), 1);
    EXPECT_EQ(cr->samplesSinceTrigger, 1);
}

TEST_F(Detector, AnEmptyBlockChangesNothing) {
    microphone->silence(gap);
    float loud = 1;
    cr->audioIn(&loud, 0, 1);
    EXPECT_EQ(cr->peak, 0.0f);
    EXPECT_EQ(cr->samplesSinceTrigger, gap);
    EXPECT_EQ(loudSounds(), 0);
}

struct ChangeCase {
    const char* what;
    int shapeBefore;
    std::vector<float> draws; // results of ofRandom(7): the colours first, then one shape per colour
    int colour;
    int shape;
};

const ChangeCase changeCases[] = {
    {"first colour good, one shape step", 0, {middleOf(2), middleOf(4)}, 2, 4},
    {"the same shape drawn moves on to the next", 0, {middleOf(0), middleOf(0)}, 0, 1},
    {"after the last shape comes the first", 6, {middleOf(1), middleOf(6)}, 1, 0},
    {"the background colour is drawn again, a shape step for each colour drawn",
     0,
     {middleOf(3), middleOf(3), middleOf(5), middleOf(0), middleOf(4), middleOf(4)},
     5,
     5},
    {"a colour draw of exactly 7 is white", 2, {7, middleOf(5)}, 7, 5},
    {"a shape draw of exactly 7 is the last shape", 0, {middleOf(1), 7}, 1, 6},
    {"a shape draw of exactly 7 on the last shape moves to the first", 6, {middleOf(1), 7}, 1, 0},
};

TEST_F(CallAndResponse, AChangeDrawsAColourOtherThanTheBackgroundAndAnotherShape) {
    for (const ChangeCase& c : changeCases) {
        cr->shapeIndex = c.shapeBefore;
        ScriptedDraws draws(c.draws);
        cr->swap();
        EXPECT_EQ(cr->colorIndex, c.colour) << c.what;
        EXPECT_EQ(cr->shapeIndex, c.shape) << c.what;
        EXPECT_EQ(draws.used, c.draws.size()) << c.what;
    }
}

TEST_F(CallAndResponse, OverManyChangesTheColourIsNeverTheBackground) {
    std::mt19937 generator(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int draws = 0;
    ofSetRandomSourceForTests([&] {
        ++draws;
        return unit(generator);
    });

    std::set<int> colours, shapes;
    for (int i = 0; i < 5000; ++i) {
        const int shapeBefore = cr->shapeIndex;
        draws = 0;
        cr->swap();
        ASSERT_GE(cr->colorIndex, 0);
        ASSERT_LE(cr->colorIndex, 7);
        ASSERT_NE(shared().palette[cr->colorIndex], shared().background);
        ASSERT_GE(cr->shapeIndex, 0);
        ASSERT_LT(cr->shapeIndex, SharedData::shapeCount);
        if (draws == 2) {
            ASSERT_NE(cr->shapeIndex, shapeBefore) << "a change without a colour redraw kept the shape";
        }
        colours.insert(cr->colorIndex);
        shapes.insert(cr->shapeIndex);
    }
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(shapes.size(), std::size_t(SharedData::shapeCount));
}

TEST_F(CallAndResponse, AfterSilenceItShowsTheOrangeCircleCentredAtItsOwnSize) {
    enter("cr");
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_EQ(cr->shapeIndex, 0);
    EXPECT_EQ(cr->colorIndex, 0);

    // The circle picture is 640 x 640 with a circle of radius 288 in its middle.
    EXPECT_EQ(OffscreenApp::framePixel(640, 360), orange);
    EXPECT_EQ(OffscreenApp::framePixel(640, 360 - 280), orange);
    EXPECT_EQ(OffscreenApp::framePixel(640 + 280, 360), orange);
    EXPECT_EQ(OffscreenApp::framePixel(640, 360 - 296), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(640 - 296, 360), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(640 + 220, 360 + 220), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(5, 5), backgroundColour);
}

TEST_F(CallAndResponse, ALoudSoundChangesColourAndShapeAtTheNextUpdate) {
    enter("cr");
    frame();
    ScriptedDraws draws({middleOf(5), middleOf(4)}); // dark blue, square
    microphone->loudSound();
    EXPECT_EQ(cr->colorIndex, 0) << "the change waits for the main thread";

    ofSetRectMode(OF_RECTMODE_CORNER);
    frame();
    EXPECT_EQ(cr->colorIndex, 5);
    EXPECT_EQ(cr->shapeIndex, 4);
    EXPECT_FALSE(cr->swapRequested);

    // The square reaches 256 pixels from the centre each way; the circle would not reach its corners.
    EXPECT_EQ(OffscreenApp::framePixel(640, 360), darkBlue);
    EXPECT_EQ(OffscreenApp::framePixel(640 + 240, 360 + 240), darkBlue);
    EXPECT_EQ(OffscreenApp::framePixel(640 - 240, 360 - 240), darkBlue);
    EXPECT_EQ(OffscreenApp::framePixel(640 + 270, 360), backgroundColour);
    EXPECT_EQ(OffscreenApp::framePixel(640, 360 - 270), backgroundColour);

    // Its style is its own: what it set is undone after it drew.
    EXPECT_EQ(ofGetRectMode(), OF_RECTMODE_CORNER);
    EXPECT_EQ(ofGetCurrentColor(), ofColor(0, 0, 0));
}

TEST_F(CallAndResponse, SeveralSoundsBeforeAnUpdateMakeOneChangeAndAreAllCounted) {
    enter("cr");
    frame();
    microphone->loudSounds(3);
    EXPECT_EQ(loudSounds(), 3);

    ScriptedDraws draws({middleOf(2), middleOf(1)});
    frame();
    EXPECT_EQ(draws.used, 2u);
    frame();
    frame();
    EXPECT_EQ(draws.used, 2u) << "a second change without a new sound";
    EXPECT_EQ(cr->colorIndex, 2);
    EXPECT_EQ(cr->shapeIndex, 1);
    EXPECT_EQ(loudSounds(), 3);
}

TEST_F(CallAndResponse, ASoundHeardInAnotherModeChangesItOnceOnEntry) {
    frame();
    microphone->loudSound();
    frame();
    frame();
    EXPECT_EQ(cr->colorIndex, 0);
    EXPECT_EQ(cr->shapeIndex, 0);
    EXPECT_TRUE(cr->swapRequested);

    ScriptedDraws draws({middleOf(6), middleOf(2)});
    enter("cr");
    EXPECT_EQ(draws.used, 0u) << "entering changes nothing itself";
    frame();
    frame();
    EXPECT_EQ(draws.used, 2u);
    EXPECT_EQ(cr->colorIndex, 6);
    EXPECT_EQ(cr->shapeIndex, 2);

    // Leaving and coming back keeps shape and colour.
    enter("splash");
    enter("cr");
    frame();
    EXPECT_EQ(cr->colorIndex, 6);
    EXPECT_EQ(cr->shapeIndex, 2);
}

TEST_F(CallAndResponse, OnlySLeadsBackToTheMenuAndNoKeyReachesTheSharedHelpers) {
    enter("cr");
    shared().learnBackground = false;
    shared().showNames = true;
    for (int key : {'d', '+', '-', 'f', 'm', 'p', 'v', '1', '2', '3', '4', 'x'}) {
        OffscreenApp::pushKey(key);
    }
    frame();
    EXPECT_EQ(current(), "cr");
    EXPECT_FALSE(shared().debug);
    EXPECT_FALSE(shared().learnBackground);
    EXPECT_EQ(shared().threshold, 20.0f);
    EXPECT_FALSE(shared().cursorHidden);
    EXPECT_TRUE(shared().showNames);
    EXPECT_EQ(ofGetWidth(), 1280);

    OffscreenApp::pushKey('s');
    frame();
    EXPECT_EQ(current(), "splash");
}

TEST_F(CallAndResponse, AnyMousePressLeadsBackToTheMenu) {
    const struct {
        float x, y;
        int button;
    } presses[] = {{0, 0, 0}, {640, 360, 1}, {1279, 719, 2}};
    for (const auto& press : presses) {
        enter("cr");
        OffscreenApp::pushMouse(ofMouseEventArgs::Pressed, press.x, press.y, press.button);
        OffscreenApp::pushMouse(ofMouseEventArgs::Released, press.x, press.y, press.button);
        frame();
        EXPECT_EQ(current(), "splash") << press.x << ", " << press.y << " button " << press.button;
    }
}

TEST_F(CallAndResponse, WithoutAMicrophoneStartUpCompletesWithTheAudioLibrarysError) {
    EXPECT_NE(startupErrors.find("RtApi"), std::string::npos) << startupErrors;
    EXPECT_EQ(current(), "splash");
    enter("cr");
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(cr->colorIndex, 0);
    EXPECT_EQ(cr->shapeIndex, 0);
    EXPECT_EQ(loudSounds(), 0);
}

// The audio thread and the main thread share only the change request and the loud-sound count. A
// feeder thread plays the audio thread while the main loop runs "cr" and the sound wheel, which
// reads and resets the count; run under ThreadSanitizer, any other shared access shows.
TEST_F(CallAndResponse, AFeederThreadRacesNothingButTheRequestAndTheCount) {
    const int rounds = 3;
    const int blocksPerRound = 12 * gap / CRState::blockSize;
    std::atomic<int> roundAsked{0};
    std::atomic<int> roundDone{0};
    std::thread feeder([&] {
        std::vector<float> block(CRState::blockSize);
        long index = 0;
        for (int round = 1; round <= rounds; ++round) {
            while (roundAsked.load() < round) {
                std::this_thread::yield();
            }
            for (int b = 0; b < blocksPerRound; ++b) {
                for (float& sample : block) {
                    sample = tone(index++);
                }
                cr->soundStream.deliverInput(block.data(), CRState::blockSize, 1);
            }
            roundDone = round;
        }
    });

    // Runs frames, going through the modes in turn, until the feeder has played the round.
    const auto playRound = [&](int round, const std::vector<std::string>& modes) {
        roundAsked = round;
        for (std::size_t pass = 0; roundDone.load() < round; ++pass) {
            enter(modes[pass % modes.size()]);
            frame();
        }
    };

    // With "cr" alone nothing resets the count, so it holds every sound of the round.
    playRound(1, {"cr"});
    const long samplesFed = long(blocksPerRound) * CRState::blockSize;
    EXPECT_EQ(loudSounds(), (samplesFed - 1) / gap);
    playRound(2, {"soundWheel"});
    playRound(3, {"cr", "soundWheel", "splash"});
    feeder.join();

    enter("cr");
    frame();
    EXPECT_FALSE(cr->swapRequested);
    EXPECT_NE(shared().palette[cr->colorIndex], shared().background);
    EXPECT_GE(cr->shapeIndex, 0);
    EXPECT_LT(cr->shapeIndex, SharedData::shapeCount);
}

} // namespace
