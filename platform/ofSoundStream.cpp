#include "ofSoundStream.h"

#include "ofAddressSpace.h"
#include "ofDeviceThread.h"
#include "ofLog.h"
#include "ofSoundFeed.h"
#include "ofSoundServer.h"
#include "ofTerminationSignals.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// Device ids are RtAudio's: 0 .. getDeviceCount() - 1 within one audio system. ALSA's run over the
// cards in order and over each card's PCM devices, with ALSA's "default" device last. On the board the
// built-in card's analogue (hw:0,0) and HDMI (hw:0,1) outputs come first, so id 2 is the first PCM of
// the second card (hw:1,0): the USB microphone.
// PulseAudio lists the sound server's sinks and sources in an order of its own, so when the stream
// falls back to it, it takes the server's default devices whatever the id.

namespace {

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

// RtAudio and the allocations around it throw when memory runs out, not only RtAudioError.
std::string reasonOf(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return "no memory left";
    return ofSoundErrorText(error.what());
}

// A stream on RtAudio. The feed goes after the stream: RtAudio's thread reads it until the stream is
// closed.
class RtAudioDevice : public ofSoundStream::Device {
  public:
    RtAudioDevice(std::shared_ptr<ofSoundFeed> feed, std::unique_ptr<RtAudio> audio)
        : feed_(std::move(feed)), audio_(std::move(audio)) {}

    bool isRunning() const override { return audio_ && audio_->isStreamRunning(); }

    void start() override {
        if (!audio_ || !audio_->isStreamOpen() || audio_->isStreamRunning())
            return;
        try {
            audio_->startStream();
        } catch (const std::exception& error) {
            ofLogError("ofSoundStream") << reasonOf(error);
        }
    }

    void stop() override {
        if (!isRunning())
            return;
        try {
            audio_->stopStream();
        } catch (const std::exception& error) {
            ofLogError("ofSoundStream") << reasonOf(error);
        }
    }

    void close() override {
        stop();
        try {
            if (audio_ && audio_->isStreamOpen())
                audio_->closeStream();
        } catch (const std::exception& error) {
            ofLogError("ofSoundStream") << reasonOf(error);
        }
        // Whatever closeStream managed, RtAudio's destructor ends the callback thread.
        audio_.reset();
    }

  private:
    std::shared_ptr<ofSoundFeed> feed_;
    std::unique_ptr<RtAudio> audio_;
};

// Opens and starts a stream on the first audio system that gives one; null when none does, with each
// system and its reason in `tried`.
std::unique_ptr<ofSoundStream::Device> openOnAudioSystems(const std::shared_ptr<ofSoundFeed>& feed,
                                                          int deviceId, int sampleRate, int bufferSize,
                                                          int nBuffers, std::string& tried) {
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
        std::unique_ptr<RtAudio> audio;
        try {
            audio = std::make_unique<RtAudio>(api);
            audio->showWarnings(false);
            RtAudio::StreamParameters output;
            output.nChannels = feed->outputChannels();
            if (feed->outputChannels() > 0)
                output.deviceId = byServer ? audio->getDefaultOutputDevice() : deviceId;
            RtAudio::StreamParameters input;
            input.nChannels = feed->inputChannels();
            if (feed->inputChannels() > 0)
                input.deviceId = byServer ? audio->getDefaultInputDevice() : deviceId;
            RtAudio::StreamOptions options;
            options.flags = RTAUDIO_SCHEDULE_REALTIME;
            options.numberOfBuffers = std::max(nBuffers, 0);
            options.streamName = "Quillmere";
            unsigned int frames = std::max(bufferSize, 0);

            audio->openStream(feed->outputChannels() > 0 ? &output : nullptr,
                              feed->inputChannels() > 0 ? &input : nullptr, RTAUDIO_FLOAT32,
                              std::max(sampleRate, 0), &frames, &ofSoundFeed::onAudioBlock, feed.get(),
                              &options, &ofSoundFeed::onError);
            audio->startStream();
            return std::make_unique<RtAudioDevice>(feed, std::move(audio));
        } catch (const std::exception& error) {
            tried += name;
            if (!byServer) {
                tried += " device " + std::to_string(deviceId);
                if (audio)
                    tried += " (" + std::to_string(audio->getDeviceCount()) + " listed)";
            }
            tried += ": " + reasonOf(error);
        }
    }
    return nullptr;
}

} // namespace

