/*
 * Plays a sound file through OpenAL. loadSound decodes the whole file with libsndfile into 16-bit
 * samples, puts them in an OpenAL buffer held by a shared Sound, and gives the player a Voice, its
 * own source bound to that buffer. Ownership runs from Voice to Sound to OutputDevice, so a source
 * goes before its buffer, and the buffer before the device and context close. Copies of a player
 * share the buffer but get their own sources. A player with no voice ignores play and stop.
 */
#include "ofSoundPlayer.h"

#include "ofLog.h"
#include "ofUtils.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

const char* const kModule = "ofSoundPlayer";

// The one OpenAL device and context that every player shares. It opens with the first player that
// loads and closes when the last one lets go; its context stays current all that time.
class OutputDevice {
  public:
    // The weak pointer lets the device close once the last holder drops it, after which a later
    // call opens it again. The mutex keeps two simultaneous first loads from opening two devices.
    static std::shared_ptr<OutputDevice> acquire() {
        static std::mutex guard; // guards `shared` only
        static std::weak_ptr<OutputDevice> shared;
        std::lock_guard<std::mutex> lock(guard);
        if (std::shared_ptr<OutputDevice> existing = shared.lock())
            return existing;

        ALCdevice* device = alcOpenDevice(nullptr);
        if (device == nullptr)
            return nullptr;
        ALCcontext* context = alcCreateContext(device, nullptr);
        // If the context cannot be made or made current, everything opened so far is released
        // before returning null.
        if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
            if (context != nullptr)
                alcDestroyContext(context);
            alcCloseDevice(device);
            return nullptr;
        }
        std::shared_ptr<OutputDevice> opened(new OutputDevice(device, context));
        shared = opened;
        return opened;
    }

    ~OutputDevice() {
        // Teardown runs in reverse of the order acquire used: release the context, destroy it,
        // then close the device.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;

  private:
    OutputDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}

    ALCdevice* device_;
    ALCcontext* context_;
};

// 16-bit interleaved samples of a whole file, mono or stereo.
struct DecodedSound {
    std::vector<short> samples;
    int channels = 0;
    int sampleRate = 0;
};

bool decode(const std::string& path, DecodedSound& sound, std::string& problem) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With a null handle, libsndfile reports why the last open failed.
        problem = sf_strerror(nullptr);
        return false;
    }
    // Only mono and stereo 16-bit formats are handed to OpenAL, so any other channel count is
    // refused before reading.
    if (info.channels < 1 || info.channels > 2) {
        problem = std::to_string(info.channels) + " channels; only mono and stereo play";
        sf_close(file);
        return false;
    }
    sound.channels = info.channels;
    sound.sampleRate = info.samplerate;
    // info.frames is what the header claims, and the read may return fewer. For example, 1000
    // frames claimed and 900 read in stereo leaves 1800 samples after the second resize.
    sound.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
    sf_count_t frames = sf_readf_short(file, sound.samples.data(), info.frames);
    sf_close(file);
    sound.samples.resize(static_cast<std::size_t>(frames) * info.channels);
    if (sound.samples.empty()) {
        problem = "no samples in it";
        return false;
    }
    return true;
}

// A decoded sound in an OpenAL buffer; copies of a player share it.
class Sound {
  public:
    static std::shared_ptr<const Sound> create(const DecodedSound& decoded, std::string& problem) {
        std::shared_ptr<OutputDevice> device = OutputDevice::acquire();
        if (!device) {
            problem = "no sound output device";
            return nullptr;
        }
        // Clears any earlier error so that the check below reflects alGenBuffers alone.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            problem = "no OpenAL buffer";
            return nullptr;
        }
        // Wrapped before the upload, so a failed alBufferData still deletes the buffer through
        // ~Sound.
        std::shared_ptr<const Sound> sound(new Sound(std::move(device), buffer));
        alBufferData(buffer, decoded.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     decoded.samples.data(), static_cast<ALsizei>(decoded.samples.size() * sizeof(short)),
                     decoded.sampleRate);
        if (ALenum error = alGetError(); error != AL_NO_ERROR) {
            problem = std::string("OpenAL cannot take the samples: ") + alGetString(error);
            return nullptr;
        }
        return sound;
    }

    ~Sound() { alDeleteBuffers(1, &buffer_); }

    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    ALuint buffer() const { return buffer_; }

  private:
    Sound(std::shared_ptr<OutputDevice> device, ALuint buffer)
        : device_(std::move(device)), buffer_(buffer) {}

    std::shared_ptr<OutputDevice> device_; // outlives the buffer
    ALuint buffer_;
};

} // namespace

