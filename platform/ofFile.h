#pragma once
#include <cstddef>
#include <string>

// A whole file read into memory without ever blocking or growing past a limit: only a regular file
// is read, so a directory, FIFO or device reads as missing, and a file larger than the limit is not
// read at all.
struct ofFileBytes {
    enum Outcome { Read, Missing, TooLarge, Unreadable };
    Outcome outcome = Missing;
    std::string bytes; // the contents, when read
};

// The path is used as given: resolve a data-folder name with ofToDataPath first.
ofFileBytes ofReadRegularFile(const std::string& path, std::size_t maxBytes);

// Empty when `path` names a regular file (a symbolic link counts as what it leads to); otherwise why
// not, in a few words ("missing", "a FIFO, not a regular file"). It only looks: nothing is opened.
std::string ofRegularFileProblem(const std::string& path);
