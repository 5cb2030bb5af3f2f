// SPDX-License-Identifier: GPL-3.0-or-later
// Big blocks come straight from the system. Each reserves more address space
// than it commits, so that it grows in place as a pick's output does: a
// copy into a fresh block touches every page again, and fresh pages are what
// loading costs most (more so under wine, which gets no huge pages).

#include "os/Memory.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace velquor::os {

namespace {

constexpr std::size_t pageSize = 4096;
// Address space is plentiful on 64-bit Windows and costs no memory until
// committed; reserving a generous multiple keeps copies rare.
constexpr std::size_t growthRoom = 64;
constexpr std::size_t leastReserve = std::size_t(1) << 20;
constexpr std::size_t mostReserve = std::size_t(64) << 30;

std::size_t roundUp(std::size_t n) { return (n + pageSize - 1) / pageSize * pageSize; }

char* reserveAndCommit(std::size_t capacity)
{
    const std::size_t room = capacity > mostReserve / growthRoom ? capacity : capacity * growthRoom;
    const std::size_t reserve = std::max({capacity, leastReserve, std::min(room, mostReserve)});
    void* const block = ::VirtualAlloc(nullptr, reserve, MEM_RESERVE, PAGE_NOACCESS);
    if (!block)
        return nullptr;
    if (!::VirtualAlloc(block, capacity, MEM_COMMIT, PAGE_READWRITE)) {
        ::VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<char*>(block);
}

// Whether the block's reserve holds capacity bytes: the pages past its
// committed ones are still its own, reserved.
bool growsInPlace(char* block, std::size_t oldCapacity, std::size_t capacity)
{
    MEMORY_BASIC_INFORMATION after{};
    return ::VirtualQuery(block + oldCapacity, &after, sizeof after) == sizeof after && after.State == MEM_RESERVE
           && after.AllocationBase == block && after.RegionSize >= capacity - oldCapacity;
}

}  // namespace

char* reserveMemory(std::size_t& capacity)
{
    capacity = roundUp(capacity);
    return reserveAndCommit(capacity);
}

char* growMemory(char* block, std::size_t oldCapacity, std::size_t& capacity)
{
    capacity = roundUp(capacity);
    if (growsInPlace(block, oldCapacity, capacity))
        return ::VirtualAlloc(block + oldCapacity, capacity - oldCapacity, MEM_COMMIT, PAGE_READWRITE) ? block
                                                                                                       : nullptr;
    char* const grown = reserveAndCommit(capacity);
    if (grown) {
        std::memcpy(grown, block, oldCapacity);
        releaseMemory(block, oldCapacity);
    }
    return grown;
}

void releaseMemory(char* block, std::size_t) noexcept { ::VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace velquor::os