// One OpenAL source playing one sound.
class ofSoundPlayer::Voice {
  public:
    static std::unique_ptr<Voice> create(std::shared_ptr<const Sound> sound) {
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            return nullptr;
        // The source keeps playing this one buffer for its whole life.
        alSourcei(source, AL_BUFFER, static_cast<ALint>(sound->buffer()));
        return std::unique_ptr<Voice>(new Voice(std::move(sound), source));
    }

    ~Voice() {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
    }

    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    const std::shared_ptr<const Sound>& sound() const { return sound_; }

    void play() {
        // Rewinding first makes play restart from the beginning, even while the sound is already
        // playing.
        alSourceRewind(source_);
        alSourcePlay(source_);
    }

    void stop() { alSourceStop(source_); }

    bool isPlaying() const {
        // If the query fails, the source reads as stopped.
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

  private:
    Voice(std::shared_ptr<const Sound> sound, ALuint source) : sound_(std::move(sound)), source_(source) {}

    std::shared_ptr<const Sound> sound_; // outlives the source, which must let go of the buffer first
    ALuint source_;
};

ofSoundPlayer::ofSoundPlayer() = default;

ofSoundPlayer::~ofSoundPlayer() = default;

// If no new source can be made, the copy is left unloaded rather than failing.
ofSoundPlayer::ofSoundPlayer(const ofSoundPlayer& other) {
    if (other.voice_)
        voice_ = Voice::create(other.voice_->sound());
}

ofSoundPlayer& ofSoundPlayer::operator=(const ofSoundPlayer& other) {
    if (this != &other) {
        // The new source is made first, and the old voice is destroyed only when it is replaced.
        ofSoundPlayer copy(other);
        voice_ = std::move(copy.voice_);
    }
    return *this;
}

ofSoundPlayer::ofSoundPlayer(ofSoundPlayer&& other) noexcept = default;

ofSoundPlayer& ofSoundPlayer::operator=(ofSoundPlayer&& other) noexcept = default;

// The stream flag is ignored; the whole file is always decoded into memory.
bool ofSoundPlayer::loadSound(const std::string& fileName, bool /*stream*/) {
    // Unloading first means a failed load leaves the player unloaded, not holding the previous
    // sound.
    unloadSound();
    const std::string path = ofToDataPath(fileName);
    DecodedSound decoded;
    std::string problem;
    std::shared_ptr<const Sound> sound;
    if (decode(path, decoded, problem))
        sound = Sound::create(decoded, problem);
    if (sound)
        voice_ = Voice::create(std::move(sound));
    if (!voice_) {
        // The problem is still empty only when decoding and the buffer succeeded but Voice::create
        // failed.
        if (problem.empty())
            problem = "no OpenAL source";
        ofLogError(kModule) << "loadSound(): couldn't load \"" << path << "\": " << problem;
        return false;
    }
    return true;
}

void ofSoundPlayer::unloadSound() {
    voice_.reset();
}

bool ofSoundPlayer::isLoaded() const {
    return voice_ != nullptr;
}

void ofSoundPlayer::play() {
    if (voice_)
        voice_->play();
}

void ofSoundPlayer::stop() {
    if (voice_)
        voice_->stop();
}

bool ofSoundPlayer::getIsPlaying() const {
    return voice_ && voice_->isPlaying();
}
