/*
 * Redirects std::cout and std::cerr into string streams for the object's lifetime; the take
 * methods return one stream's text and empty it.
 */
#include "OutputCapture.h"

#include <iostream>

namespace {
std::string take(std::ostringstream& stream) {
    std::string text = stream.str();
    stream.str("");
    return text;
}
} // namespace

// The two string streams are declared before the saved buffers, so they already exist when their
// buffers are handed to cout and cerr here.
OutputCapture::OutputCapture(Streams streams)
    : previousOut(std::cout.rdbuf(outText.rdbuf())),
      previousErr(std::cerr.rdbuf(streams == Streams::Together ? outText.rdbuf() : errText.rdbuf())) {}

OutputCapture::~OutputCapture() {
    std::cout.rdbuf(previousOut);
    std::cerr.rdbuf(previousErr);
}

std::string OutputCapture::takeOut() {
    return take(outText);
}

std::string OutputCapture::takeErr() {
    return take(errText);
}

void OutputCapture::clear() {
    outText.str("");
    errText.str("");
}
