/*
 * Declares the ordered log levels, the global and per-module level setters and getters, and ofLog
 * with one subclass per level that takes an optional module. Because the levels are ordered
 * numerically, filtering is a single comparison against the threshold.
 */
#pragma once
#include <sstream>
#include <string>

enum ofLogLevel {
    OF_LOG_VERBOSE = 0,
    OF_LOG_NOTICE = 1,
    OF_LOG_WARNING = 2,
    OF_LOG_ERROR = 3,
    OF_LOG_FATAL_ERROR = 4,
    // As the highest value, SILENT set as a threshold filters out every line.
    OF_LOG_SILENT = 5
};

void ofSetLogLevel(ofLogLevel level);
void ofSetLogLevel(const std::string& module, ofLogLevel level);
ofLogLevel ofGetLogLevel();
ofLogLevel ofGetLogLevel(const std::string& module);

// One log line, printed when the object goes: `ofLog(OF_LOG_ERROR) << "text";` for the stream form,
// `ofLog(OF_LOG_ERROR, "no %s", name);` for the printf form. Lines below the level that applies to
// their module cost no formatting.
class ofLog {
  public:
    ofLog();
    explicit ofLog(ofLogLevel level);
    ofLog(ofLogLevel level, const std::string& message);
    ofLog(ofLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    ~ofLog();

    // Without copying, each object prints its line exactly once.
    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;

    // Values are formatted only when printing_ was decided true at construction.
    template <class T> ofLog& operator<<(const T& value) {
        if (printing_)
            text_ << value;
        return *this;
    }

  protected:
    // Protected, so a module is named through the per-level subclasses.
    ofLog(const std::string& module, ofLogLevel level);

  private:
    ofLogLevel level_;
    std::string module_;
    // Fixed at construction; a level change made while the line is being built does not affect it.
    bool printing_;
    std::ostringstream text_;
};

class ofLogVerbose : public ofLog {
  public:
    explicit ofLogVerbose(const std::string& module = "") : ofLog(module, OF_LOG_VERBOSE) {}
};

class ofLogNotice : public ofLog {
  public:
    explicit ofLogNotice(const std::string& module = "") : ofLog(module, OF_LOG_NOTICE) {}
};

class ofLogWarning : public ofLog {
  public:
    explicit ofLogWarning(const std::string& module = "") : ofLog(module, OF_LOG_WARNING) {}
};

class ofLogError : public ofLog {
  public:
    explicit ofLogError(const std::string& module = "") : ofLog(module, OF_LOG_ERROR) {}
};

class ofLogFatalError : public ofLog {
  public:
    explicit ofLogFatalError(const std::string& module = "") : ofLog(module, OF_LOG_FATAL_ERROR) {}
};
