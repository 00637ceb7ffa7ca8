#include "PrivateSoundServer.h"
#include "ofSoundStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// RtAudio's PulseAudio device listing never frees its queries to the server; the leak sanitizer
// reads this list in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}

namespace {

// No audio system numbers its devices this high, so ALSA refuses it.
constexpr int kNoSuchAlsaDevice = 4096;

// Keeps every block it is handed, as the main thread would see them.
class RecordingInput : public ofBaseSoundInput {
  public:
    struct Block {
        const float* pointer;
        std::vector<float> samples;
        int frames;
        int channels;
    };

    void audioIn(float* input, int bufferSize, int nChannels) override {
        blocks.push_back(
            {input, std::vector<float>(input, input + bufferSize * nChannels), bufferSize, nChannels});
    }

    std::vector<Block> blocks;
};

TEST(SoundStreamReceiver, GetsEachBlockAsDeliveredOnceSet) {
    ofSoundStream stream;
    RecordingInput input;
    std::vector<float> early = {0.9f, -0.9f};
    stream.deliverInput(early.data(), 2, 1);

    stream.setInput(input);
    std::vector<float> mono = {0.25f, -0.5f, 1.0f};
    std::vector<float> stereo = {0.1f, 0.2f, -0.3f, -0.4f};
    stream.deliverInput(mono.data(), 3, 1);
    stream.deliverInput(stereo.data(), 2, 2);

    ASSERT_EQ(input.blocks.size(), 2u) << "the block before setInput is dropped, the others arrive";
    EXPECT_EQ(input.blocks[0].pointer, mono.data()) << "the receiver reads the audio system's own buffer";
    EXPECT_EQ(input.blocks[0].samples, mono);
    EXPECT_EQ(input.blocks[0].frames, 3);
    EXPECT_EQ(input.blocks[0].channels, 1);
    EXPECT_EQ(input.blocks[1].samples, stereo);
    EXPECT_EQ(input.blocks[1].frames, 2);
    EXPECT_EQ(input.blocks[1].channels, 2);
}

TEST(SoundStreamReceiver, EmptyBlocksAreNotHandedOn) {
    ofSoundStream stream;
    RecordingInput input;
    stream.setInput(&input);
    float sample = 0.5f;
    stream.deliverInput(&sample, 0, 1);
    stream.deliverInput(nullptr, 0, 1);
    stream.deliverInput(nullptr, 512, 1);
    EXPECT_TRUE(input.blocks.empty());
}

TEST(SoundStreamReceiver, CanBeReplacedAndRemoved) {
    ofSoundStream stream;
    RecordingInput first;
    RecordingInput second;
    float sample = 0.5f;

    stream.setInput(first);
    stream.deliverInput(&sample, 1, 1);
    stream.setInput(second);
    stream.deliverInput(&sample, 1, 1);
    stream.setInput(nullptr);
    stream.deliverInput(&sample, 1, 1);

    EXPECT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(second.blocks.size(), 1u);
}

// Neither ALSA nor PulseAudio can give a stream: the device id is beyond ALSA's list and the sound
// server address leads nowhere, whatever sound hardware the machine has.
class SoundStreamWithoutDevice : public testing::Test {
  protected:
    ScopedSoundServerAddress noServer{
        "unix:" + (std::filesystem::temp_directory_path() / "quillmere-no-such-sound-server").string()};
};

TEST_F(SoundStreamWithoutDevice, SetupPrintsTheAudioSystemsErrorAndReturnsFalse) {
    ofSoundStream stream;
    stream.setDeviceID(kNoSuchAlsaDevice);
    testing::internal::CaptureStderr();
    bool opened = stream.setup(0, 1, 44100, 512, 1);
    std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(opened);
    EXPECT_NE(printed.find("RtApi"), std::string::npos) << printed;
}

// Standard error gets one line in the log's format, naming each audio system with its reason, and none
// of the libraries' own chatter.
TEST_F(SoundStreamWithoutDevice, SaysOnceInTheLogWhatWasTried) {
    ofSoundStream stream;
    stream.setDeviceID(kNoSuchAlsaDevice);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(stream.setup(0, 1, 44100, 512, 1));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out, "");
    ASSERT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(printed.rfind(
                  "[ error ] ofSoundStream: no microphone, going on without it; tried ALSA device 4096 ", 0),
              0u)
        << printed;
    EXPECT_NE(printed.find("; PulseAudio: no sound server ("), std::string::npos) << printed;
}

