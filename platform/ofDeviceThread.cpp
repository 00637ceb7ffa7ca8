#include "ofDeviceThread.h"

#include <algorithm>
#include <exception>
#include <utility>

ofDeviceThread::ofDeviceThread(std::function<void()> work) {
    try {
        ending_ = std::make_shared<Ending>();
        // The thread keeps its own share of the ending, so it can say it ended after being left behind.
        thread_ = std::thread([ending = ending_, work = std::move(work)]() mutable {
            work();
            // The work's own state goes before the ending is announced, so a waiter that returns true
            // knows nothing of it is left.
            work = nullptr;
            std::lock_guard<std::mutex> lock(ending->guard);
            ending->done = true;
            ending->ended.notify_all();
        });
        started_ = true;
    } catch (const std::exception&) {
        // std::system_error when the thread's stack cannot be mapped, bad_alloc before that.
        ending_.reset();
    }
}

ofDeviceThread::~ofDeviceThread() {
    waitFor(exitWait);
}

ofDeviceThread& ofDeviceThread::operator=(ofDeviceThread&& other) noexcept {
    if (this != &other) {
        waitFor(exitWait);
        ending_ = std::move(other.ending_);
        thread_ = std::move(other.thread_);
        started_ = other.started_;
    }
    return *this;
}

bool ofDeviceThread::waitFor(std::chrono::milliseconds limit) {
    return waitFor(limit, nullptr, limit);
}

bool ofDeviceThread::waitFor(std::chrono::milliseconds limit, const std::function<bool()>& hurry,
                             std::chrono::milliseconds hurriedLimit) {
    using Clock = std::chrono::steady_clock;
    if (!thread_.joinable())
        return true;
    constexpr std::chrono::milliseconds askEvery{10};
    Clock::time_point deadline = Clock::now() + limit;
    bool hurried = false;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(ending_->guard);
        for (;;) {
            const Clock::time_point until =
                hurry && !hurried ? std::min(deadline, Clock::now() + askEvery) : deadline;
            ended = ending_->ended.wait_until(lock, until, [this] { return ending_->done; });
            if (ended || Clock::now() >= deadline)
                break;
            if (hurry && !hurried) {
                lock.unlock();
                hurried = hurry();
                lock.lock();
                if (hurried)
                    deadline = std::min(deadline, Clock::now() + hurriedLimit);
            }
        }
    }
    if (ended)
        thread_.join();
    else
        thread_.detach();
    ending_.reset();
    return ended;
}
