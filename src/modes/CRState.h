#pragma once
#include "SharedData.h"
#include "State.h"
#include "ofBaseSound.h"
#include "ofSoundStream.h"

#include <atomic>
#include <string>

// "cr": one large shape in a palette colour that changes colour and shape after every loud sound.
// It also owns the program's microphone: its detector runs on the audio thread in every mode and
// counts each loud sound in the shared `counter`, which the sound wheel reads.
class CRState : public State<SharedData>, public ofBaseSoundInput {
  public:
    // The microphone stream: the board's USB microphone, mono, in blocks of 512 samples.
    static constexpr int microphoneDevice = 2;
    static constexpr int sampleRate = 44100;
    static constexpr int blockSize = 512;
    // The detector's start values.
    static constexpr float startThreshold = 0.7f;
    static constexpr int startMinGapSamples = 13230; // 0.3 s

    ~CRState() override;

    void setup() override;
    void update() override;
    void draw() override;
    const std::string getName() override;
    void mousePressed(int x, int y, int button) override;
    void keyPressed(int key) override;

    // The loud-sound detector, on the audio thread. Never allocates, locks, logs or calls the platform.
    void audioIn(float* input, int bufferSize, int nChannels) override;
    void tryToSwap();
    // One change of colour and shape, on the main thread.
    void swap();

    ofSoundStream soundStream;
    float loudThreshold = 0;
    float peak = 0;              // audio thread only
    int samplesSinceTrigger = 0; // audio thread only
    int minGapSamples = 0;
    int shapeIndex = 0;
    int colorIndex = 0;
    // Raised by the audio thread, served and cleared by update(): a flag, so many sounds make one change.
    std::atomic<bool> swapRequested{false};

  private:
    void stepShape();
};