// What a stream being opened on a thread of its own hands back. Start-up waits for it only so long;
// once it has given up, the opener closes whatever stream it gets after all.
struct ofSoundStream::Opening {
    std::mutex guard;
    bool done = false; // guarded, as the rest
    bool abandoned = false;
    std::shared_ptr<Device> device;
    std::string whyNone; // what the log line says after "going on without it; "
};

ofSoundStream::ofSoundStream() : feed_(std::make_shared<ofSoundFeed>(0, 0)) {}

ofSoundStream::~ofSoundStream() {
    close();
}

void ofSoundStream::setDeviceID(int id) {
    deviceId_ = std::max(id, 0);
}

bool ofSoundStream::setup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize,
                          int nBuffers) {
    return setup(nOutputChannels, nInputChannels,
                 [deviceId = deviceId_, sampleRate, bufferSize,
                  nBuffers](const std::shared_ptr<ofSoundFeed>& feed, std::string& tried) {
                     keepAlsaQuiet();
                     return openOnAudioSystems(feed, deviceId, sampleRate, bufferSize, nBuffers, tried);
                 });
}

bool ofSoundStream::setup(int nOutputChannels, int nInputChannels, DeviceOpener openDevice) {
    close();
    // A feed of its own for the new stream: one left behind may still read the old one.
    auto feed = std::make_shared<ofSoundFeed>(nOutputChannels, nInputChannels);
    feed->setReceiver(receiver_);
    feed_ = feed;
    // A program asked to end while it starts opens no more devices.
    if (ofTerminationSignals::logCaught())
        return false;
    const char* missing = feed->inputChannels() > 0 ? "no microphone" : "no sound output";
    // Short of room, the sound server's client fails in ways of its own: some calls abort the program,
    // and opening can stall until start-up gives up on it.
    if (!ofAddressSpace::hasRoomBesideReserve(ofSoundStream::memoryNeed)) {
        ofLogError("ofSoundStream") << missing << ", going on without it; no memory left to open it ("
                                    << ofAddressSpace::needBesideReserve(ofSoundStream::memoryNeed) << ")";
        return false;
    }

    auto opening = std::make_shared<Opening>();
    ofDeviceThread opener([opening, feed, openDevice = std::move(openDevice)] {
        std::shared_ptr<Device> device;
        std::string whyNone;
        try {
            std::string tried;
            device = openDevice(feed, tried);
            if (!device)
                whyNone = "tried " + tried;
        } catch (const std::exception& error) {
            whyNone = "opening it failed: " + reasonOf(error);
        }
        {
            std::lock_guard<std::mutex> lock(opening->guard);
            if (!opening->abandoned) {
                opening->device = std::move(device);
                opening->whyNone = std::move(whyNone);
                opening->done = true;
                return;
            }
        }
        if (device)
            device->close();
    });
    if (!opener.started()) {
        ofLogError("ofSoundStream") << missing << ", going on without it; no thread could be made to open it";
        return false;
    }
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
    if (answered) {
        ofLogError("ofSoundStream") << missing << ", going on without it; " << opening->whyNone;
    } else {
        // A stream the opener gets after all is closed by it.
        leaveFeedBehind();
        ofLogError("ofSoundStream") << missing << ", going on without it; the audio system did not answer";
    }
    return false;
}

void ofSoundStream::setInput(ofBaseSoundInput* input) {
    receiver_ = input;
    feed_->setReceiver(input);
}

void ofSoundStream::setInput(ofBaseSoundInput& input) {
    setInput(&input);
}

void ofSoundStream::start() {
    if (device_)
        device_->start();
}

void ofSoundStream::stop() {
    if (device_ && device_->isRunning())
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
    // With no thread to spare, the step is taken here, however long the device holds it.
    if (!worker.started()) {
        ((*device_).*step)();
        return true;
    }
    if (worker.waitFor(limit))
        return true;
    ofLogWarning("ofSoundStream") << feed_->device() << " did not " << doing << " within " << limit.count()
                                  << " ms; left behind";
    device_.reset();
    leaveFeedBehind();
    return false;
}

// A stream left behind keeps its feed, now leading nowhere; the receiver stays for the next setup.
void ofSoundStream::leaveFeedBehind() {
    feed_->setReceiver(nullptr);
    feed_ = std::make_shared<ofSoundFeed>(feed_->outputChannels(), feed_->inputChannels());
    feed_->setReceiver(receiver_);
}

void ofSoundStream::deliverInput(float* samples, int bufferSize, int nChannels) {
    feed_->deliver(samples, bufferSize, nChannels);
}
