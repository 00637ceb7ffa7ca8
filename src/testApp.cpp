/*
 * Starts the program. setup fills the mode machine's shared data: camera size, fonts, colour
 * palette, shape pictures, players, background and contour-finder limits. It then registers every
 * mode and enters the menu. After that the machine's listeners carry keys and presses to the
 * current mode. This object itself only sets the draw colour, prints a line on each press and
 * prints "stopping" when the program exits.
 */
#include "testApp.h"

#include "CRState.h"
#include "FlowState.h"
#include "MirrorState.h"
#include "OptionsState.h"
#include "PlayersFile.h"
#include "SoundWheelState.h"
#include "SpaceState.h"
#include "SplashState.h"
#include "ofGraphics.h"
#include "ofLog.h"

#include <iostream>
#include <string>

namespace {

const int cameraWidth = 320;
const int cameraHeight = 240;
const char* const fontFile = "Futura.ttc";
const int nameFontSize = 128;
const int textFontSize = 32;

// A stem's position is the shape's index in shapes and shapesRev, so index 0 is the circle and
// index 2 the heart.
const char* const shapeFileStems[SharedData::shapeCount] = {"Circle", "Cross",    "Heart",  "Hexagon",
                                                            "Square", "Triangle", "Asterix"};

void loadFont(ofTrueTypeFont& font, int size) {
    font.loadFont(fontFile, size, true, false, false, 0.3f, 0);
}

// Indices 0 to 9 are set. Index 3 becomes the background in setup, and index 7 is white.
void assignPalette(ofColor (&palette)[SharedData::paletteSize]) {
    palette[0] = ofColor(232, 135, 57);
    palette[1] = ofColor(214, 38, 49);
    palette[2] = ofColor(255, 213, 0);
    palette[3] = ofColor(195, 229, 239);
    palette[4] = ofColor(170, 203, 93);
    palette[5] = ofColor(0, 122, 195);
    palette[6] = ofColor(177, 84, 194);
    palette[7] = ofColor(255, 255, 255);
    palette[8] = ofColor(127, 127, 127);
    palette[9] = ofColor(248, 200, 212);
}

void loadShapePictures(SharedData& shared) {
    for (int i = 0; i < SharedData::shapeCount; ++i) {
        shared.shapes[i].loadImage(std::string(shapeFileStems[i]) + ".png");
    }
    // Every plain picture loads before any reversed one, so failed loads report in that order.
    for (int i = 0; i < SharedData::shapeCount; ++i) {
        shared.shapesRev[i].loadImage(std::string(shapeFileStems[i]) + "_rev.png");
    }
}

} // namespace

void testApp::setup() {
    ofSetLogLevel(OF_LOG_VERBOSE);
    // Everything logs verbosely except the module named ofThread, which logs errors only.
    ofSetLogLevel("ofThread", OF_LOG_ERROR);

    modeMachine.addKeyListeners();
    modeMachine.addMouseListeners();

    SharedData& shared = modeMachine.getSharedData();
    shared.camWidth = cameraWidth;
    shared.counter = 0;
    shared.camHeight = cameraHeight;
    shared.cursorHidden = false;

    loadFont(shared.nameFont, nameFontSize);
    shared.setupCamera(cameraWidth, cameraHeight);
    shared.showNames = false;
    assignPalette(shared.palette);
    loadShapePictures(shared);
    readPlayersFile(shared);

    shared.background = shared.palette[3];
    shared.debug = false;
    shared.threshold = 20.0f;
    shared.learnBackground = true;

    // Both fonts come from the same file with the same options and differ only in size: 128 for
    // names, 32 for text.
    loadFont(shared.font, textFontSize);

    shared.contourFinder.setMinAreaRadius(10);
    // camWidth must be set before this line. At 320 the largest outline radius is 160.
    shared.contourFinder.setMaxAreaRadius(static_cast<float>(shared.camWidth / 2));
    shared.contourFinder.setInvert(false);

    ofBackground(shared.background);

    registerModes();
    // The menu is entered only after every mode is registered.
    modeMachine.changeState("splash");
}

// Every mode is set up here, once the shared state above is complete, in the order "splash",
// "options", "flow", "cr", "space", "soundWheel", "mirror".
void testApp::registerModes() {
    modeMachine.addState<SplashState>();
    modeMachine.addState(std::shared_ptr<State<SharedData>>(new OptionsState));
    modeMachine.addState(std::shared_ptr<State<SharedData>>(new FlowState));
    modeMachine.addState<CRState>();
    modeMachine.addState<SpaceState>();
    modeMachine.addState(std::shared_ptr<State<SharedData>>(new SoundWheelState));
    modeMachine.addState(std::shared_ptr<State<SharedData>>(new MirrorState));
}

void testApp::draw() {
    ofSetColor(0, 0, 0);
}

void testApp::exit() {
    // This is the last line printed when the program ends. The bad-data tests expect the output to
    // finish with it.
    std::cout << "stopping" << std::endl;
}

void testApp::mousePressed(int, int, int) {
    std::cout << "Mouse Pressed in testApp!" << std::endl;
}
