#pragma once
#include "ofBaseSound.h"

#include <rtaudio/RtAudio.h>

#include <atomic>
#include <string>

// What the audio system's thread does for one stream: it hands each fresh input block to the
// receiver, counts failed reads, and says once in the log when the device is lost. The two static
// functions are the ones the audio system is given, called on the stream's own thread. A feed lives
// as long as the stream it serves.
class ofSoundFeed {
  public:
    ofSoundFeed(int outputChannels, int inputChannels);
    ofSoundFeed(const ofSoundFeed&) = delete;
    ofSoundFeed& operator=(const ofSoundFeed&) = delete;

    int outputChannels() const { return outputChannels_; }
    int inputChannels() const { return inputChannels_; }
    // "the microphone" or "the sound output", for the log.
    const char* device() const { return inputChannels_ > 0 ? "the microphone" : "the sound output"; }

    // Hands one block of interleaved samples to the receiver, if there is one.
    void deliver(float* samples, int frames, int channels);
    // Once this returns, the previous receiver is no longer inside audioIn and gets no more blocks.
    // Not for use from within audioIn.
    void setReceiver(ofBaseSoundInput* input);

    // The audio callback, `feed` being the stream's ofSoundFeed: silences the output and hands the
    // input on. Allocates, locks and logs nothing. Returns 2, which stops the stream, once the device
    // is lost.
    static int onAudioBlock(void* output, void* input, unsigned int frames, double streamTime,
                            RtAudioStreamStatus status, void* feed);
    // The error callback. On a stream's own thread an error is a failed read of that stream; on any
    // other thread it is of a call the program made, and anything above a warning is logged.
    static void onError(RtAudioError::Type type, const std::string& text);

  private:
    std::atomic<ofBaseSoundInput*> receiver_{nullptr};
    std::atomic<int> delivering_{0}; // blocks being handed to the receiver right now
    const int outputChannels_;
    const int inputChannels_;
    // The audio thread's alone.
    bool readFailed_ = false; // since the last block
    int failedReadsInARow_ = 0;
    bool lost_ = false;
};

// An audio system's error text as the end of a log line: without its closing full stop or line break.
std::string ofSoundErrorText(std::string text);
