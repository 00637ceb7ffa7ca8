#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A thread that talks to a device or a server, which can stall in a call that never returns (a
// microphone that delivers nothing, a camera that stops, a module still loading). It is waited for
// only so long: past that it is left behind and the program goes on, or ends, without it. Its work
// must therefore own whatever it touches (hold it by shared pointer or by value), never borrow from
// the object that started it.
class ofDeviceThread {
  public:
    // How long the program's exit waits for each device thread before leaving it behind: a frame or
    // a sound block is never longer, and a device that answers closes well within it.
    static constexpr std::chrono::milliseconds exitWait{60};

    ofDeviceThread() = default;
    // Starts the work on a thread of its own. When no thread can be made (the process is out of
    // memory or of threads), the work never runs and started() says so; nothing is thrown.
    explicit ofDeviceThread(std::function<void()> work);
    ~ofDeviceThread(); // waits as waitFor(exitWait) does
    ofDeviceThread(ofDeviceThread&&) noexcept = default;
    ofDeviceThread& operator=(ofDeviceThread&& other) noexcept;
    ofDeviceThread(const ofDeviceThread&) = delete;
    ofDeviceThread& operator=(const ofDeviceThread&) = delete;

    // Waits up to `limit` for the work to end. True when it ended (or there was none): the thread
    // is joined. False when it still runs: it is left behind, and this object holds nothing more.
    bool waitFor(std::chrono::milliseconds limit);
    // The same, but from the moment `hurry()` first says so (it is asked every few milliseconds),
    // the wait ends no later than `hurriedLimit` after it: the program was asked to end meanwhile.
    bool waitFor(std::chrono::milliseconds limit, const std::function<bool()>& hurry,
                 std::chrono::milliseconds hurriedLimit);
    bool active() const { return thread_.joinable(); }
    bool started() const { return started_; }

  private:
    struct Ending {
        std::mutex guard;
        std::condition_variable ended;
        bool done = false; // guarded by `guard`
    };
    std::shared_ptr<Ending> ending_;
    std::thread thread_;
    bool started_ = false;
};
