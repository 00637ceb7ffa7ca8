#include "ofSoundStream.h"

#include "ofDeviceThread.h"
#include "ofLog.h"
#include "ofSoundServer.h"
#include "ofTerminationSignals.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Device ids are RtAudio's: 0 .. getDeviceCount() - 1 within one audio system. ALSA's run over the
// cards in order and over each card's PCM devices, with ALSA's "default" device last. On the board the
// built-in card's analogue (hw:0,0) and HDMI (hw:0,1) outputs come first, so id 2 is the first PCM of
// the second card (hw:1,0): the USB microphone.
// PulseAudio lists the sound server's sinks and sources in an order of its own, so when the stream
// falls back to it, it takes the server's default devices whatever the id.

static_assert(std::atomic<ofBaseSoundInput*>::is_always_lock_free, "the audio thread must not lock");
static_assert(std::atomic<int>::is_always_lock_free, "the audio thread must not lock");

namespace {

// A single failed read can be an overrun the audio system recovers from; a device or server that is
// gone fails every read, thousands of times a second.
constexpr int failedReadsMeaningLost = 4;

// How long start-up waits for a stream to open. Opening takes some tens of milliseconds, but a sound
// server that has stopped answering holds it for ever (ALSA's default device may lead to the server
// too); once the program is asked to end, it waits only as long as any device gets at exit.
constexpr std::chrono::seconds openWait{5};

// Stopping waits for the read in progress. It is not on the way out, so it gives a slow device (or a
// busy machine's sound server) more time than closing at exit does, and leaves behind only one that
// does not answer at all.
constexpr std::chrono::milliseconds stopWait{1000};

bool isCompiledIn(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints a line to the terminal for every card and setting it cannot find while RtAudio looks for
// devices; whether a stream came is said once, in the log.
void keepAlsaQuiet() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(ignoreAlsaMessage); });
}

std::string withoutFinalStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

struct ofSoundStream::Feed {
    std::atomic<ofBaseSoundInput*> receiver{nullptr};
    std::atomic<int> delivering{0}; // blocks being handed to the receiver right now
    int outputChannels = 0;         // set before the stream opens
    int inputChannels = 0;
    // Audio thread only.
    bool readFailed = false; // since the last block
    int failedReadsInARow = 0;
    bool lost = false;

    // The feed of the stream whose thread this is, for errors, which RtAudio reports without it.
    static thread_local Feed* ofThisThread;

    const char* device() const { return inputChannels > 0 ? "the microphone" : "the sound output"; }

    void deliver(float* samples, int frames, int channels) {
        delivering.fetch_add(1);
        ofBaseSoundInput* input = receiver.load();
        if (input != nullptr && samples != nullptr && frames > 0)
            input->audioIn(samples, frames, channels);
        delivering.fetch_sub(1, std::memory_order_release);
    }

    // Both sides announce themselves before they look at the other, so either the audio thread sees
    // the new receiver or this sees the delivery and waits it out: one block's work at most.
    void setReceiver(ofBaseSoundInput* input) {
        receiver.store(input);
        while (delivering.load() > 0)
            std::this_thread::yield();
    }

    // RtAudio's error callback. On a stream's own thread (RtAudio holds the stream's lock then) a
    // failed read is only counted, and the next block stops the stream once the device is lost. From
    // any other thread the error is of a call this program made.
    static void onError(RtAudioError::Type type, const std::string& text) {
        if (type == RtAudioError::DEBUG_WARNING)
            return;
        Feed* feed = ofThisThread;
        if (feed == nullptr) {
            if (type != RtAudioError::WARNING)
                ofLogError("ofSoundStream") << withoutFinalStop(text);
            return;
        }
        feed->readFailed = true;
        ++feed->failedReadsInARow;
        // Any error other than a warning has already stopped the stream.
        if (!feed->lost &&
            (type != RtAudioError::WARNING || feed->failedReadsInARow >= failedReadsMeaningLost)) {
            feed->lost = true;
            ofLogError("ofSoundStream")
                << feed->device() << " was lost, going on without it: " << withoutFinalStop(text);
        }
    }
};

thread_local ofSoundStream::Feed* ofSoundStream::Feed::ofThisThread = nullptr;

