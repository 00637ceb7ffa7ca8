#pragma once
// What both fuzz targets need around the code they drive: a data folder of their own, output that
// does not flood the terminal, and a quick way to put an input where start-up would find it.
#include "ofUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <unistd.h>

namespace fuzzing {

// Takes whatever the log sends to standard error, so libFuzzer's and the sanitizers' reports, which
// write to the descriptor directly, stay readable.
class DiscardingBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

inline std::string& dataFolder() {
    static std::string folder;
    return folder;
}

inline void removeDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder(), ignored);
}

// One folder per process under $TMPDIR, made the data folder and removed at exit; exits when it
// cannot be made. The program's lines and the log's go nowhere: none of it is wanted on a terminal
// at thousands of inputs a second.
inline void setUp(const char* stem) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("no temporary data folder");
        std::exit(1);
    }
    dataFolder() = pattern;
    std::atexit(removeDataFolder);
    ofSetDataPathRoot(dataFolder());

    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        close(nowhere);
    }
    static DiscardingBuffer discarded;
    std::cerr.rdbuf(&discarded);
}

// Replaces the file `name` in the data folder with the input, without a stream's buffer.
inline void writeDataFile(const std::string& name, const uint8_t* data, std::size_t size) {
    const int fd = open((dataFolder() + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::abort();
    }
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            std::abort();
        }
        written += std::size_t(n);
    }
    close(fd);
}

} // namespace fuzzing
