#pragma once
#include <cstddef>
#include <sys/resource.h>

// Lowers this process's address-space limit to what it has mapped now plus `room`, as `prlimit --as`
// does to a program; false when it cannot. For a death test's child, which ends with its case.
bool limitAddressSpaceToRoomOf(std::size_t room);

// The same while it lives: the limit before comes back when it goes.
class ScopedAddressSpaceLimit {
  public:
    explicit ScopedAddressSpaceLimit(std::size_t room);
    ~ScopedAddressSpaceLimit();
    ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
    ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;

  private:
    rlimit previous_{};
    bool lowered_ = false;
};
