#include "AddressSpaceLimit.h"
#include "SanitizerBuild.h"
#include "ofDeviceThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DeviceThread, WorkThatEndsInTimeIsJoinedWithItsStateGone) {
    auto state = std::make_shared<int>(7);
    std::weak_ptr<int> watch = state;
    ofDeviceThread thread([state = std::move(state)] { EXPECT_EQ(*state, 7); });
    EXPECT_TRUE(thread.waitFor(10s));
    EXPECT_FALSE(thread.active());
    EXPECT_TRUE(watch.expired()) << "the work's own state is gone once the wait says it ended";
    EXPECT_TRUE(thread.waitFor(0ms)) << "nothing left to wait for";
}

// A device call that never returns while it is waited for: the wait gives up at its bound, and the
// work, left behind with what it owns, finishes safely whenever the call comes back.
TEST(DeviceThread, AStalledThreadIsLeftBehindAtTheBoundAndFinishesOnItsOwn) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto finished = std::make_shared<std::promise<std::vector<int>>>();
    std::future<std::vector<int>> result = finished->get_future();
    ofDeviceThread thread([released, finished, owned = std::vector<int>{1, 2, 3}] {
        released.wait();
        finished->set_value(owned);
    });

    const Clock::time_point began = Clock::now();
    EXPECT_FALSE(thread.waitFor(50ms));
    const auto waited = Clock::now() - began;
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 5s) << "the wait ends at its bound, not when the work does";
    EXPECT_FALSE(thread.active());

    release->set_value();
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(result.get(), (std::vector<int>{1, 2, 3}));
}

// A long wait (opening a device at start-up) is cut short once the program is asked to end.
TEST(DeviceThread, AWaitIsCutShortOnceHurriedAndAskedNoMore) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ofDeviceThread thread([released] { released.wait(); });
    const Clock::time_point began = Clock::now();
    int asked = 0;
    const auto hurry = [&] { return ++asked >= 5; };
    EXPECT_FALSE(thread.waitFor(std::chrono::seconds(60), hurry, 50ms));
    const auto waited = Clock::now() - began;
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 10s) << "the hurried wait ends at its shorter bound";
    EXPECT_EQ(asked, 5) << "asked again after it said to hurry";
    release.set_value();

    ofDeviceThread quick([] {});
    EXPECT_TRUE(quick.waitFor(
        std::chrono::seconds(60), [] { return true; }, 10s))
        << "work that ends within the hurried bound is joined";
}

TEST(DeviceThread, GoingOutOfScopeWaitsNoLongerThanTheExitBound) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto leftBehind = std::make_shared<std::atomic<bool>>(false);
    const Clock::time_point began = Clock::now();
    {
        ofDeviceThread thread([released, leftBehind] {
            released.wait();
            leftBehind->store(true);
        });
    }
    const auto waited = Clock::now() - began;
    EXPECT_GE(waited, ofDeviceThread::exitWait);
    EXPECT_LT(waited, 200ms) << "the program's exit waits for a device thread no longer";
    release.set_value();
    for (int i = 0; i < 3000 && !leftBehind->load(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(leftBehind->load());
}

TEST(DeviceThread, AMovedThreadIsWaitedForByItsNewOwner) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ofDeviceThread first([ran] { ran->store(true); });
    ofDeviceThread second;
    EXPECT_FALSE(second.active());
    second = std::move(first);
    EXPECT_TRUE(second.active());
    EXPECT_TRUE(second.waitFor(10s));
    EXPECT_TRUE(ran->load());
}

// Out of memory or of threads, no thread can be made: the work never runs, the caller is told so
// and nothing is thrown, so the program goes on without the device.
TEST(DeviceThreadDeathTest, WithoutRoomForAThreadTheWorkNeverRunsAndNothingIsThrown) {
    if (QUILLMERE_ADDRESS_SANITIZER || QUILLMERE_THREAD_SANITIZER)
        GTEST_SKIP() << "a sanitizer's own mappings do not run under an address-space limit";
    EXPECT_EXIT(
        {
            // Less than one thread's stack.
            if (!limitAddressSpaceToRoomOf(std::size_t(1) << 20))
                _exit(2);
            auto ran = std::make_shared<std::atomic<bool>>(false);
            ofDeviceThread thread([ran] { ran->store(true); });
            const bool toldSo = !thread.started() && !thread.active() && thread.waitFor(0ms);
            std::this_thread::sleep_for(50ms);
            _exit(toldSo && !ran->load() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ofDeviceThread thread([] {});
    EXPECT_TRUE(thread.started());
}

} // namespace
