#pragma once
#include <memory>
#include <string>

// Plays one sound file (WAV, FLAC, Ogg Vorbis...) on the program's sound output. A file that cannot
// load, or a machine without sound output, is logged once at load; the player then stays silent.
// Copies share the decoded sound and play independently of each other.
class ofSoundPlayer {
  public:
    ofSoundPlayer();
    ~ofSoundPlayer();
    ofSoundPlayer(const ofSoundPlayer& other);
    ofSoundPlayer& operator=(const ofSoundPlayer& other);
    ofSoundPlayer(ofSoundPlayer&& other) noexcept;
    ofSoundPlayer& operator=(ofSoundPlayer&& other) noexcept;

    // A relative name is read from the data folder. Sounds here are short, so streamed or not the
    // file is decoded whole.
    bool loadSound(const std::string& fileName, bool stream = false);
    void unloadSound();
    bool isLoaded() const;

    void play(); // from the start, also when already playing
    void stop();
    bool getIsPlaying() const;

  private:
    class Voice;
    std::unique_ptr<Voice> voice_;
};
