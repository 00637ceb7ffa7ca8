/*
 * Tests ofSoundPlayer against a half-second 440 Hz Ogg Vorbis beep written with libsndfile into a
 * temporary data folder, beside a text file and an empty .ogg that must fail to load. The suite
 * makes that folder the data path root before each test, so loadSound takes names relative to it.
 * Most tests run on OpenAL Soft's null driver and check only the player's state. The fresh-process
 * tests send output to a wave file and measure how long the written sound stays audible.
 */
#include "ofSoundPlayer.h"
#include "ofUtils.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets both the generated file's length and the duration the wave-file tests expect to hear.
constexpr double kBeepSeconds = 0.5;
// At 0.5 s this gives 22050 mono frames.
constexpr int kBeepRate = 44100;

// The test's data folder. A fresh process started for one test reads the same folder from the
// environment, so it is made once per run.
std::string dataFolder() {
    // A child started by EXPECT_EXIT reruns the suite setup, and reading the variable first makes
    // it reuse the parent's folder instead of making another.
    if (const char* folder = std::getenv("QUILLMERE_SOUND_TEST_DATA"))
        return folder;
    // mkdtemp rewrites the six X's in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/quillmere-sound-data-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return "";
    setenv("QUILLMERE_SOUND_TEST_DATA", pattern, 1);
    return pattern;
}

bool writeOggBeep(const std::string& path, double seconds, double frequency) {
    SF_INFO info{};
    info.samplerate = kBeepRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // 0.5 * 44100 = 22050 samples; with one channel, frames and samples are the same count.
    std::vector<float> samples(static_cast<std::size_t>(seconds * kBeepRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * frequency * i / kBeepRate));
    sf_count_t written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    // A short write counts as failure, so SetUpTestSuite's assertion catches a truncated beep.
    return written == static_cast<sf_count_t>(samples.size());
}

bool waitUntilSilent(const ofSoundPlayer& player) {
    // Polls every 5 ms for at most 2000 rounds, about 10 s, which is far longer than the beep.
    for (int i = 0; i < 2000 && player.getIsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !player.getIsPlaying();
}

// Sounds go to OpenAL Soft's null output unless the caller chose another; a test that needs another
// output runs in a fresh process, since OpenAL Soft reads its configuration once per process.
class SoundPlayerTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The last argument 0 keeps a driver already chosen in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);
        folder_ = dataFolder();
        ASSERT_FALSE(folder_.empty());
        ASSERT_TRUE(writeOggBeep(folder_ + "/beep.ogg", kBeepSeconds, 440));
        std::ofstream(folder_ + "/notes.txt") << "not a sound\n";
        // Opening and closing the stream leaves a zero-byte file.
        std::ofstream(folder_ + "/empty.ogg");
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        // The error_code overload keeps a missing or half-removed folder from throwing.
        std::filesystem::remove_all(folder_, ignored);
        // Unsetting it lets a later run in the same process make a fresh folder.
        unsetenv("QUILLMERE_SOUND_TEST_DATA");
    }

    void SetUp() override { ofSetDataPathRoot(folder_); }

    static std::string folder_;
};

std::string SoundPlayerTest::folder_;

TEST_F(SoundPlayerTest, PlaysAnOggFileFromTheDataFolderUntilItsEnd) {
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("beep.ogg", false));
    EXPECT_TRUE(player.isLoaded());
    EXPECT_FALSE(player.getIsPlaying());

    player.play();
    EXPECT_TRUE(player.getIsPlaying());
    EXPECT_TRUE(waitUntilSilent(player)) << "the sound ends after its length";
    EXPECT_TRUE(player.isLoaded());

    // After the sound has ended, play() must start it again without another load.
    player.play();
    EXPECT_TRUE(player.getIsPlaying()) << "it plays again after it ended";
}

TEST_F(SoundPlayerTest, StopAndUnloadSilenceAtOnce) {
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("beep.ogg"));
    player.play();
    player.stop();
    EXPECT_FALSE(player.getIsPlaying());

    player.play();
    player.unloadSound();
    EXPECT_FALSE(player.getIsPlaying());
    EXPECT_FALSE(player.isLoaded());
    // Once unloaded, play() must have no effect.
    player.play();
    EXPECT_FALSE(player.getIsPlaying());
}

TEST_F(SoundPlayerTest, CopiesPlayIndependently) {
    ofSoundPlayer original;
    ASSERT_TRUE(original.loadSound("beep.ogg"));
    // The test expects each copy to keep its own playing state, and the sound to outlive unloading
    // the original.
    ofSoundPlayer copy = original;
    ASSERT_TRUE(copy.isLoaded());

    copy.play();
    EXPECT_TRUE(copy.getIsPlaying());
    EXPECT_FALSE(original.getIsPlaying());
    original.play();
    copy.stop();
    EXPECT_TRUE(original.getIsPlaying());

    original.unloadSound();
    EXPECT_TRUE(copy.isLoaded()) << "the copy keeps the sound";
    copy.play();
    EXPECT_TRUE(copy.getIsPlaying());

    ofSoundPlayer unloaded;
    // Assigning an unloaded player must drop the copy's sound.
    copy = unloaded;
    EXPECT_FALSE(copy.isLoaded());
}

TEST_F(SoundPlayerTest, PlayersComeAndGoOneAfterAnother) {
    // Each player is destroyed while it is still playing before the next one loads.
    for (int round = 0; round < 3; ++round) {
        ofSoundPlayer player;
        ASSERT_TRUE(player.loadSound("beep.ogg")) << "round " << round;
        player.play();
        EXPECT_TRUE(player.getIsPlaying()) << "round " << round;
    }
}

