#include "ofSoundStream.h"

#include "ofLog.h"
#include "ofSoundServer.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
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
    ofLogError("ofSoundStream") << text;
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

    keepAlsaQuiet();
    std::string tried;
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
            tried += name;
            if (!byServer)
                tried += " device " + std::to_string(deviceId_) + " (" +
                         std::to_string(audio->getDeviceCount()) + " listed)";
            tried += ": " + withoutFinalStop(error.what());
        }
    }
    ofLogError("ofSoundStream") << (inputChannels_ > 0 ? "no microphone" : "no sound output")
                                << ", going on without it; tried " << tried;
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
        ofLogError("ofSoundStream") << withoutFinalStop(error.what());
    }
}

void ofSoundStream::stop() {
    if (!audio_ || !audio_->isStreamRunning())
        return;
    try {
        audio_->stopStream();
    } catch (const RtAudioError& error) {
        ofLogError("ofSoundStream") << withoutFinalStop(error.what());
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
        ofLogError("ofSoundStream") << withoutFinalStop(error.what());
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
