/*
 * Reads the program's current size in pages from /proc/self/statm and sets the soft RLIMIT_AS to
 * that size in bytes plus room. The scoped form saves the old limit and restores it only if
 * lowering succeeded.
 */
#include "AddressSpaceLimit.h"

#include <fstream>
#include <unistd.h>

bool limitAddressSpaceToRoomOf(std::size_t room) {
    std::size_t pages = 0;
    if (!(std::ifstream("/proc/self/statm") >> pages))
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    limit.rlim_cur = rlim_t(pages * std::size_t(sysconf(_SC_PAGESIZE)) + room);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

ScopedAddressSpaceLimit::ScopedAddressSpaceLimit(std::size_t room) {
    lowered_ = getrlimit(RLIMIT_AS, &previous_) == 0 && limitAddressSpaceToRoomOf(room);
}

ScopedAddressSpaceLimit::~ScopedAddressSpaceLimit() {
    if (lowered_)
        setrlimit(RLIMIT_AS, &previous_);
}