// The feed goes after the stream: RtAudio's thread reads it until the stream is closed.
struct ofSoundStream::Device {
    std::shared_ptr<Feed> feed;
    std::unique_ptr<RtAudio> audio;

    // Opens and starts a stream on the first audio system that gives one; null when none does, with
    // each system and its reason in `tried`.
    static std::shared_ptr<Device> open(const std::shared_ptr<Feed>& feed, int deviceId, int sampleRate,
                                        int bufferSize, int nBuffers, std::string& tried);

    void stop() {
        if (!audio || !audio->isStreamRunning())
            return;
        try {
            audio->stopStream();
        } catch (const RtAudioError& error) {
            ofLogError("ofSoundStream") << withoutFinalStop(error.what());
        }
    }

    void close() {
        stop();
        try {
            if (audio && audio->isStreamOpen())
                audio->closeStream();
        } catch (const RtAudioError& error) {
            ofLogError("ofSoundStream") << withoutFinalStop(error.what());
        }
        // Whatever closeStream managed, RtAudio's destructor ends the callback thread.
        audio.reset();
    }
};

// What a stream being opened on a thread of its own hands back. Start-up waits for it only so long;
// once it has given up, the opener closes whatever stream it gets after all.
struct ofSoundStream::Opening {
    std::mutex guard;
    bool done = false; // guarded, as the rest
    bool abandoned = false;
    std::shared_ptr<Device> device;
    std::string tried;
};

ofSoundStream::ofSoundStream() : feed_(std::make_shared<Feed>()) {}

ofSoundStream::~ofSoundStream() {
    close();
}

void ofSoundStream::setDeviceID(int id) {
    deviceId_ = std::max(id, 0);
}

bool ofSoundStream::setup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize,
                          int nBuffers) {
    close();
    // A feed of its own for the new stream: one left behind may still read the old one.
    auto feed = std::make_shared<Feed>();
    feed->outputChannels = std::max(nOutputChannels, 0);
    feed->inputChannels = std::max(nInputChannels, 0);
    feed->receiver.store(receiver_);
    feed_ = feed;

    keepAlsaQuiet();
    auto opening = std::make_shared<Opening>();
    ofDeviceThread opener([opening, feed, deviceId = deviceId_, sampleRate, bufferSize, nBuffers] {
        std::string tried;
        std::shared_ptr<Device> device =
            Device::open(feed, deviceId, sampleRate, bufferSize, nBuffers, tried);
        {
            std::lock_guard<std::mutex> lock(opening->guard);
            if (!opening->abandoned) {
                opening->device = std::move(device);
                opening->tried = std::move(tried);
                opening->done = true;
                return;
            }
        }
        if (device)
            device->close();
    });
    // Past openWait, or past exitWait once a termination signal has come, the opener is left behind.
    opener.waitFor(openWait, ofTerminationSignals::logCaught, ofDeviceThread::exitWait);
    bool answered;
    {
        std::lock_guard<std::mutex> lock(opening->guard);
        answered = opening->done;
        opening->abandoned = true;
    }
    if (answered && opening->device) {
        device_ = opening->device;
        return true;
    }
    const char* missing = feed->inputChannels > 0 ? "no microphone" : "no sound output";
    if (answered) {
        ofLogError("ofSoundStream") << missing << ", going on without it; tried " << opening->tried;
    } else {
        // A stream the opener gets after all is closed by it.
        leaveFeedBehind();
        ofLogError("ofSoundStream") << missing << ", going on without it; the audio system did not answer";
    }
    return false;
}

