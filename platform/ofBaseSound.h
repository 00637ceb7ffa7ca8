#pragma once

// Receives microphone blocks on the audio thread: bufferSize frames of nChannels interleaved samples.
class ofBaseSoundInput {
  public:
    virtual ~ofBaseSoundInput() = default;
    virtual void audioIn(float* /*input*/, int /*bufferSize*/, int /*nChannels*/) {}
};

// Fills speaker blocks on the audio thread: bufferSize frames of nChannels interleaved samples.
class ofBaseSoundOutput {
  public:
    virtual ~ofBaseSoundOutput() = default;
    virtual void audioOut(float* /*output*/, int /*bufferSize*/, int /*nChannels*/) {}
};
