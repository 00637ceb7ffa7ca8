#pragma once
#include "ofBaseSound.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class ofSoundFeed;

// A microphone (and speaker) stream of 32-bit float samples on the audio system's own thread.
// The receiver is handed each input block on that thread; until one is set, blocks are dropped.
//
// A device or sound server can stall in a call that never returns (a microphone that delivers
// nothing keeps the audio system inside its read). Closing therefore waits for it only as long as
// ofDeviceThread::exitWait, and stopping a second: past that the stream is left behind, to finish
// closing if the device ever answers, and this object goes on without one.
class ofSoundStream {
  public:
    // An open stream on an audio system, feeding the ofSoundFeed it was opened with from a thread of
    // its own. It keeps that feed as long as it may call it, and logs its own errors.
    class Device {
      public:
        virtual ~Device() = default;
        virtual bool isRunning() const = 0;
        virtual void start() = 0;
        virtual void stop() = 0;
        // Once it returns, the feed gets nothing more from the device.
        virtual void close() = 0;
    };
    // Opens and starts a stream that feeds `feed`; null when it cannot, with what was tried (each
    // audio system and its reason) in `tried`. It runs on a thread that start-up may leave behind,
    // so it owns whatever it touches.
    using DeviceOpener =
        std::function<std::unique_ptr<Device>(const std::shared_ptr<ofSoundFeed>& feed, std::string& tried)>;

    // The address space opening and running a stream takes. Through a sound server, the client
    // connections ALSA and RtAudio make map memory pools of 64 MiB each (four, 256 MiB, when the
    // server shares memory), and the audio threads take a malloc arena of 64 MiB and three stacks of
    // 8 MiB. Measured: 344 MiB more mapped with a server that shares memory, 152 MiB with one that
    // does not.
    static constexpr std::size_t memoryNeed = std::size_t(384) << 20;

    ofSoundStream();
    ~ofSoundStream(); // closes, so no block arrives once the stream is gone

    ofSoundStream(const ofSoundStream&) = delete;
    ofSoundStream& operator=(const ofSoundStream&) = delete;

    // The device for the next setup, in the audio system's numbering; see ofSoundStream.cpp.
    void setDeviceID(int id);

    // Opens and starts the stream: the device by its id on ALSA, else the sound server's defaults on
    // PulseAudio. On failure logs one error line naming what was tried, with each audio system's
    // error text, and returns false; the program then runs without sound. So it does, without trying,
    // when the address space has too little room left for a stream beside what the running program
    // keeps. An audio system that does not answer is given up after a few seconds, or soon after a
    // termination signal; once the program is to end, nothing is opened. A device lost while the
    // stream runs (unplugged, its sound server gone) is said once in the log, and the stream stops.
    bool setup(int nOutputChannels, int nInputChannels, int sampleRate, int bufferSize, int nBuffers);
    // The same with the stream `openDevice` opens instead of an audio system's.
    bool setup(int nOutputChannels, int nInputChannels, DeviceOpener openDevice);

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
    struct Opening;

    bool runOnDevice(void (Device::*step)(), const char* doing, std::chrono::milliseconds limit);
    void leaveFeedBehind();

    std::shared_ptr<Device> device_;
    std::shared_ptr<ofSoundFeed> feed_;
    ofBaseSoundInput* receiver_ = nullptr;
    int deviceId_ = 0;
};
