#include "ofSoundStream.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

// Device ids are RtAudio's: 0 .. getDeviceCount() - 1 within one audio system. ALSA's run over the
// cards in order and over each card's PCM devices, with ALSA's "default" device last. On the board the
// built-in card's analogue (hw:0,0) and HDMI (hw:0,1) outputs come first, so id 2 is the first PCM of
// the second card (hw:1,0): the USB microphone.
// PulseAudio lists the sound server's sinks and sources in an order of its own, so when the stream
// falls back to it, it takes the server's default devices whatever the id.

static_assert(std::atomic<ofBaseSoundInput*>::is_always_lock_free, "the audio thread must not lock");

namespace {

bool isCompiledIn(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// Errors after the stream is running (a device unplugged, an overrun the system cannot recover from)
// come here on the audio thread; RtAudio has already stopped the stream.
void reportStreamError(RtAudioError::Type type, const std::string& text) {
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING)
        return;
    std::cerr << text << '\n';
}

} // namespace

ofSoundStream::ofSoundStream() = default;

ofSoundStream::~ofSoundStream() {
    close();
}

void ofSoundStream::setDeviceID(int id) {
    deviceId_ = std::max(id, 0);
}

bool ofSoundStream::setup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize,
                          int nBuffers) {
    close();
    // The callback reads these; they change only while no stream is open.
    outputChannels_ = std::max(nOutputChannels, 0);
    inputChannels_ = std::max(nInputChannels, 0);

    std::string errors;
    for (RtAudio::Api api : {RtAudio::LINUX_ALSA, RtAudio::LINUX_PULSE}) {
        if (!isCompiledIn(api)) {
            errors += "RtAudio: no " + RtAudio::getApiDisplayName(api) + " support built in\n";
            continue;
        }
        auto audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        try {
            const bool byServer = api == RtAudio::LINUX_PULSE;
            RtAudio::StreamParameters output;
            output.nChannels = outputChannels_;
            if (outputChannels_ > 0)
                output.deviceId = byServer ? audio->getDefaultOutputDevice() : deviceId_;
            RtAudio::StreamParameters input;
            input.nChannels = inputChannels_;
            if (inputChannels_ > 0)
                input.deviceId = byServer ? audio->getDefaultInputDevice() : deviceId_;
            RtAudio::StreamOptions options;
            options.flags = RTAUDIO_SCHEDULE_REALTIME;
            options.numberOfBuffers = std::max(nBuffers, 0);
            options.streamName = "Quillmere";
            unsigned int frames = std::max(bufferSize, 0);

            audio->openStream(outputChannels_ > 0 ? &output : nullptr, inputChannels_ > 0 ? &input : nullptr,
                              RTAUDIO_FLOAT32, std::max(sampleRate, 0), &frames, &ofSoundStream::onAudioBlock,
                              this, &options, &reportStreamError);
            audio->startStream();
            audio_ = std::move(audio);
            return true;
        } catch (const RtAudioError& error) {
            errors += RtAudio::getApiDisplayName(api) + ": " + error.what() + '\n';
        }
    }
    std::cerr << errors;
    return false;
}

void ofSoundStream::setInput(ofBaseSoundInput* input) {
    receiver_.store(input, std::memory_order_release);
}

void ofSoundStream::setInput(ofBaseSoundInput& input) {
    setInput(&input);
}

void ofSoundStream::start() {
    if (!audio_ || !audio_->isStreamOpen() || audio_->isStreamRunning())
        return;
    try {
        audio_->startStream();
    } catch (const RtAudioError& error) {
        std::cerr << error.what() << '\n';
    }
}

void ofSoundStream::stop() {
    if (!audio_ || !audio_->isStreamRunning())
        return;
    try {
        audio_->stopStream();
    } catch (const RtAudioError& error) {
        std::cerr << error.what() << '\n';
    }
}

void ofSoundStream::close() {
    if (!audio_)
        return;
    stop();
    try {
        if (audio_->isStreamOpen())
            audio_->closeStream();
    } catch (const RtAudioError& error) {
        std::cerr << error.what() << '\n';
    }
    // Whatever closeStream managed, RtAudio's destructor ends the callback thread.
    audio_.reset();
}

void ofSoundStream::deliverInput(float* samples, int bufferSize, int nChannels) {
    ofBaseSoundInput* receiver = receiver_.load(std::memory_order_acquire);
    if (receiver == nullptr || samples == nullptr || bufferSize <= 0)
        return;
    receiver->audioIn(samples, bufferSize, nChannels);
}

int ofSoundStream::onAudioBlock(void* output, void* input, unsigned int frames, double /*streamTime*/,
                                unsigned int /*status*/, void* stream) {
    auto* self = static_cast<ofSoundStream*>(stream);
    if (output != nullptr)
        std::memset(output, 0, sizeof(float) * frames * self->outputChannels_);
    if (input != nullptr)
        self->deliverInput(static_cast<float*>(input), static_cast<int>(frames), self->inputChannels_);
    return 0;
}
