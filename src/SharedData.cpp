/*
 * Implements the shared state's camera setup, background subtraction, key handlers and the name
 * lookups for colours and shapes. A lookup upper-cases its input and scans a fixed table, so
 * matching ignores case. The lists printed for unknown names are separate lower-case arrays.
 * grayBg holds a picture only after subtractBackground has run once with learnBackground set.
 */
#include "SharedData.h"

#include "ofAppRunner.h"
#include "ofUtils.h"

#include <opencv2/imgproc.hpp>

#include <iostream>

namespace {

struct NamedIndex {
    const char* upperName;
    int index;
};

// Several names share an index: "LIGHT BLUE" and "BACKGROUND" both give 3, and "DARK BLUE" and
// "BLUE" both give 5, so twelve names cover the ten palette entries.
const NamedIndex colorNames[] = {
    {"ORANGE", 0},    {"RED", 1},  {"YELLOW", 2}, {"LIGHT BLUE", 3}, {"BACKGROUND", 3}, {"GREEN", 4},
    {"DARK BLUE", 5}, {"BLUE", 5}, {"PURPLE", 6}, {"WHITE", 7},      {"GREY", 8},       {"PINK", 9},
};

const NamedIndex shapeNames[] = {
    {"CIRCLE", 0}, {"CROSS", 1}, {"HEART", 2}, {"HEXAGON", 3}, {"SQUARE", 4}, {"TRIANGLE", 5}, {"ASTERIX", 6},
};

const char* const colorChoices[] = {"orange",    "red",  "yellow", "light blue", "background", "green",
                                    "dark blue", "blue", "purple", "white",      "grey",       "pink"};

const char* const shapeChoices[] = {"circle", "cross", "heart", "hexagon", "square", "triangle", "asterix"};

// Index 0 for a name outside the table: every reader indexes the palette and the shape pictures
// with the result unchecked, so it has to be a valid entry.
constexpr int unknownNameIndex = 0;

template <std::size_t N, std::size_t M>
int lookUp(const std::string& name, const NamedIndex (&table)[N], const char* kind,
           const char* const (&choices)[M]) {
    // Upper-casing lets "light blue" and "Light Blue" both match "LIGHT BLUE"; spaces are kept, so
    // "lightblue" matches nothing.
    const std::string upper = ofToUpper(name);
    for (const NamedIndex& entry : table) {
        if (upper == entry.upperName) {
            return entry.index;
        }
    }
    // The unmatched name is printed as given, not upper-cased.
    std::cout << kind << " Name: " << name << " not recognized, acceptable inputs are:" << std::endl;
    for (const char* choice : choices) {
        std::cout << choice << std::endl;
    }
    return unknownNameIndex;
}

} // namespace

void SharedData::setupCamera(int w, int h) {
    camWidth = w;
    camHeight = h;
    cam.setup(w, h, true);
}

void SharedData::takeNewestFrame() {
    cam.takeNewest(frame);
}

void SharedData::subtractBackground(const cv::Mat& colourPicture) {
    cv::cvtColor(colourPicture, gray, cv::COLOR_BGR2GRAY);
    if (learnBackground) {
        // A buffer of its own: the next conversion into gray must not change the background.
        grayBg = gray.clone();
        learnBackground = false;
    }
    ofxCv::absdiff(gray, grayBg, grayDiff);
    // Set before each search because the '+' and '-' keys may have changed it since the last
    // frame.
    contourFinder.setThreshold(threshold);
    contourFinder.findContours(grayDiff);
    // Applied after the contour search, so the outlines come from the raw difference. Only the
    // picture left in grayDiff is binary: a difference above threshold becomes 255, anything else
    // 0.
    cv::threshold(grayDiff, grayDiff, threshold, 255, cv::THRESH_BINARY);
}

void SharedData::handleDebug(int key) {
    if (key == 'd') {
        debug = !debug;
    }
}

// Any key routed here asks the next subtractBackground to learn its picture as the background.
void SharedData::handleBackground(int) {
    learnBackground = true;
}

void SharedData::handleThreshold(int key) {
    if (key == '+') {
        threshold += 1;
        // Kept within 0 to 255, the range of an 8-bit grey difference; at 255 another '+' leaves
        // it unchanged.
        if (threshold > 255) {
            threshold = 255;
        }
    } else if (key == '-') {
        threshold -= 1;
        if (threshold < 0) {
            threshold = 0;
        }
    }
}

void SharedData::handleUtils(int key) {
    if (key == 'f') {
        ofToggleFullscreen();
    } else if (key == 'm') {
        // cursorHidden records the last request made here and starts false, so the first 'm' hides
        // the cursor and each press after that alternates.
        if (cursorHidden) {
            ofShowCursor();
            cursorHidden = false;
        } else {
            ofHideCursor();
            cursorHidden = true;
        }
    }
}

void SharedData::handlePerformance(int) {}

int SharedData::mapColor(std::string name) {
    return lookUp(name, colorNames, "Color", colorChoices);
}

int SharedData::mapShape(std::string name) {
    return lookUp(name, shapeNames, "Shape", shapeChoices);
}
