/*
 * Filters log lines by level and writes each one whole. A global atomic level applies unless a
 * level was set for the line's module. shouldPrint is decided once when each ofLog is built, text
 * collects in the object's stream, and the destructor formats and writes a single line: to stderr
 * for error and fatal, otherwise to stdout. One mutex guards both the module map and the write.
 */
#include "ofLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace {

std::atomic<ofLogLevel> globalLevel{OF_LOG_NOTICE};

// Module levels are read from any thread that logs (the camera thread does), so they sit behind a lock;
// the lock also keeps whole lines from interleaving.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, ofLogLevel>& moduleLevels() {
    static std::map<std::string, ofLogLevel> levels;
    return levels;
}

// Becomes true with the first module level and is never cleared; until then levelFor skips the map
// search.
bool hasModuleLevels = false;

ofLogLevel levelFor(const std::string& module) {
    // Lines without a module never take the lock and use the global level.
    if (!module.empty()) {
        std::lock_guard<std::mutex> lock(logMutex());
        if (hasModuleLevels) {
            auto found = moduleLevels().find(module);
            if (found != moduleLevels().end())
                return found->second;
        }
    }
    return globalLevel.load();
}

bool shouldPrint(ofLogLevel level, const std::string& module) {
    // A line whose own level is OF_LOG_SILENT never prints. Otherwise it prints at or above the
    // threshold: WARNING (2) under a NOTICE (1) threshold prints.
    return level < OF_LOG_SILENT && level >= levelFor(module);
}

const char* levelName(ofLogLevel level) {
    switch (level) {
    case OF_LOG_VERBOSE:
        return "verbose";
    case OF_LOG_NOTICE:
        return "notice ";
    case OF_LOG_WARNING:
        return "warning";
    case OF_LOG_ERROR:
        return " error ";
    case OF_LOG_FATAL_ERROR:
        return " fatal ";
    case OF_LOG_SILENT:
        break;
    }
    // Reached for OF_LOG_SILENT and for any value outside the enum.
    return "silent ";
}

void printLine(ofLogLevel level, const std::string& module, const std::string& text) {
    std::string line;
    line.reserve(12 + module.size() + text.size());
    line += '[';
    line += levelName(level);
    line += "] ";
    if (!module.empty()) {
        line += module;
        line += ": ";
    }
    line += text;
    line += '\n';
    // The line is built before locking, so the lock covers only the write and the flush.
    std::ostream& stream = level >= OF_LOG_ERROR ? std::cerr : std::cout;
    // Holding the lock while writing keeps lines from different threads whole.
    std::lock_guard<std::mutex> lock(logMutex());
    stream << line << std::flush;
}

} // namespace

void ofSetLogLevel(ofLogLevel level) {
    globalLevel.store(level);
}

void ofSetLogLevel(const std::string& module, ofLogLevel level) {
    std::lock_guard<std::mutex> lock(logMutex());
    moduleLevels()[module] = level;
    hasModuleLevels = true;
}

ofLogLevel ofGetLogLevel() {
    return globalLevel.load();
}

ofLogLevel ofGetLogLevel(const std::string& module) {
    return levelFor(module);
}

ofLog::ofLog() : ofLog(std::string(), OF_LOG_NOTICE) {}

ofLog::ofLog(ofLogLevel level) : ofLog(std::string(), level) {}

ofLog::ofLog(const std::string& module, ofLogLevel level)
    : level_(level), module_(module), printing_(shouldPrint(level, module)) {}

ofLog::ofLog(ofLogLevel level, const std::string& message) : ofLog(std::string(), level) {
    if (printing_)
        text_ << message;
}

// This form has no module, so only the global level applies to it.
ofLog::ofLog(ofLogLevel level, const char* format, ...)
    : level_(level), printing_(shouldPrint(level, std::string())) {
    if (!printing_)
        return;
    va_list args;
    va_start(args, format);
    va_list sizing;
    // vsnprintf consumes the list it is given, so a copy measures the length and the original then
    // formats into a buffer one byte longer for the terminator.
    va_copy(sizing, args);
    int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    // An empty result (0) or a formatting failure (negative) adds no text, though the line is
    // still printed.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text_ << buffer.data();
    }
    va_end(args);
}

ofLog::~ofLog() {
    // Printing here means a temporary ofLog prints at the end of its full expression.
    if (printing_)
        printLine(level_, module_, text_.str());
}
