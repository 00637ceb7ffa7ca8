#pragma once
#include <string>

// Asks the PulseAudio server the client library would reach whether it can give a stream, before
// RtAudio is asked: RtAudio's device listing crashes on a server without a default source or sink.
namespace ofSoundServer {
// Empty when the server answers and has a default source and a default sink; otherwise the reason,
// in a few words, also when the client finds no memory for itself. Waits at most `timeoutMillis` for
// the server and never starts one.
std::string whyNoStream(int timeoutMillis = 2000);
} // namespace ofSoundServer
