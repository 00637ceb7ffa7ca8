#include "ofSoundFeed.h"

#include "ofLog.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

static_assert(std::atomic<ofBaseSoundInput*>::is_always_lock_free, "the audio thread must not lock");
static_assert(std::atomic<int>::is_always_lock_free, "the audio thread must not lock");

namespace {

// A single failed read can be an overrun the audio system recovers from; a device or server that is
// gone fails every read, thousands of times a second.
constexpr int failedReadsMeaningLost = 4;

// The feed of the stream whose thread this is, for errors, which the audio system reports without it.
thread_local ofSoundFeed* feedOfThisThread = nullptr;

} // namespace

std::string ofSoundErrorText(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

ofSoundFeed::ofSoundFeed(int outputChannels, int inputChannels)
    : outputChannels_(std::max(outputChannels, 0)), inputChannels_(std::max(inputChannels, 0)) {}

void ofSoundFeed::deliver(float* samples, int frames, int channels) {
    delivering_.fetch_add(1);
    ofBaseSoundInput* input = receiver_.load();
    if (input != nullptr && samples != nullptr && frames > 0)
        input->audioIn(samples, frames, channels);
    delivering_.fetch_sub(1, std::memory_order_release);
}

// Both sides announce themselves before they look at the other, so either the audio thread sees the
// new receiver or this sees the delivery and waits it out: one block's work at most.
void ofSoundFeed::setReceiver(ofBaseSoundInput* input) {
    receiver_.store(input);
    while (delivering_.load() > 0)
        std::this_thread::yield();
}

int ofSoundFeed::onAudioBlock(void* output, void* input, unsigned int frames, double /*streamTime*/,
                              RtAudioStreamStatus /*status*/, void* userData) {
    auto* feed = static_cast<ofSoundFeed*>(userData);
    feedOfThisThread = feed;
    // Stopped from here, the audio system's thread waits to be started again instead of failing read
    // after read at full speed.
    if (feed->lost_)
        return 2;
    const bool freshBlock = !feed->readFailed_;
    feed->readFailed_ = false;
    if (freshBlock)
        feed->failedReadsInARow_ = 0;
    if (output != nullptr)
        std::memset(output, 0, sizeof(float) * frames * feed->outputChannels_);
    // After a failed read the buffer still holds the block before it.
    if (input != nullptr && freshBlock)
        feed->deliver(static_cast<float*>(input), static_cast<int>(frames), feed->inputChannels_);
    return 0;
}

// On a stream's own thread the audio system holds the stream's lock, so a failed read is only
// counted, and the next block stops the stream once the device is lost.
void ofSoundFeed::onError(RtAudioError::Type type, const std::string& text) {
    if (type == RtAudioError::DEBUG_WARNING)
        return;
    ofSoundFeed* feed = feedOfThisThread;
    if (feed == nullptr) {
        if (type != RtAudioError::WARNING)
            ofLogError("ofSoundStream") << ofSoundErrorText(text);
        return;
    }
    feed->readFailed_ = true;
    ++feed->failedReadsInARow_;
    // Any error other than a warning has already stopped the stream.
    if (!feed->lost_ &&
        (type != RtAudioError::WARNING || feed->failedReadsInARow_ >= failedReadsMeaningLost)) {
        feed->lost_ = true;
        // An exception thrown into the audio system's thread would end the program; with no memory
        // left even for the line, the loss goes unsaid.
        try {
            ofLogError("ofSoundStream")
                << feed->device() << " was lost, going on without it: " << ofSoundErrorText(text);
        } catch (const std::exception&) {
        }
    }
}
