/*
 * Answers how much address space the process may still take under its limit, and makes it take
 * less. hasRoomFor is the core probe, and hasRoomBesideReserve adds runningReserve to it. left
 * compares the limit with /proc, windowNeed estimates the GL window's cost, and inWords formats
 * such amounts for the log.
 */
#include "ofAddressSpace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <opencv2/core.hpp>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

void ofAddressSpace::keepSmall() {
    mallopt(M_ARENA_MAX, 2);
    cv::setNumThreads(0);
}

bool ofAddressSpace::hasRoomFor(std::size_t bytes) {
    if (bytes == 0)
        return true;
    // PROT_NONE with MAP_NORESERVE commits no memory, so the mapping fails only on the
    // address-space limit, and a failed probe leaves nothing to undo.
    void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    munmap(probe, bytes);
    return true;
}

bool ofAddressSpace::hasRoomBesideReserve(std::size_t bytes) {
    // The first test keeps bytes + runningReserve from wrapping to a small sum that would pass; a
    // request near SIZE_MAX answers false instead.
    return bytes <= SIZE_MAX - runningReserve && hasRoomFor(bytes + runningReserve);
}

std::size_t ofAddressSpace::left() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    std::size_t pages = 0;
    // The first field of statm is the mapped size in pages; if the read fails, pages stays 0 and
    // the whole limit counts as left.
    std::ifstream("/proc/self/statm") >> pages;
    const std::size_t mapped = pages * std::size_t(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > mapped ? std::size_t(limit.rlim_cur - mapped) : 0;
}

std::size_t ofAddressSpace::windowNeed() {
    // Measured with Mesa's software driver: 290 to 370 MiB for one to eight threads of its own. It
    // starts one for each processor the process may run on, unless LP_NUM_THREADS says otherwise.
    cpu_set_t allowed;
    std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    // A readable affinity mask replaces hardware_concurrency, so a process pinned to 2 of 8
    // processors counts 2.
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        threads = std::size_t(std::max(1, CPU_COUNT(&allowed)));
    if (const char* asked = std::getenv("LP_NUM_THREADS"); asked != nullptr && *asked != '\0') {
        char* end = nullptr;
        const long count = std::strtol(asked, &end, 10);
        // Only a whole decimal string from 0 to 1023 is taken, and 0 becomes 1; text such as "4x"
        // is ignored.
        if (*end == '\0' && count >= 0 && count < 1024)
            threads = std::size_t(std::max(1L, count));
    }
    // For example, 4 threads give 288 + 4 × 16 = 352 MiB.
    return (std::size_t(288) << 20) + threads * (std::size_t(16) << 20);
}

std::string ofAddressSpace::inWords(std::uint64_t bytes, Rounding rounding) {
    const std::uint64_t mebibyte = std::uint64_t(1) << 20;
    if (bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    if (rounding == Rounding::none || bytes < mebibyte)
        return std::to_string(bytes) + " bytes";
    // For example, 1572864 bytes gives "2 MiB" rounded up and "1 MiB" rounded down; exact
    // multiples never reach this rounding.
    return std::to_string((rounding == Rounding::up ? bytes + mebibyte - 1 : bytes) / mebibyte) + " MiB";
}

std::string ofAddressSpace::needBesideReserve(std::size_t bytes) {
    return "it needs about " + inWords(bytes, Rounding::up) + " beside the " + inWords(runningReserve) +
           " the running program keeps";
}
