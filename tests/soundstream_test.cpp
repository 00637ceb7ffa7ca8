#include "AddressSpaceLimit.h"
#include "AllocationCounter.h"
#include "PrivateSoundServer.h"
#include "SanitizerBuild.h"
#include "ThreadLoad.h"
#include "ofAddressSpace.h"
#include "ofDeviceThread.h"
#include "ofSoundFeed.h"
#include "ofSoundServer.h"
#include "ofSoundStream.h"
#include "ofTerminationSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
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

// The stream may be closed, and its receiver destroyed, right after setInput(nullptr): it returns only
// once a block the audio thread is handing over has been taken, and no block follows.
TEST(SoundStreamReceiver, IsLetGoOnlyOnceItHasTakenTheBlockInHand) {
    class SlowInput : public ofBaseSoundInput {
      public:
        void audioIn(float*, int, int) override {
            inside.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            blocks.fetch_add(1);
            inside.store(false);
        }
        std::atomic<bool> inside{false};
        std::atomic<int> blocks{0};
    };
    ofSoundStream stream;
    SlowInput input;
    stream.setInput(input);
    std::atomic<bool> feeding{true};
    std::thread audioThread([&] {
        std::vector<float> block(512, 0.5f);
        while (feeding.load())
            stream.deliverInput(block.data(), int(block.size()), 1);
    });
    while (!input.inside.load())
        std::this_thread::yield();
    stream.setInput(nullptr);
    const bool stillInside = input.inside.load();
    const int atReturn = input.blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    feeding.store(false);
    audioThread.join();

    EXPECT_FALSE(stillInside);
    EXPECT_EQ(input.blocks.load(), atReturn);
}

// The log lines among printed text.
std::vector<std::string> logLines(const std::string& printed) {
    std::vector<std::string> lines;
    std::istringstream text(printed);
    for (std::string line; std::getline(text, line);)
        if (line.rfind('[', 0) == 0)
            lines.push_back(line);
    return lines;
}

// Two errors as RtAudio words them, but for their full stop, which the log leaves out.
const std::string kReadFailed = "RtApiPulse::callbackEvent: audio read error, Connection terminated";
const std::string kDeviceGone =
    "RtApiAlsa::callbackEvent: error preparing device after an overrun, No such device";
const std::string kLostPrefix = "[ error ] ofSoundStream: the microphone was lost, going on without it: ";

// Plays `steps` on a microphone's feed from a thread of its own, as the audio system's thread would,
// one letter a step: 'b' a read that brings a new block (its samples all the block's number, from 1),
// then the callback with it; 'w' a read that fails with a warning, then the callback with the buffer
// as the failed read left it; 'e' an error other than a warning, which stops the stream; 'd' a debug
// warning. Returns what the last callback answered.
int playOnTheAudioThread(ofSoundFeed& feed, const std::string& steps) {
    int answer = -1;
    std::thread audioThread([&] {
        std::vector<float> buffer(512, 0.0f);
        float blocksRead = 0;
        for (char step : steps) {
            if (step == 'b')
                std::fill(buffer.begin(), buffer.end(), ++blocksRead);
            else if (step == 'w')
                ofSoundFeed::onError(RtAudioError::WARNING, kReadFailed + ".");
            else if (step == 'e')
                ofSoundFeed::onError(RtAudioError::SYSTEM_ERROR, kDeviceGone + ".");
            else if (step == 'd')
                ofSoundFeed::onError(RtAudioError::DEBUG_WARNING, "RtApiAlsa::probeDeviceOpen: opened.");
            if (step == 'b' || step == 'w')
                answer =
                    ofSoundFeed::onAudioBlock(nullptr, buffer.data(), unsigned(buffer.size()), 0, 0, &feed);
        }
    });
    audioThread.join();
    return answer;
}

