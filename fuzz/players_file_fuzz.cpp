// Feeds arbitrary bytes to the players-file reader as "Users.json", through the same road start-up
// takes: the file in a data folder, parsed, logged, and each entry turned into a player.
#include "PlayersFile.h"
#include "SharedData.h"
#include "ofLog.h"
#include "ofUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace {

// Takes whatever the log sends to standard error, so libFuzzer's and the sanitizers' reports, which
// write to the descriptor directly, stay readable.
class DiscardingBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

DiscardingBuffer discarded;
std::string dataFolder;

void removeDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder, ignored);
}

// The reader prints a line per player and the log repeats the whole document: none of it is
// wanted on a terminal at thousands of inputs a second.
void silenceOutput() {
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        close(nowhere);
    }
    std::cerr.rdbuf(&discarded);
}

// One folder per process, holding only the players file: no portrait is ever found, so every
// entry takes the failure road and the run never waits on a picture decoder.
bool makeDataFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/players-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    dataFolder = pattern;
    std::atexit(removeDataFolder);
    ofSetDataPathRoot(dataFolder);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!makeDataFolder()) {
        std::perror("players_file_fuzz: no temporary data folder");
        std::exit(1);
    }
    silenceOutput();
    // As start-up leaves it when the reader runs.
    ofSetLogLevel(OF_LOG_VERBOSE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream file(dataFolder + "/Users.json", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto shared = std::make_unique<SharedData>();
    readPlayersFile(*shared);
    return 0;
}
