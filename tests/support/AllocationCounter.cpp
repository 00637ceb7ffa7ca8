#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<std::size_t> failingAbove{0};
std::atomic<int> sparedFailures{0};

// Whether this allocation is one to fail: larger than the limit, once the spared ones are used up.
bool failing(std::size_t size) noexcept {
    const std::size_t limit = failingAbove.load(std::memory_order_relaxed);
    if (limit == 0 || size <= limit) {
        return false;
    }
    int spared = sparedFailures.load();
    while (spared > 0) {
        if (sparedFailures.compare_exchange_weak(spared, spared - 1)) {
            return false;
        }
    }
    return true;
}

void* countedAllocation(std::size_t size) noexcept {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (failing(size)) {
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}
} // namespace

void AllocationCounter::start() {
    allocations = 0;
    counting = true;
}

long AllocationCounter::stop() {
    counting = false;
    return allocations.load();
}

void AllocationCounter::failAllocationsAbove(std::size_t bytes, int spared) {
    sparedFailures = spared;
    failingAbove = bytes;
}

// Every plain form is replaced together, so no allocation pairs with another allocator's release;
// they stay out of line so the compiler never pairs an inlined free with a new it cannot see through.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (void* memory = countedAllocation(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) {
    return operator new(size);
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
__attribute__((noinline)) void operator delete(void* memory) noexcept {
    std::free(memory);
}
__attribute__((noinline)) void operator delete[](void* memory) noexcept {
    std::free(memory);
}
__attribute__((noinline)) void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
__attribute__((noinline)) void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
__attribute__((noinline)) void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
__attribute__((noinline)) void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