std::shared_ptr<ofSoundStream::Device> ofSoundStream::Device::open(const std::shared_ptr<Feed>& feed,
                                                                   int deviceId, int sampleRate,
                                                                   int bufferSize, int nBuffers,
                                                                   std::string& tried) {
    for (RtAudio::Api api : {RtAudio::LINUX_ALSA, RtAudio::LINUX_PULSE}) {
        const bool byServer = api == RtAudio::LINUX_PULSE;
        const std::string name = byServer ? "PulseAudio" : "ALSA";
        if (!tried.empty())
            tried += "; ";
        if (!isCompiledIn(api)) {
            tried += name + ": not built into RtAudio";
            continue;
        }
        if (byServer) {
            const std::string problem = ofSoundServer::whyNoStream();
            if (!problem.empty()) {
                tried += name + ": " + problem;
                continue;
            }
        }
        auto audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        try {
            RtAudio::StreamParameters output;
            output.nChannels = feed->outputChannels;
            if (feed->outputChannels > 0)
                output.deviceId = byServer ? audio->getDefaultOutputDevice() : deviceId;
            RtAudio::StreamParameters input;
            input.nChannels = feed->inputChannels;
            if (feed->inputChannels > 0)
                input.deviceId = byServer ? audio->getDefaultInputDevice() : deviceId;
            RtAudio::StreamOptions options;
            options.flags = RTAUDIO_SCHEDULE_REALTIME;
            options.numberOfBuffers = std::max(nBuffers, 0);
            options.streamName = "Quillmere";
            unsigned int frames = std::max(bufferSize, 0);

            audio->openStream(feed->outputChannels > 0 ? &output : nullptr,
                              feed->inputChannels > 0 ? &input : nullptr, RTAUDIO_FLOAT32,
                              std::max(sampleRate, 0), &frames, &ofSoundStream::onAudioBlock, feed.get(),
                              &options, &Feed::onError);
            audio->startStream();
            return std::make_shared<Device>(Device{feed, std::move(audio)});
        } catch (const RtAudioError& error) {
            tried += name;
            if (!byServer)
                tried += " device " + std::to_string(deviceId) + " (" +
                         std::to_string(audio->getDeviceCount()) + " listed)";
            tried += ": " + withoutFinalStop(error.what());
        }
    }
    return nullptr;
}

void ofSoundStream::setInput(ofBaseSoundInput* input) {
    receiver_ = input;
    feed_->setReceiver(input);
}

void ofSoundStream::setInput(ofBaseSoundInput& input) {
    setInput(&input);
}

void ofSoundStream::start() {
    if (!device_ || !device_->audio->isStreamOpen() || device_->audio->isStreamRunning())
        return;
    try {
        device_->audio->startStream();
    } catch (const RtAudioError& error) {
        ofLogError("ofSoundStream") << withoutFinalStop(error.what());
    }
}

void ofSoundStream::stop() {
    if (device_ && device_->audio->isStreamRunning())
        runOnDevice(&Device::stop, "stop", stopWait);
}

void ofSoundStream::close() {
    if (device_ && runOnDevice(&Device::close, "close", ofDeviceThread::exitWait))
        device_.reset();
}

// The device thread holds the stream too: a stream left behind is closed by it, if it ever gets past
// the call it is stuck in, and the feed lives as long as that stream.
bool ofSoundStream::runOnDevice(void (Device::*step)(), const char* doing, std::chrono::milliseconds limit) {
    ofDeviceThread worker([device = device_, step] { ((*device).*step)(); });
    if (worker.waitFor(limit))
        return true;
    ofLogWarning("ofSoundStream") << device_->feed->device() << " did not " << doing << " within "
                                  << limit.count() << " ms; left behind";
    device_.reset();
    leaveFeedBehind();
    return false;
}

// A stream left behind keeps its feed, now leading nowhere; the receiver stays for the next setup.
void ofSoundStream::leaveFeedBehind() {
    feed_->setReceiver(nullptr);
    feed_ = std::make_shared<Feed>();
    feed_->receiver.store(receiver_);
}

void ofSoundStream::deliverInput(float* samples, int bufferSize, int nChannels) {
    feed_->deliver(samples, bufferSize, nChannels);
}

// Runs on RtAudio's thread: allocates, locks and logs nothing.
int ofSoundStream::onAudioBlock(void* output, void* input, unsigned int frames, double /*streamTime*/,
                                unsigned int /*status*/, void* userData) {
    auto* feed = static_cast<Feed*>(userData);
    Feed::ofThisThread = feed;
    // Stopped from here, RtAudio's thread waits to be started again instead of failing read after
    // read at full speed.
    if (feed->lost)
        return 2;
    const bool freshBlock = !feed->readFailed;
    feed->readFailed = false;
    if (freshBlock)
        feed->failedReadsInARow = 0;
    if (output != nullptr)
        std::memset(output, 0, sizeof(float) * frames * feed->outputChannels);
    // After a failed read the buffer still holds the block before it.
    if (input != nullptr && freshBlock)
        feed->deliver(static_cast<float*>(input), static_cast<int>(frames), feed->inputChannels);
    return 0;
}
