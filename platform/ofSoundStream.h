#pragma once
#include "ofBaseSound.h"

#include <atomic>
#include <memory>

class RtAudio;

// A microphone (and speaker) stream of 32-bit float samples on the audio system's own thread.
// The receiver is handed each input block on that thread; until one is set, blocks are dropped.
class ofSoundStream {
  public:
    ofSoundStream();
    ~ofSoundStream(); // stops and closes, so no block arrives once the stream is gone

    ofSoundStream(const ofSoundStream&) = delete;
    ofSoundStream& operator=(const ofSoundStream&) = delete;

    // The device for the next setup, in the audio system's numbering; see ofSoundStream.cpp.
    void setDeviceID(int id);

    // Opens and starts the stream: the device by its id on ALSA, else the sound server's defaults on
    // PulseAudio. On failure logs one error line naming what was tried, with each audio system's
    // error text, and returns false; the program then runs without sound.
    bool setup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize, int nBuffers);

    void setInput(ofBaseSoundInput* input);
    void setInput(ofBaseSoundInput& input);

    void start();
    void stop();
    void close();

    // The audio thread's receiver path: hands one block of interleaved samples to the receiver.
    void deliverInput(float* samples, int bufferSize, int nChannels);

  private:
    static int onAudioBlock(void* output, void* input, unsigned int frames, double streamTime,
                            unsigned int status, void* stream);

    std::unique_ptr<RtAudio> audio_;
    int deviceId_ = 0;
    int outputChannels_ = 0;
    int inputChannels_ = 0;
    std::atomic<ofBaseSoundInput*> receiver_{nullptr}; // set on the main thread, read per block
};
