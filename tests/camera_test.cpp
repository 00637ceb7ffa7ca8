#include "CaptureModule.h"
#include "TempDataFolder.h"
#include "ofxCvPiCam.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

cv::Mat frameOf(unsigned char stamp, int width = 320, int height = 240) {
    return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(stamp));
}

bool samePicture(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Every byte of the frame carries the same value.
bool isWhole(const cv::Mat& frame) {
    double lowest = 0, highest = 0;
    cv::minMaxLoc(frame.reshape(1), &lowest, &highest);
    return lowest == highest;
}

TEST(FrameHandOver, EveryTakeIsEmptyBeforeTheFirstFrame) {
    FrameHandOver handOver;
    cv::Mat taken = frameOf(9);
    handOver.takeNewest(taken);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(handOver.framesPublished(), 0u);
}

TEST(FrameHandOver, TakesTheNewestFrameAndKeepsItUntilTheNextDelivery) {
    FrameHandOver handOver;
    cv::Mat first = frameOf(1), second = frameOf(2);
    first.at<cv::Vec3b>(0, 0) = cv::Vec3b(10, 20, 30);

    handOver.publish(first);
    cv::Mat taken, takenAgain;
    handOver.takeNewest(taken);
    handOver.takeNewest(takenAgain);
    ASSERT_EQ(taken.size(), cv::Size(320, 240));
    EXPECT_EQ(taken.type(), CV_8UC3);
    EXPECT_EQ(taken.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(taken.at<cv::Vec3b>(239, 319), cv::Vec3b(1, 1, 1));
    EXPECT_TRUE(samePicture(taken, takenAgain));

    handOver.publish(second);
    handOver.takeNewest(takenAgain);
    EXPECT_TRUE(samePicture(takenAgain, frameOf(2)));
    EXPECT_EQ(taken.at<cv::Vec3b>(239, 319), cv::Vec3b(1, 1, 1)) << "an earlier take changed afterwards";
    EXPECT_EQ(handOver.framesPublished(), 2u);
}

TEST(FrameHandOver, ATakenFrameIsACopyOfItsOwn) {
    FrameHandOver handOver;
    cv::Mat frame = frameOf(5);
    handOver.publish(frame);

    cv::Mat taken;
    handOver.takeNewest(taken);
    taken.setTo(cv::Scalar::all(99));
    handOver.takeNewest(taken);
    EXPECT_TRUE(samePicture(taken, frameOf(5)));
}

TEST(FrameHandOver, PublishingHandsBackTheReplacedBufferInsteadOfCopying) {
    FrameHandOver handOver;
    cv::Mat first = frameOf(1), second = frameOf(2);
    const unsigned char* firstBuffer = first.data;
    const unsigned char* secondBuffer = second.data;

    handOver.publish(first);
    EXPECT_TRUE(first.empty()) << "nothing was published before, so nothing comes back";
    handOver.publish(second);
    EXPECT_EQ(second.data, firstBuffer);

    cv::Mat taken;
    handOver.takeNewest(taken);
    EXPECT_TRUE(samePicture(taken, frameOf(2)));
    EXPECT_NE(taken.data, secondBuffer) << "the take must copy, not share the newest buffer";
}

TEST(FrameHandOver, TakeReusesTheCallersBufferOfTheSameSize) {
    FrameHandOver handOver;
    cv::Mat frame = frameOf(3);
    handOver.publish(frame);
    cv::Mat taken = frameOf(0);
    const unsigned char* buffer = taken.data;
    handOver.takeNewest(taken);
    EXPECT_EQ(taken.data, buffer);
    EXPECT_TRUE(samePicture(taken, frameOf(3)));
}

// The publisher works exactly like the capture thread: it writes each frame into the buffer it got
// back from the previous exchange, then publishes it. A take must never see a mix of two frames.
TEST(FrameHandOver, AFrameIsNeverTakenHalfWritten) {
    FrameHandOver handOver;
    std::atomic<bool> publishing{true};
    std::thread publisher([&] {
        cv::Mat frame;
        for (unsigned stamp = 0; publishing.load(); ++stamp) {
            frame.create(240, 320, CV_8UC3);
            frame.setTo(cv::Scalar::all(stamp % 256));
            handOver.publish(frame);
        }
    });

    // Keeps taking until the takes have seen the publisher move on many times. On a loaded machine
    // (or under a sanitizer) the publisher may not even have started for a long while, so the bound
    // is generous and in time, not in takes.
    constexpr int enoughTakes = 400, enoughChanges = 50;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int takes = 0, broken = 0, changes = 0, lastStamp = -1;
    cv::Mat taken;
    for (; (takes < enoughTakes || changes < enoughChanges) && std::chrono::steady_clock::now() < giveUpAt;
         ++takes) {
        handOver.takeNewest(taken);
        if (taken.empty()) {
            continue;
        }
        if (taken.size() != cv::Size(320, 240) || !isWhole(taken)) {
            ++broken;
        }
        if (taken.at<cv::Vec3b>(0, 0)[0] != lastStamp) {
            ++changes;
            lastStamp = taken.at<cv::Vec3b>(0, 0)[0];
        }
    }
    publishing = false;
    publisher.join();

    EXPECT_EQ(broken, 0) << "of " << takes << " takes";
    EXPECT_GE(changes, enoughChanges);
}

TEST(CapturedFrameConverter, DeliversRedGreenBlueFromOpenCvsBlueGreenRed) {
    CapturedFrameConverter converter(cv::Size(320, 240), true);
    cv::Mat captured(240, 320, CV_8UC3, cv::Scalar(10, 20, 30)); // blue 10, green 20, red 30
    cv::Mat delivered;
    converter.convert(captured, delivered);
    ASSERT_EQ(delivered.size(), cv::Size(320, 240));
    ASSERT_EQ(delivered.type(), CV_8UC3);
    EXPECT_EQ(delivered.at<cv::Vec3b>(120, 160), cv::Vec3b(30, 20, 10));
}

TEST(CapturedFrameConverter, ScalesAnotherDeviceSizeToTheRequestedOne) {
    CapturedFrameConverter converter(cv::Size(320, 240), true);
    cv::Mat captured(480, 640, CV_8UC3, cv::Scalar(0, 0, 200));
    cv::Mat delivered;
    converter.convert(captured, delivered);
    ASSERT_EQ(delivered.size(), cv::Size(320, 240));
    EXPECT_EQ(delivered.at<cv::Vec3b>(0, 0), cv::Vec3b(200, 0, 0));
}

TEST(CapturedFrameConverter, GreyCaptureWeighsRedGreenAndBlue) {
    CapturedFrameConverter converter(cv::Size(320, 240), false);
    cv::Mat captured(240, 320, CV_8UC3, cv::Scalar(0, 0, 255)); // pure red
    cv::Mat delivered;
    converter.convert(captured, delivered);
    ASSERT_EQ(delivered.type(), CV_8UC1);
    EXPECT_EQ(delivered.at<unsigned char>(0, 0), 76); // 0.299 * 255
}

TEST(CapturedFrameConverter, ReusesTheDeliveredBuffer) {
    CapturedFrameConverter converter(cv::Size(320, 240), true);
    cv::Mat captured = frameOf(7);
    cv::Mat delivered = frameOf(0);
    const unsigned char* buffer = delivered.data;
    converter.convert(captured, delivered);
    EXPECT_EQ(delivered.data, buffer);
}

TEST(ofxCvPiCam, ACameraThatCannotOpenLogsWhyAndNeverDelivers) {
    ofxCvPiCam camera;
    camera.setDeviceID(99);
    ::testing::internal::CaptureStderr();
    camera.setup(320, 240, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ error ] ofxCvPiCam: no camera at /dev/video99\n");
    EXPECT_EQ(camera.width, 320);
    EXPECT_EQ(camera.height, 240);

    cv::Mat taken;
    camera.takeNewest(taken);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(camera.handOver().framesPublished(), 0u);
}

TEST(ofxCvPiCam, TakesWhatIsPublishedThroughItsHandOver) {
    ofxCvPiCam camera;
    cv::Mat frame = frameOf(42);
    camera.handOver().publish(frame);
    cv::Mat taken;
    camera.takeNewest(taken);
    EXPECT_TRUE(samePicture(taken, frameOf(42)));
}

// What a stand-in camera shares with its test. It can hold its opening, as a capture module still
// loading does, or its reads, as a camera that stopped delivering does, until the test lets go. A
// held call gives up after a while, so a wait for it shows as a slow failure rather than a hang.
struct StandInFeed {
    static constexpr auto longestHold = 20s;

    std::mutex guard;
    std::condition_variable changed;
    bool holdOpening = false;
    bool holdReads = false;
    // Every read whose number (from 1) is a multiple of this fails; 0 for none.
    int failEvery = 0;
    // The read of this number (from 1) throws, as one that finds no memory for its frame; 0 for none.
    int throwAtRead = 0;
    int openings = 0;
    int reads = 0;
    bool deviceGone = false;

    void letGo() {
        std::lock_guard<std::mutex> lock(guard);
        holdOpening = holdReads = false;
        changed.notify_all();
    }
    bool waitFor(const std::function<bool()>& seen, std::chrono::seconds limit = 30s) {
        std::unique_lock<std::mutex> lock(guard);
        return changed.wait_for(lock, limit, seen);
    }
};

// Delivers 640 x 480 frames, blue 10, green 20, red 30, about 200 a second.
class StandInCamera : public CaptureDevice {
  public:
    explicit StandInCamera(std::shared_ptr<StandInFeed> feed) : feed(std::move(feed)) {}
    ~StandInCamera() override {
        std::lock_guard<std::mutex> lock(feed->guard);
        feed->deviceGone = true;
        feed->changed.notify_all();
    }
    bool read(cv::Mat& frame) override {
        bool fails = false;
        {
            std::unique_lock<std::mutex> lock(feed->guard);
            ++feed->reads;
            fails = feed->failEvery > 0 && feed->reads % feed->failEvery == 0;
            if (feed->reads == feed->throwAtRead)
                throw std::bad_alloc();
            feed->changed.notify_all();
            feed->changed.wait_for(lock, StandInFeed::longestHold, [this] { return !feed->holdReads; });
        }
        std::this_thread::sleep_for(5ms);
        if (fails)
            return false;
        frame.create(480, 640, CV_8UC3);
        frame.setTo(cv::Scalar(10, 20, 30));
        return true;
    }
    double frameWidth() const override { return 640; }
    double frameHeight() const override { return 480; }
    double framesPerSecond() const override { return 200; }

  private:
    std::shared_ptr<StandInFeed> feed;
};

ofxCvPiCam::DeviceOpener openStandIn(std::shared_ptr<StandInFeed> feed) {
    return [feed](const std::atomic<bool>&) -> std::unique_ptr<CaptureDevice> {
        std::unique_lock<std::mutex> lock(feed->guard);
        ++feed->openings;
        feed->changed.notify_all();
        feed->changed.wait_for(lock, StandInFeed::longestHold, [&feed] { return !feed->holdOpening; });
        return std::make_unique<StandInCamera>(feed);
    };
}

// Only the test's own share of the feed is left once the capture thread has ended.
bool captureThreadEnded(const std::shared_ptr<StandInFeed>& feed) {
    for (const Clock::time_point giveUpAt = Clock::now() + 30s; Clock::now() < giveUpAt;) {
        if (feed.use_count() == 1)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(ofxCvPiCam, DeliversTheDevicesFramesAtTheAskedSizeInRedGreenBlueOrder) {
    auto feed = std::make_shared<StandInFeed>();
    ofxCvPiCam camera;
    camera.setup(320, 240, true, openStandIn(feed));
    ASSERT_TRUE(feed->waitFor([&feed] { return feed->reads > 1; }));
    cv::Mat taken;
    for (const Clock::time_point giveUpAt = Clock::now() + 30s; taken.empty() && Clock::now() < giveUpAt;)
        camera.takeNewest(taken);
    ASSERT_EQ(taken.size(), cv::Size(320, 240));
    EXPECT_EQ(taken.at<cv::Vec3b>(120, 160), cv::Vec3b(30, 20, 10));

    camera.close();
    EXPECT_TRUE(captureThreadEnded(feed));
    std::lock_guard<std::mutex> lock(feed->guard);
    EXPECT_TRUE(feed->deviceGone);
}

// A camera whose reads fail now and then (a busy USB bus, a sensor changing its exposure) keeps
// delivering: only a run of failures in a row means it is gone, however many fail over time.
TEST(ofxCvPiCam, KeepsDeliveringWhenReadsFailNowAndThen) {
    auto feed = std::make_shared<StandInFeed>();
    feed->failEvery = 2;
    ofxCvPiCam camera;
    ::testing::internal::CaptureStderr();
    camera.setup(320, 240, true, openStandIn(feed));
    // Far more failures in all than the run that means the camera is gone.
    ASSERT_TRUE(feed->waitFor([&feed] { return feed->reads >= 60; }));
    const uint64_t published = camera.handOver().framesPublished();
    ASSERT_TRUE(feed->waitFor([&feed] { return feed->reads >= 70; }));
    for (const Clock::time_point giveUpAt = Clock::now() + 30s;
         camera.handOver().framesPublished() <= published && Clock::now() < giveUpAt;)
        std::this_thread::sleep_for(1ms);
    EXPECT_GT(camera.handOver().framesPublished(), published) << "frames still come after 30 failed reads";
    camera.close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// What the capture thread meets that throws (no memory for a frame) stops the camera with one line,
// instead of ending the program from that thread.
TEST(ofxCvPiCam, AReadThatThrowsStopsTheCameraWithOneLine) {
    auto feed = std::make_shared<StandInFeed>();
    feed->throwAtRead = 3;
    ofxCvPiCam camera;
    ::testing::internal::CaptureStderr();
    camera.setup(320, 240, true, openStandIn(feed));
    EXPECT_TRUE(captureThreadEnded(feed));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[ error ] ofxCvPiCam: the camera stopped: std::bad_alloc\n");
    EXPECT_EQ(camera.handOver().framesPublished(), 2u);
}

// A capture thread held in its device is left behind rather than waited for, and whatever its
// device brings afterwards never reaches the camera, closed or destroyed: the program's exit waits
// for it no more than 200 ms.
TEST(ofxCvPiCam, EndsPromptlyWhileTheDeviceHoldsTheCaptureThread) {
    struct Case {
        const char* title;
        bool holdOpening, holdReads;
        bool destroy; // the camera goes, as at the program's exit; otherwise it is closed
    };
    for (const Case& c : {Case{"a module still loading, closed", true, false, false},
                          Case{"a module still loading, destroyed", true, false, true},
                          Case{"a camera that stopped delivering, closed", false, true, false},
                          Case{"a camera that stopped delivering, destroyed", false, true, true}}) {
        SCOPED_TRACE(c.title);
        auto feed = std::make_shared<StandInFeed>();
        feed->holdOpening = c.holdOpening;
        feed->holdReads = c.holdReads;
        auto camera = std::make_unique<ofxCvPiCam>();
        camera->setup(320, 240, true, openStandIn(feed));
        ASSERT_TRUE(feed->waitFor([&] { return c.holdOpening ? feed->openings == 1 : feed->reads == 1; }));

        const Clock::time_point began = Clock::now();
        if (c.destroy)
            camera.reset();
        else
            camera->close();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
        EXPECT_LT(took, 200ms) << "took " << took.count() << " ms: it waited for the device";

        feed->letGo();
        ASSERT_TRUE(captureThreadEnded(feed)) << "the thread left behind ends once its device lets go";
        {
            std::lock_guard<std::mutex> lock(feed->guard);
            EXPECT_TRUE(feed->deviceGone);
            EXPECT_EQ(feed->reads, c.holdReads ? 1 : 0) << "a device opened after the end is never read";
        }
        if (camera) {
            EXPECT_EQ(camera->handOver().framesPublished(), 0u);
            cv::Mat taken;
            camera->takeNewest(taken);
            EXPECT_TRUE(taken.empty());
        }
    }
}

} // namespace

// The camera's device libraries come in a module loaded when a camera is set up, not with the program.
TEST(CaptureModule, LoadsFromBesideTheProgramAndOpensNoDeviceThatIsNotThere) {
    const CaptureModule& module = CaptureModule::besideProgram();
    ASSERT_TRUE(module.loaded()) << module.loadError();
    EXPECT_EQ(module.loadError(), "");
    EXPECT_EQ(&CaptureModule::besideProgram(), &module) << "loaded once for the process";
    EXPECT_EQ(module.open(99, 320, 240, 30), nullptr);
}

// Only a regular file is handed to the loader: one that would hold it (a FIFO waits for a writer),
// and anything else that is no module, is refused at once with the reason.
TEST(CaptureModule, AModuleThatCannotLoadSaysWhyPromptlyAndOpensNothing) {
    const TempDataFolder folder("quillmere-capture");
    const std::filesystem::path here = folder.path();
    ASSERT_EQ(mkfifo((here / "fifo.so").c_str(), 0600), 0);
    std::filesystem::create_symlink(here / "fifo.so", here / "link_to_fifo.so");
    std::filesystem::create_directory(here / "folder.so");
    folder.write("not_a_module.so", "not a shared library\n");
    folder.write("empty.so", "");
    // A path that is not absolute is never looked for from the working directory or in the library
    // path, even where it names the real module.
    const std::filesystem::path realModule =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillmere_capture.so";
    ASSERT_TRUE(std::filesystem::exists(realModule));
    const std::filesystem::path relativeName = "." / std::filesystem::relative(realModule);

    struct Case {
        std::filesystem::path path;
        std::string why; // after the path and ": "; empty where the loader's own words follow
    };
    for (const Case& c :
         {Case{here / "missing.so", "missing"}, Case{here / "fifo.so", "a FIFO, not a regular file"},
          Case{here / "link_to_fifo.so", "a FIFO, not a regular file"},
          Case{here / "folder.so", "a directory, not a regular file"},
          Case{"/dev/null", "a device, not a regular file"}, Case{here / "not_a_module.so", ""},
          Case{here / "empty.so", ""},
          Case{relativeName, "the program's own folder is unknown (/proc/self/exe unreadable)"}}) {
        SCOPED_TRACE(c.path);
        std::future<std::unique_ptr<CaptureModule>> loading =
            std::async(std::launch::async, [&c] { return std::make_unique<CaptureModule>(c.path); });
        if (loading.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "still loading after 10 s";
            // A FIFO's reader waits for a writer; one that comes and goes lets it see the end.
            close(open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
        }
        const std::unique_ptr<CaptureModule> module = loading.get();
        EXPECT_FALSE(module->loaded());
        const std::string& error = module->loadError();
        if (c.why.empty()) {
            EXPECT_EQ(error.rfind(c.path.string() + ": ", 0), 0u) << error;
            EXPECT_GT(error.size(), c.path.string().size() + 2) << error;
        } else {
            EXPECT_EQ(error, c.path.string() + ": " + c.why);
        }
        EXPECT_EQ(module->open(0, 320, 240, 30), nullptr);
    }
}