TEST_F(SoundStreamWithoutDevice, TheStreamStaysUsableAfterAFailedSetup) {
    RecordingInput input;
    {
        ofSoundStream stream;
        stream.setDeviceID(kNoSuchAlsaDevice);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(stream.setup(0, 1, 44100, 512, 1));
        testing::internal::GetCapturedStderr();

        stream.setInput(input);
        stream.start();
        stream.stop();
        float sample = 0.5f;
        stream.deliverInput(&sample, 1, 1);
        stream.close();
        stream.close();
    }
    EXPECT_EQ(input.blocks.size(), 1u);
}

// Counts the blocks the audio thread brings, allocation-free as an audio receiver must be.
class CountingInput : public ofBaseSoundInput {
  public:
    void audioIn(float* input, int bufferSize, int nChannels) override {
        float peak = 0;
        bool inRange = true;
        for (int i = 0; i < bufferSize * nChannels; ++i) {
            peak = std::max(peak, std::fabs(input[i]));
            inRange = inRange && input[i] >= -1.0f && input[i] <= 1.0f;
        }
        frames.store(bufferSize);
        channels.store(nChannels);
        loudest.store(std::max(loudest.load(), peak));
        if (!inRange)
            outOfRange.store(true);
        blocks.fetch_add(1);
    }

    bool waitForBlocks(int count) const {
        for (int i = 0; i < 1000 && blocks.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return blocks.load() >= count;
    }

    std::atomic<int> blocks{0};
    std::atomic<int> frames{0};
    std::atomic<int> channels{0};
    std::atomic<float> loudest{0};
    std::atomic<bool> outOfRange{false};
};

// A real stream on the audio system's thread. ALSA has no device with the id, so the stream falls
// back to the sound server's default input: the private server's sine.
class SoundStreamOnSoundServer : public testing::Test {
  protected:
    // Its only input, and so its default, is the monitor of a silent speaker that plays a 440 Hz sine.
    static void SetUpTestSuite() {
        server_ = new PrivateSoundServer(
            {"module-null-sink sink_name=speaker", "module-sine sink=speaker frequency=440"});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (server_->address().empty())
            GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
        address_ = std::make_unique<ScopedSoundServerAddress>(server_->address());
        stream_->setDeviceID(kNoSuchAlsaDevice);
        testing::internal::CaptureStderr();
        bool opened = stream_->setup(0, 1, 44100, 512, 1);
        std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened) << printed;
    }

    static PrivateSoundServer* server_;
    std::unique_ptr<ScopedSoundServerAddress> address_;
    CountingInput input_; // outlives the stream
    std::unique_ptr<ofSoundStream> stream_ = std::make_unique<ofSoundStream>();
};

PrivateSoundServer* SoundStreamOnSoundServer::server_ = nullptr;

TEST_F(SoundStreamOnSoundServer, DeliversMonoFloatBlocksOfTheRequestedSize) {
    stream_->setInput(input_);
    ASSERT_TRUE(input_.waitForBlocks(5));
    EXPECT_EQ(input_.frames.load(), 512);
    EXPECT_EQ(input_.channels.load(), 1);
    EXPECT_FALSE(input_.outOfRange.load()) << "samples are floats in -1 .. 1";
    EXPECT_GT(input_.loudest.load(), 0.05f) << "the sine is heard";
}

TEST_F(SoundStreamOnSoundServer, StopHaltsBlocksAndStartResumesThem) {
    stream_->setInput(input_);
    ASSERT_TRUE(input_.waitForBlocks(2));
    stream_->stop();
    // A block already inside the callback when stop() is called may still land; count after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int afterStop = input_.blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(input_.blocks.load(), afterStop);

    stream_->start();
    EXPECT_TRUE(input_.waitForBlocks(afterStop + 2));
}

TEST_F(SoundStreamOnSoundServer, NoBlockArrivesOnceTheStreamIsDestroyed) {
    stream_->setInput(input_);
    ASSERT_TRUE(input_.waitForBlocks(2));
    stream_.reset();
    int atDestruction = input_.blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(input_.blocks.load(), atDestruction);
}

// A sound server with a microphone but no speaker has no default sink, and RtAudio's listing of its
// devices crashes on that: the stream never asks RtAudio there.
TEST(SoundStreamOnServerWithoutSink, SetupSaysSoAndReturnsFalse) {
    PrivateSoundServer server({"module-pipe-source source_name=microphone file={folder}/microphone"});
    if (server.address().empty())
        GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
    ScopedSoundServerAddress address(server.address());
    ofSoundStream stream;
    stream.setDeviceID(kNoSuchAlsaDevice);
    testing::internal::CaptureStderr();
    const bool opened = stream.setup(0, 1, 44100, 512, 1);
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(opened);
    EXPECT_NE(printed.find("; PulseAudio: the sound server has no default sink\n"), std::string::npos)
        << printed;
}

} // namespace
