// Feeds arbitrary bytes to the players-file reader as "Users.json", through the same road start-up
// takes: the file in a data folder, parsed, logged, and each entry turned into a player.
#include "FuzzDataFolder.h"
#include "PlayersFile.h"
#include "SharedData.h"
#include "ofLog.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The folder holds only the players file: no portrait is ever found, so every entry takes the
// failure road and the run never waits on a picture decoder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::setUp("players-fuzz");
    // As start-up leaves it when the reader runs.
    ofSetLogLevel(OF_LOG_VERBOSE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::writeDataFile("Users.json", data, size);
    auto shared = std::make_unique<SharedData>();
    readPlayersFile(*shared);
    return 0;
}
