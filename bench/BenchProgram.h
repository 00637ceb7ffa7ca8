#pragma once

#include "BenchSupport.h"
#include "CRState.h"
#include "SharedData.h"
#include "testApp.h"

#include "ofAppRunner.h"
#include "ofGL.h"

#include <opencv2/imgproc.hpp>

#include <memory>
#include <string>
#include <vector>

constexpr int benchProgramWidth = 1280;
constexpr int benchProgramHeight = 720;

// A player walking to and fro in front of a still room, 6 pixels a frame: the picture the camera
// modes are made for, with one moving outline and a flow field around it.
class PlayerFrames {
  public:
    PlayerFrames() {
        const cv::Mat room = cameraFrame(0);
        const int steps = 15;
        for (int step = 0; step < 2 * steps; ++step) {
            const int at = step < steps ? step : 2 * steps - step;
            cv::Mat frame = room.clone();
            cv::ellipse(frame, cv::Point(100 + 6 * at, 130), cv::Size(35, 90), 0, 0, 360,
                        cv::Scalar(40, 40, 60), cv::FILLED);
            frames.push_back(frame);
        }
    }
    const cv::Mat& next() { return frames[i++ % frames.size()]; }

  private:
    std::vector<cv::Mat> frames;
    std::size_t i = 0;
};

// The program as start-up leaves it, with the real data, in a 1280 x 720 window. Its camera and
// microphone are closed again, so only the benchmark's frames arrive, on any machine.
class Program {
  public:
    static Program& get() {
        static Program program;
        return program;
    }

    void enter(const std::string& mode) {
        app->modeMachine.changeState(mode);
        // Enough frames for the optical flow to have a field, and every texture made.
        for (int i = 0; i < 30; ++i) {
            deliver(playerFrames.next());
            ofMainLoop::runPass();
        }
        glFinish();
    }

    // The capture thread's side of the hand-over.
    void deliver(const cv::Mat& frame) {
        frame.copyTo(pending);
        shared().cam.handOver().publish(pending);
    }
    void deliverNext() { deliver(playerFrames.next()); }

    SharedData& shared() { return app->modeMachine.getSharedData(); }
    State<SharedData>& mode() { return *app->modeMachine.getCurrentState(); }
    testApp& application() { return *app; }

  private:
    Program() {
        Quiet quiet;
        openBenchWindow(benchProgramWidth, benchProgramHeight);
        ofHideCursor();
        app = new testApp;
        ofMainLoop::start(app);
        shared().cam.close();
        app->modeMachine.changeState("cr");
        if (auto cr = std::dynamic_pointer_cast<CRState>(app->modeMachine.getCurrentState())) {
            cr->soundStream.close();
        }
        app->modeMachine.changeState("splash");
        // The work a frame takes, not the wait for the display.
        ofSetVerticalSync(false);
    }

    testApp* app = nullptr; // the loop owns it
    PlayerFrames playerFrames;
    cv::Mat pending;
};
