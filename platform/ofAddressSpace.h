#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The process's address space, which a limit (`ulimit -v`, `prlimit --as`) may make scarce. Several
// libraries beneath the platform crash, abort or spin instead of failing when an allocation is
// refused (the GL driver, fontconfig, the sound server's client, OpenCV's thread pool). So the
// platform looks before it calls them, and what start-up can go without (a picture, a player, a
// font, a device) leaves room for what the running program cannot.
namespace ofAddressSpace {
// For the whole process, before its first thread: malloc keeps two arenas instead of one for each
// thread (each reserves 64 MiB), and OpenCV works on the calling thread, not in a pool of threads
// that, when none can be made, it waits for at full speed.
void keepSmall();

// Whether `bytes` more could be mapped now: the test the limit applies to every allocation, made
// with a mapping that takes no memory and is given back at once.
bool hasRoomFor(std::size_t bytes);
// Whether `bytes` could be mapped and the running program still have its reserve.
bool hasRoomBesideReserve(std::size_t bytes);

// The bytes the limit leaves beside what the process has mapped; SIZE_MAX without a limit.
std::size_t left();

// What the running program needs beyond what its start-up mapped: the GL driver's work for each
// frame, the modes' first entries, the threads of the camera and the microphone. What start-up can
// go without leaves this much free.
constexpr std::size_t runningReserve = std::size_t(128) << 20;

// What the window and its GL context need. The software GL driver starts a thread for each
// processor the process may run on and compiles its shaders, and crashes when it runs out of room,
// so the window is not opened without this much beside the reserve.
std::size_t windowNeed();

// An amount for the log: "80 MiB", or bytes where it is less than a MiB or, not rounded, no whole
// number of them. A need is rounded up and what is left down, so the words keep the comparison.
enum class Rounding { none, up, down };
std::string inWords(std::uint64_t bytes, Rounding rounding = Rounding::none);
// "it needs about N MiB beside the 128 MiB the running program keeps": why a part was given up.
std::string needBesideReserve(std::size_t bytes);
} // namespace ofAddressSpace
