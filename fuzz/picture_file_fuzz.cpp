// Feeds arbitrary bytes to the picture loader through the road start-up takes for the shape, menu
// and portrait pictures: a file in the data folder, loaded into an ofImage with a GL context
// current, so a picture that loads is also scaled to the largest texture and uploaded.
#include "FuzzDataFolder.h"
#include "ofAppRunner.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofPictureFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::setUp("picture-fuzz");
    ofSetLogLevel(OF_LOG_VERBOSE);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ofSetupOpenGL(64, 64, OF_WINDOW);
    // Headers may claim up to the limit and decoders fill what the data lacks: a lower limit keeps
    // every input quick and well inside the fuzzer's memory limit, while a picture wider than the
    // largest texture still fits in it.
    ofSetPictureMemoryLimitForTests(std::size_t(32) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::writeDataFile("Circle.png", data, size);
    ofImage picture;
    picture.loadImage("Circle.png");
    return 0;
}
