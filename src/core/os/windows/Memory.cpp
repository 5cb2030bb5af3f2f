// SPDX-License-Identifier: GPL-3.0-or-later
// Big blocks come straight from the system, committed whole: Windows gives
// them zeroed pages as they are first touched. Growing one moves it.

#include "os/Memory.h"

#include <cstring>
#include <windows.h>

namespace velquor::os {

namespace {

constexpr std::size_t granularity = std::size_t(64) << 10;

std::size_t roundUp(std::size_t n) { return (n + granularity - 1) / granularity * granularity; }

}  // namespace

char* reserveMemory(std::size_t& capacity)
{
    capacity = roundUp(capacity);
    return static_cast<char*>(::VirtualAlloc(nullptr, capacity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

char* growMemory(char* block, std::size_t oldCapacity, std::size_t& capacity)
{
    char* grown = reserveMemory(capacity);
    if (grown) {
        std::memcpy(grown, block, oldCapacity);
        releaseMemory(block, oldCapacity);
    }
    return grown;
}

void releaseMemory(char* block, std::size_t) noexcept { ::VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace velquor::os
