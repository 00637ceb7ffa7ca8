#pragma once

#include "ofColor.h"
#include "ofImage.h"
#include "ofSoundPlayer.h"
#include "ofTrueTypeFont.h"
#include "ofxCv.h"
#include "ofxCvPiCam.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <string>
#include <vector>

// The state every mode shares: fonts, camera and vision pictures, players, palette, shape pictures
// and the switches the keys change. Numbers start at 0 and switches at false until start-up sets them.
class SharedData {
  public:
    static constexpr int paletteSize = 10;
    static constexpr int shapeCount = 7;

    struct User {
        int shape = 0;
        int color = 0;
        ofImage portrait;
        std::string name;
    };

    void setupCamera(int w, int h);

    // Copies the camera's newest complete frame into `frame`; never waits for a new one.
    void takeNewestFrame();
    bool hasFrame() const { return frame.data != nullptr && frame.total() != 0; }

    // Reads the picture's channels as blue, green, red into `gray`, learns it as `grayBg` when
    // `learnBackground` is set, finds the outlines that differ from the background and leaves
    // their thresholded difference in `grayDiff`.
    void subtractBackground(const cv::Mat& colourPicture);

    void handleDebug(int key);
    void handleBackground(int key);
    void handleThreshold(int key);
    void handleUtils(int key);
    void handlePerformance(int key);

    // A name outside the table prints the accepted names and yields index 0.
    int mapColor(std::string name);
    int mapShape(std::string name);

    void drawDebug();

    ofTrueTypeFont font;
    ofTrueTypeFont nameFont;
    ofxCvPiCam cam;
    cv::Mat frame;
    cv::Mat gray;
    cv::Mat grayBg;
    cv::Mat grayDiff;
    cv::Mat small;
    ofImage image;
    std::vector<User> users;
    User loadingUser;
    bool showNames = false;
    ofxCv::ContourFinder contourFinder;
    ofSoundPlayer sound;
    float threshold = 0;
    int camWidth = 0;
    int camHeight = 0;
    bool learnBackground = false;
    bool debug = false;
    bool videoOn = false;
    // Raised by the microphone's thread for every loud sound; reset and read on the main thread.
    std::atomic<int> counter{0};
    bool cursorHidden = false;
    ofColor palette[paletteSize];
    ofImage shapes[shapeCount];
    ofImage shapesRev[shapeCount];
    ofColor background;
};
