// SPDX-License-Identifier: GPL-3.0-or-later
// Big blocks come straight from the system. Each reserves more address space
// than it commits, so that it grows in place as a pick's output does: a
// copy into a fresh block touches every page again, and fresh pages are what
// loading costs most. Windows gives an ordinary user no huge pages (nor
// does wine), so each fresh 4 KB page costs a fault and its zeroing: a
// pick's output of some tens of megabytes takes thousands of them, at every
// pick. A block given back is therefore kept, its pages committed and
// touched, up to a bound, for the next block asked for: the output of a
// pick lands in the memory of one before it.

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

// What is kept of the blocks given back: one per thread of the busiest job
// (a pick's parts come back together), and no more memory than a desktop
// program may hold unused without anyone minding; a list of hundreds of
// megabytes is not kept, and what is smaller than leastReserve costs few
// faults.
constexpr std::size_t mostKeptBlocks = 16;
constexpr std::size_t mostKeptBytes = std::size_t(128) << 20;
constexpr std::size_t leastKeptBlock = leastReserve;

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

// The blocks given back and kept, oldest first, shared by every thread.
class KeptBlocks {
public:
    // The smallest kept block that holds capacity bytes, taken out of the
    // kept ones, with capacity raised to what it holds; null when none does.
    // The smallest, so that a block that stays small holds no more memory
    // than it must, and a big one asked for whole still finds a big one.
    char* take(std::size_t& capacity)
    {
        const Lock lock(lock_);
        std::size_t best = count_;
        for (std::size_t i = 0; i < count_; ++i)
            if (blocks_[i].capacity >= capacity && (best == count_ || blocks_[i].capacity < blocks_[best].capacity))
                best = i;
        if (best == count_)
            return nullptr;
        const Block taken = blocks_[best];
        remove(best);
        capacity = taken.capacity;
        return taken.block;
    }

    // Keeps a block given back, the oldest ones making room for it; false
    // when it is not worth keeping or is too big to.
    bool keep(char* block, std::size_t capacity)
    {
        if (capacity < leastKeptBlock || capacity > mostKeptBytes)
            return false;
        const Lock lock(lock_);
        while (count_ == mostKeptBlocks || bytes_ + capacity > mostKeptBytes) {
            ::VirtualFree(blocks_[0].block, 0, MEM_RELEASE);
            remove(0);
        }
        blocks_[count_++] = {block, capacity};
        bytes_ += capacity;
        return true;
    }

private:
    struct Block {
        char* block;
        std::size_t capacity;
    };
    // A slim lock: it never throws, and memory is given back where nothing may.
    class Lock {
    public:
        explicit Lock(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
        ~Lock() { ::ReleaseSRWLockExclusive(&lock_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        SRWLOCK& lock_;
    };

    void remove(std::size_t index)
    {
        bytes_ -= blocks_[index].capacity;
        std::copy(blocks_ + index + 1, blocks_ + count_, blocks_ + index);
        --count_;
    }

    SRWLOCK lock_ = SRWLOCK_INIT;
    Block blocks_[mostKeptBlocks] = {};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

// Made before any code runs and never destroyed, so that a block given back
// from a static's destructor as the program ends still finds it; the system
// takes back what it holds.
constinit KeptBlocks keptBlocks;

char* freshOrKept(std::size_t& capacity)
{
    if (char* const kept = keptBlocks.take(capacity))
        return kept;
    return reserveAndCommit(capacity);
}

}  // namespace

char* reserveMemory(std::size_t& capacity)
{
    capacity = roundUp(capacity);
    return freshOrKept(capacity);
}

char* growMemory(char* block, std::size_t oldCapacity, std::size_t& capacity)
{
    capacity = roundUp(capacity);
    if (growsInPlace(block, oldCapacity, capacity))
        return ::VirtualAlloc(block + oldCapacity, capacity - oldCapacity, MEM_COMMIT, PAGE_READWRITE) ? block
                                                                                                       : nullptr;
    char* const grown = freshOrKept(capacity);
    if (grown) {
        std::memcpy(grown, block, oldCapacity);
        // Outgrown: kept, it would push out a bigger block worth more.
        ::VirtualFree(block, 0, MEM_RELEASE);
    }
    return grown;
}

void releaseMemory(char* block, std::size_t capacity) noexcept
{
    if (!keptBlocks.keep(block, capacity))
        ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace velquor::os
