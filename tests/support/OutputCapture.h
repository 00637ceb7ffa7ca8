#pragma once

#include <iosfwd>
#include <sstream>
#include <string>

// Swaps std::cout and std::cerr for strings while it lives, so a test reads what was printed.
class OutputCapture {
  public:
    enum class Streams {
        Apart,    // each stream into a text of its own
        Together, // both into one text, so lines keep the order they were written in
    };

    explicit OutputCapture(Streams streams = Streams::Apart);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // With Together, out() holds both streams and err() stays empty.
    std::string out() const { return outText.str(); }
    std::string err() const { return errText.str(); }
    std::string text() const { return out() + err(); }

    // Read and empty.
    std::string takeOut();
    std::string takeErr();
    void clear();

  private:
    std::ostringstream outText;
    std::ostringstream errText;
    std::streambuf* previousOut;
    std::streambuf* previousErr;
};