TEST_F(SoundPlayerTest, FilesThatCannotLoadAreLoggedAndStaySilent) {
    // Covers a missing file, a file that is not audio, a zero-byte file and a missing subfolder.
    for (const char* name : {"missing.ogg", "notes.txt", "empty.ogg", "portraits/missing.ogg"}) {
        SCOPED_TRACE(name);
        ofSoundPlayer player;
        testing::internal::CaptureStderr();
        bool loaded = player.loadSound(name);
        std::string printed = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(loaded);
        EXPECT_FALSE(player.isLoaded());
        const std::string expected =
            "[ error ] ofSoundPlayer: loadSound(): couldn't load \"" + ofToDataPath(name) + "\": ";
        // rfind at position 0 is a prefix test; the reason after the final colon is not checked.
        EXPECT_EQ(printed.rfind(expected, 0), 0u) << printed;
        // Exactly one newline means exactly one log line.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        player.play();
        EXPECT_FALSE(player.getIsPlaying());
        player.stop();
    }
}

TEST_F(SoundPlayerTest, AFailedLoadLeavesNoEarlierSoundBehind) {
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("beep.ogg"));
    testing::internal::CaptureStderr();
    // A failed load must also drop the beep loaded before it.
    EXPECT_FALSE(player.loadSound("missing.ogg"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(player.isLoaded());
    player.play();
    EXPECT_FALSE(player.getIsPlaying());
}

// Frames of a wave file, with its rate, as the sound output wrote them.
struct Recording {
    std::vector<float> samples;
    int channels = 0;
    int rate = 0;

    // Seconds from the first to the last clearly audible frame.
    double audibleSeconds() const {
        // -1 marks that no audible sample has been seen yet.
        long first = -1;
        long last = -1;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::fabs(samples[i]) > 0.05f) {
                // Samples are interleaved, so the index divided by the channel count gives the
                // frame; in stereo, index 5 is frame 2.
                long frame = static_cast<long>(i) / channels;
                first = first < 0 ? frame : first;
                last = frame;
            }
        }
        // For example, first 0 and last 22049 at 44100 Hz give 22050 / 44100 = 0.5 s.
        return first < 0 ? 0.0 : static_cast<double>(last - first + 1) / rate;
    }
};

Recording readWave(const std::string& path) {
    Recording recording;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return recording;
    recording.channels = info.channels;
    recording.rate = info.samplerate;
    // The buffer holds frames times channels floats, because the frames are interleaved.
    recording.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(file, recording.samples.data(), info.frames);
    sf_close(file);
    return recording;
}

// Sends OpenAL Soft's output to a wave file; takes effect in a process that has not used OpenAL yet.
void writeToWaveFile(const std::string& wave) {
    // The config lives in the data folder, so teardown removes it along with the rest.
    const std::string config = dataFolder() + "/alsoft.conf";
    std::ofstream(config) << "[wave]\nfile = " << wave << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    // Unlike SetUpTestSuite, this overwrites, replacing the null driver the suite setup chose.
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

using SoundPlayerInFreshProcess = SoundPlayerTest;

TEST_F(SoundPlayerInFreshProcess, TheSoundReachesTheOutputForItsWholeLength) {
    // In the threadsafe style the child re-executes the test binary, so OpenAL Soft is first
    // initialised inside it with the wave settings.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string wave = folder_ + "/once.wav";
    // The child exits 0 only if the sound both started and ended, and the parent reads the wave
    // file only after the child has gone.
    EXPECT_EXIT(
        {
            writeToWaveFile(wave);
            bool played = false;
            {
                ofSoundPlayer player;
                player.loadSound("beep.ogg");
                player.play();
                played = player.getIsPlaying() && waitUntilSilent(player);
            }
            std::exit(played ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    Recording recording = readWave(wave);
    ASSERT_GT(recording.rate, 0) << "no wave file written";
    // A tolerance of 0.05 s is about 2205 frames at 44100 Hz.
    EXPECT_NEAR(recording.audibleSeconds(), kBeepSeconds, 0.05);
}

TEST_F(SoundPlayerInFreshProcess, PlayingAgainWhilePlayingStartsTheSoundOver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string wave = folder_ + "/twice.wav";
    EXPECT_EXIT(
        {
            writeToWaveFile(wave);
            {
                ofSoundPlayer player;
                player.loadSound("beep.ogg");
                player.play();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                player.play();
                waitUntilSilent(player);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");

    // The restart comes about 0.2 s in, so the output carries more than one sound's length.
    Recording recording = readWave(wave);
    ASSERT_GT(recording.rate, 0) << "no wave file written";
    // A restart at 0.2 s followed by a full 0.5 s gives about 0.7 s, more than the 0.55 required.
    EXPECT_GT(recording.audibleSeconds(), kBeepSeconds + 0.05);
}

TEST_F(SoundPlayerInFreshProcess, WithoutASoundDeviceLoadingLogsAndPlaybackStaysSilent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            ofSoundPlayer player;
            bool loaded = player.loadSound("beep.ogg");
            player.play();
            std::exit(!loaded && !player.isLoaded() && !player.getIsPlaying() ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "\\[ error \\] ofSoundPlayer: loadSound\\(\\): couldn't load \".*beep.ogg\": no sound output device");
}

} // namespace