// A few failed reads in a row are survived and a fresh block is handed over again; four in a row,
// or any error other than a warning, mean the microphone is lost: one line says so, whatever comes
// after, and the callback stops the stream. The block a failed read leaves in the buffer is the one
// before, already handed over.
TEST(SoundFeedOnTheAudioThread, HandsOverFreshBlocksAndSaysOnceWhenTheMicrophoneIsLost) {
    struct Case {
        const char* steps;
        std::vector<float> handedOver; // each block by its number
        std::string lostBy;            // the error the line ends with; empty while not lost
    };
    const Case cases[] = {
        {"bwb", {1, 2}, ""},            // the buffer a failed read left is not handed over again
        {"bwwwbb", {1, 2, 3}, ""},      // three failed reads in a row are survived
        {"bwwwbwwwb", {1, 2, 3}, ""},   // only failed reads in a row count
        {"bddddb", {1, 2}, ""},         // debug warnings are no failed reads
        {"bwwwwb", {1}, kReadFailed},   // the fourth in a row loses the microphone
        {"bwwwwwwb", {1}, kReadFailed}, // and it is said once
        {"beb", {1}, kDeviceGone},      // a hard error loses it at once
        {"beeb", {1}, kDeviceGone},     // and it is said once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        ofSoundFeed feed(0, 1);
        RecordingInput input;
        feed.setReceiver(&input);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int lastAnswer = playOnTheAudioThread(feed, c.steps);
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();

        std::vector<float> handedOver;
        for (const RecordingInput::Block& block : input.blocks)
            handedOver.push_back(block.samples.front());
        EXPECT_EQ(handedOver, c.handedOver);
        std::vector<std::string> expectedLines;
        if (!c.lostBy.empty())
            expectedLines.push_back(kLostPrefix + c.lostBy);
        EXPECT_EQ(logLines(printed + errors), expectedLines);
        EXPECT_EQ(lastAnswer, c.lostBy.empty() ? 0 : 2) << "2 stops the stream";
    }
}

// What was done to a stand-in stream, kept apart from it: the stream may be left behind.
struct StandInRecord {
    std::atomic<int> blocksFed{0};
    std::atomic<int> stops{0};
    std::atomic<bool> closed{false};
};

// A stream opened in place of an audio system's. Started as it is opened, it feeds a block into its
// feed every millisecond from a thread of its own, as the audio system's thread does, the first
// before it is handed over.
class StandInDevice : public ofSoundStream::Device {
  public:
    StandInDevice(std::shared_ptr<ofSoundFeed> feed, std::shared_ptr<StandInRecord> record)
        : feed_(std::move(feed)), record_(std::move(record)) {
        const int fedBefore = record_->blocksFed.load();
        start();
        while (record_->blocksFed.load() == fedBefore)
            std::this_thread::yield();
    }
    ~StandInDevice() override { halt(); }

