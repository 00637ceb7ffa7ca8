#pragma once
#include "ofBaseSound.h"

#include <chrono>
#include <memory>

// A microphone (and speaker) stream of 32-bit float samples on the audio system's own thread.
// The receiver is handed each input block on that thread; until one is set, blocks are dropped.
//
// A device or sound server can stall in a call that never returns (a microphone that delivers
// nothing keeps the audio system inside its read). Closing therefore waits for it only as long as
// ofDeviceThread::exitWait, and stopping a second: past that the stream is left behind, to finish
// closing if the device ever answers, and this object goes on without one.
class ofSoundStream {
  public:
    ofSoundStream();
    ~ofSoundStream(); // closes, so no block arrives once the stream is gone

    ofSoundStream(const ofSoundStream&) = delete;
    ofSoundStream& operator=(const ofSoundStream&) = delete;

    // The device for the next setup, in the audio system's numbering; see ofSoundStream.cpp.
    void setDeviceID(int id);

    // Opens and starts the stream: the device by its id on ALSA, else the sound server's defaults on
    // PulseAudio. On failure logs one error line naming what was tried, with each audio system's
    // error text, and returns false; the program then runs without sound. An audio system that does
    // not answer is given up after a few seconds, or soon after a termination signal. A device lost
    // while the stream runs (unplugged, its sound server gone) is said once in the log, and the
    // stream stops.
    bool setup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize, int nBuffers);

    // Once this returns, the previous receiver is no longer inside audioIn and gets no more blocks.
    // The receiver stays for the next setup. Not for use from within audioIn.
    void setInput(ofBaseSoundInput* input);
    void setInput(ofBaseSoundInput& input);

    void start();
    void stop();
    // Once this returns, no block reaches the receiver from this stream, whether or not the device
    // answered in time.
    void close();

    // The audio thread's receiver path: hands one block of interleaved samples to the receiver.
    void deliverInput(float* samples, int bufferSize, int nChannels);

  private:
    struct Feed;   // what the audio thread reads; lives as long as the stream it serves
    struct Device; // an open stream with its feed
    struct Opening;

    static int onAudioBlock(void* output, void* input, unsigned int frames, double streamTime,
                            unsigned int status, void* feed);
    bool runOnDevice(void (Device::*step)(), const char* doing, std::chrono::milliseconds limit);
    void leaveFeedBehind();

    std::shared_ptr<Device> device_;
    std::shared_ptr<Feed> feed_;
    ofBaseSoundInput* receiver_ = nullptr;
    int deviceId_ = 0;
};
