#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A PulseAudio server of a test's own: started without any configuration, in a folder of its own,
// with only the modules given and the native protocol on a private socket. Stopped when it goes.
class PrivateSoundServer {
  public:
    // Each entry is one module with its arguments, such as "module-null-sink sink_name=speaker". The
    // server's folder stands for "{folder}" in them.
    explicit PrivateSoundServer(const std::vector<std::string>& modules);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // What PULSE_SERVER takes; empty when the server did not start.
    const std::string& address() const { return address_; }
    const std::string& folder() const { return folder_; }

    // How many streams record from the server now; -1 when it cannot be asked.
    int recordingStreams() const;
    // Waits up to `limitMillis` until exactly `count` streams record.
    bool waitForRecordingStreams(int count, int limitMillis = 10000) const;
    // Kills the server at once (SIGKILL), as a crash would: its clients are cut off mid-stream.
    void crash();
    // Stops the server (SIGSTOP), as a hung one: its socket takes connections, but nothing answers.
    void freeze();

  private:
    std::string folder_;
    std::string address_;
    pid_t pid_ = 0;
};

// Points PulseAudio clients at a server address while it lives.
class ScopedSoundServerAddress {
  public:
    explicit ScopedSoundServerAddress(const std::string& address);
    ~ScopedSoundServerAddress();
    ScopedSoundServerAddress(const ScopedSoundServerAddress&) = delete;
    ScopedSoundServerAddress& operator=(const ScopedSoundServerAddress&) = delete;

  private:
    bool hadAddress_ = false;
    std::string previous_;
};