    bool isRunning() const override { return running_.load(); }
    void start() override {
        if (running_.exchange(true))
            return;
        feeding_ = std::thread([this] {
            std::vector<float> block(512, 0.5f);
            while (running_.load()) {
                ofSoundFeed::onAudioBlock(nullptr, block.data(), unsigned(block.size()), 0, 0, feed_.get());
                record_->blocksFed.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop() override {
        record_->stops.fetch_add(1);
        halt();
    }
    void close() override {
        halt();
        record_->closed.store(true);
    }

  private:
    void halt() {
        running_.store(false);
        if (feeding_.joinable())
            feeding_.join();
    }

    std::shared_ptr<ofSoundFeed> feed_;
    std::shared_ptr<StandInRecord> record_;
    std::atomic<bool> running_{false};
    std::thread feeding_;
};

ofSoundStream::DeviceOpener openStandIn(std::shared_ptr<StandInRecord> record) {
    return [record](const std::shared_ptr<ofSoundFeed>& feed, std::string&) {
        return std::make_unique<StandInDevice>(feed, record);
    };
}

// Termination signals are caught while it lives.
class CaughtTerminationSignals {
  public:
    CaughtTerminationSignals() { ofTerminationSignals::install(); }
    ~CaughtTerminationSignals() { ofTerminationSignals::restore(); }
    CaughtTerminationSignals(const CaughtTerminationSignals&) = delete;
    CaughtTerminationSignals& operator=(const CaughtTerminationSignals&) = delete;
};

// A program asked to end while it starts opens no microphone: nothing is opened, nothing is said.
TEST(SoundStreamOpening, OpensNothingOnceTheProgramIsAskedToEnd) {
    CaughtTerminationSignals signals;
    std::raise(SIGTERM);
    auto asked = std::make_shared<std::atomic<bool>>(false);
    ofSoundStream stream;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool opened = stream.setup(0, 1, [asked](const std::shared_ptr<ofSoundFeed>&, std::string&) {
        asked->store(true);
        return std::unique_ptr<ofSoundStream::Device>();
    });
    const std::string printed =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    EXPECT_FALSE(opened);
    EXPECT_FALSE(asked->load()) << "the audio system was asked for a stream";
    EXPECT_EQ(printed, "");
}

// Whatever opening throws (running out of memory, above all) is one line, and the program goes on
// without the microphone.
TEST(SoundStreamOpening, WhatOpeningThrowsIsSaidAndTheProgramGoesOn) {
    struct Case {
        std::function<void()> failure;
        std::string line;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); },
         "[ error ] ofSoundStream: no microphone, going on without it; opening it failed: no memory left\n"},
        {[] { throw std::runtime_error("the device is busy."); },
         "[ error ] ofSoundStream: no microphone, going on without it; opening it failed: the device is "
         "busy\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ofSoundStream stream;
        testing::internal::CaptureStderr();
        const bool opened =
            stream.setup(0, 1, [failure = c.failure](const std::shared_ptr<ofSoundFeed>&, std::string&) {
                failure();
                return std::unique_ptr<ofSoundStream::Device>();
            });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_FALSE(opened);
    }
}

// The audio system answers only after start-up gave up on it (the program was asked to end
// meanwhile): the stream it gives then is closed by the opener, and none of its blocks reaches the
// receiver, set after setup as the modes set theirs.
TEST(SoundStreamOpening, AStreamThatOpensAfterStartUpGaveUpNeverReachesTheReceiver) {
    struct Gate {
        std::mutex guard;
        std::condition_variable opened;
        bool open = false; // guarded
    };
    CaughtTerminationSignals signals;
    auto gate = std::make_shared<Gate>();
    auto record = std::make_shared<StandInRecord>();
    RecordingInput input;
    ofSoundStream stream;
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    const bool opened =
        stream.setup(0, 1, [gate, record](const std::shared_ptr<ofSoundFeed>& feed, std::string&) {
            std::raise(SIGTERM);
            std::unique_lock<std::mutex> lock(gate->guard);
            gate->opened.wait_for(lock, std::chrono::seconds(10), [&gate] { return gate->open; });
            return std::make_unique<StandInDevice>(feed, record);
        });
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string errors = testing::internal::GetCapturedStderr();
    stream.setInput(input);
    {
        std::lock_guard<std::mutex> lock(gate->guard);
        gate->open = true;
    }
    gate->opened.notify_all();
    for (int i = 0; i < 500 && !record->closed.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    EXPECT_FALSE(opened);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(
        errors,
        "[ error ] ofSoundStream: no microphone, going on without it; the audio system did not answer\n");
    EXPECT_TRUE(record->closed.load()) << "the opener left the late stream open";
    EXPECT_GT(record->blocksFed.load(), 0);
    EXPECT_TRUE(input.blocks.empty()) << input.blocks.size() << " blocks of the late stream were handed over";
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

TEST(SoundStreamReceiver, HandingOverABlockAllocatesNothing) {
    ofSoundStream stream;
    CountingInput input;
    stream.setInput(input);
    std::vector<float> block(512, 0.25f);
    AllocationCounter::start();
    for (int i = 0; i < 100; ++i)
        stream.deliverInput(block.data(), int(block.size()), 1);
    EXPECT_EQ(AllocationCounter::stop(), 0);
    EXPECT_EQ(input.blocks.load(), 100);
}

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

// A microphone that delivers nothing: a pipe source nobody writes to, the sound server's default
// source beside its speaker. The audio system's thread waits in its read for good, holding the lock
// that stopping the stream needs; a networked or suspended microphone does the same.
const std::vector<std::string> kStalledMicrophone = {
    "module-null-sink sink_name=speaker",
    "module-pipe-source source_name=microphone file={folder}/microphone format=float32le rate=44100 "
    "channels=1"};

// What the microphone says at last: `frames` samples of `value` written into its pipe.
void speakInto(const std::string& pipe, float value, int frames) {
    const std::vector<float> samples(frames, value);
    const int file = open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(file, 0) << pipe;
    EXPECT_EQ(write(file, samples.data(), samples.size() * sizeof(float)),
              ssize_t(samples.size() * sizeof(float)));
    close(file);
}

// Opens `stream` on the default microphone of `server` (whose address is in use), its blocks going to
// `input`, and waits until the server has it recording. Empty when done, else what went wrong.
std::string openOn(const PrivateSoundServer& server, ofSoundStream& stream, ofBaseSoundInput& input) {
    stream.setDeviceID(kNoSuchAlsaDevice);
    testing::internal::CaptureStderr();
    const bool opened = stream.setup(0, 1, 44100, 512, 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    if (!opened)
        return "no stream: " + errors;
    stream.setInput(input);
    return server.waitForRecordingStreams(1) ? "" : "the server never had it recording";
}

// Stopping or closing waits for the stalled stream only so long (closing as long as any device gets
// at exit, stopping, which is not on the way out, a second), then leaves it behind, with a warning,
// and hands its receiver nothing more. Once the microphone answers, the stream left behind ends its
// read, stops and closes of its own.
TEST(SoundStreamOnStalledMicrophone, StopAndCloseLeaveItBehindAndItClosesOnceItAnswers) {
    struct Case {
        const char* call;
        void (ofSoundStream::*step)();
        std::chrono::milliseconds wait;
    };
    for (const Case& c : {Case{"close", &ofSoundStream::close, ofDeviceThread::exitWait},
                          Case{"stop", &ofSoundStream::stop, std::chrono::milliseconds(1000)}}) {
        SCOPED_TRACE(c.call);
        PrivateSoundServer server(kStalledMicrophone);
        if (server.address().empty())
            GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
        ScopedSoundServerAddress address(server.address());
        CountingInput input;
        ofSoundStream stream;
        ASSERT_EQ(openOn(server, stream, input), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        testing::internal::CaptureStdout();
        const auto began = std::chrono::steady_clock::now();
        (stream.*c.step)();
        const auto took = std::chrono::steady_clock::now() - began;
        const int blocksAtReturn = input.blocks.load();
        // Left behind, the stream is no longer this one's to start or close.
        stream.start();
        stream.close();
        const std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_LT(took, c.wait + std::chrono::seconds(1)) << "it waited for the microphone";
        EXPECT_EQ(printed, std::string("[warning] ofSoundStream: the microphone did not ") + c.call +
                               " within " + std::to_string(c.wait.count()) + " ms; left behind\n");
        speakInto(server.folder() + "/microphone", 1.0f, 20 * 512);
        EXPECT_TRUE(server.waitForRecordingStreams(0)) << "the stream left behind never closed";
        EXPECT_EQ(input.blocks.load(), blocksAtReturn) << "a block reached the receiver after " << c.call;
    }
}

// A sound server that dies while the stream runs, whether its microphone was delivering or had
// stalled: one error line says so, the audio system's thread rests instead of failing read after
// read at full speed, no block comes, and the stream closes at once.
TEST(SoundStreamOnDyingServer, SaysOnceTheMicrophoneWasLostAndRests) {
    struct Case {
        const char* title;
        std::vector<std::string> modules;
        bool delivers;
    };
    for (const Case& c :
         {Case{"delivering",
               {"module-null-sink sink_name=speaker", "module-sine sink=speaker frequency=440"},
               true},
          Case{"stalled", kStalledMicrophone, false}}) {
        SCOPED_TRACE(c.title);
        PrivateSoundServer server(c.modules);
        if (server.address().empty())
            GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
        ScopedSoundServerAddress address(server.address());
        CountingInput input;
        ofSoundStream stream;
        ASSERT_EQ(openOn(server, stream, input), "");
        ASSERT_TRUE(!c.delivers || input.waitForBlocks(5));

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        server.crash();
        // The client library sees the connection drop at once; a little time for a busy machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int blocksAfterLoss = input.blocks.load();
        const double load = busiestThreadLoad(getpid(), std::chrono::seconds(1));
        const int blocksLater = input.blocks.load();
        const auto began = std::chrono::steady_clock::now();
        stream.close();
        const auto took = std::chrono::steady_clock::now() - began;
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();

        const std::vector<std::string> logged = logLines(printed + errors);
        ASSERT_EQ(logged.size(), 1u) << printed << errors;
        EXPECT_EQ(
            logged[0].rfind("[ error ] ofSoundStream: the microphone was lost, going on without it: ", 0), 0u)
            << logged[0];
        EXPECT_LT(load, 0.5) << "a thread kept a core busy after the server died";
        EXPECT_EQ(blocksLater, blocksAfterLoss);
        EXPECT_LT(took, std::chrono::seconds(1));
    }
}

// A sound server that hangs (stopped, its socket still taking connections): opening would wait for
// it for ever, in ALSA's default device or in PulseAudio. Setup gives up after a few seconds and says
// so, and the program starts without a microphone.
TEST(SoundStreamOnHungServer, SetupGivesUpAndSaysSo) {
    PrivateSoundServer server({"module-null-sink sink_name=speaker"});
    if (server.address().empty())
        GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
    ScopedSoundServerAddress address(server.address());
    server.freeze();
    ofSoundStream stream;
    stream.setDeviceID(kNoSuchAlsaDevice);
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    const bool opened = stream.setup(0, 1, 44100, 512, 1);
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(opened);
    EXPECT_LT(took, std::chrono::seconds(10));
    const std::vector<std::string> logged = logLines(errors);
    ASSERT_EQ(logged.size(), 1u) << errors;
    EXPECT_EQ(logged[0].rfind("[ error ] ofSoundStream: no microphone, going on without it; ", 0), 0u)
        << logged[0];
}

// Room for a stream beside the running program's reserve, but none for a thread: each would take a
// stack larger than the room left.
bool leaveRoomForNoThread() {
    constexpr std::size_t room = std::size_t(1) << 30;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const bool larger =
        pthread_attr_setstacksize(&attributes, 2 * room) == 0 && pthread_setattr_default_np(&attributes) == 0;
    pthread_attr_destroy(&attributes);
    return larger && limitAddressSpaceToRoomOf(room);
}

// Beside a sound server that gives streams, the client cannot map its memory pool: the reason says
// so instead of the client aborting the program.
TEST(SoundServerDeathTest, ShortOfMemoryTheReasonSaysSoInsteadOfTheClientAborting) {
    if (QUILLMERE_ADDRESS_SANITIZER || QUILLMERE_THREAD_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own mappings do not run under an address-space limit";
    PrivateSoundServer server({"module-null-sink sink_name=speaker"});
    if (server.address().empty())
        GTEST_SKIP() << "no PulseAudio server could be started here (is pulseaudio installed?)";
    ScopedSoundServerAddress address(server.address());
    ASSERT_EQ(ofSoundServer::whyNoStream(), "") << "with room, the server gives a stream";
    EXPECT_EXIT(
        {
            // Less than the client's 64 MiB memory pool.
            if (!limitAddressSpaceToRoomOf(std::size_t(16) << 20))
                _exit(2);
            const std::string reason = ofSoundServer::whyNoStream();
            std::fprintf(stderr, "reason: %s\n", reason.c_str());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "reason: no memory left for the sound server's client\n");
}

// Without room for a stream beside what the running program keeps, or for the thread that opens it,
// nothing is opened and one line says why.
TEST(SoundStreamDeathTest, WithoutRoomToOpenTheMicrophoneOneLineSaysWhy) {
    if (QUILLMERE_ADDRESS_SANITIZER || QUILLMERE_THREAD_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own mappings do not run under an address-space limit";
    struct Case {
        const char* shortOf;
        bool (*starve)();
        const char* line;
    };
    const Case cases[] = {
        {"memory", [] { return limitAddressSpaceToRoomOf(ofAddressSpace::runningReserve); },
         "^\\[ error \\] ofSoundStream: no microphone, going on without it; no memory left to open it \\(it "
         "needs about 384 MiB beside the 128 MiB the running program keeps\\)\n$"},
        {"threads", leaveRoomForNoThread,
         "^\\[ error \\] ofSoundStream: no microphone, going on without it; no thread could be made to open "
         "it\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortOf);
        EXPECT_EXIT(
            {
                if (!c.starve())
                    _exit(2);
                ofSoundStream stream;
                _exit(stream.setup(0, 1, 44100, 512, 1) ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), c.line);
    }
}

// Out of threads, stopping and closing a stream are done on the calling thread.
TEST(SoundStreamDeathTest, WithoutAThreadToSpareStopAndCloseAreDoneAllTheSame) {
    if (QUILLMERE_ADDRESS_SANITIZER || QUILLMERE_THREAD_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own mappings do not run under an address-space limit";
    EXPECT_EXIT(
        {
            auto record = std::make_shared<StandInRecord>();
            ofSoundStream stream;
            if (!stream.setup(0, 1, openStandIn(record)) || !leaveRoomForNoThread())
                _exit(2);
            stream.stop();
            const bool stopped = record->stops.load() == 1 && !record->closed.load();
            stream.close();
            _exit(stopped && record->closed.load() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace
