// SPDX-License-Identifier: GPL-3.0-or-later
// The editor library keeps a box's text and its line index in std::vectors,
// which grow by copying into fresh memory as the box fills. The kernel here
// gives huge pages only to memory that asks for them, and touching fresh
// memory in small pages cost more than half of a big box's show (measured:
// 9.1 s against 2.6 s for a 200 MB box). Every big block this program
// allocates with new (the editor's among them, as the executable's operator
// new is the one the library calls) therefore asks for huge pages before it
// is first touched.
//
// The line index grows by a sixth to a third at a time, each time into a
// fresh block: fresh memory four to seven times the index's final size,
// every page of it cleared by the kernel first. So the blocks of 32 MB or
// more are mapped here, and the last one freed is kept: the next such block
// takes its pages over (moved, not copied) and only the rest is fresh.
// Whatever is kept is given back once the box is filled.
//
// Sanitizer builds keep their own allocator, which must see every new and
// delete.

#include "platform/EditorMemory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define VELQUOR_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELQUOR_SANITIZED_ALLOCATOR 1
#endif

#ifndef VELQUOR_SANITIZED_ALLOCATOR

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;
// Below this a block is not worth a system call.
constexpr std::size_t bigBlock = std::size_t(8) << 20;

void preferHugePages(void* block, std::size_t size)
{
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + size) & ~(hugePage - 1);
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Blocks mapped here, 2 MB aligned, which malloc's blocks never are but by
// chance: a pointer is looked up only when it is aligned so.
constexpr std::size_t mappedBlock = std::size_t(32) << 20;
struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
};
std::mutex mappingsLock;
std::array<Mapping, 64> mappings;
std::atomic<int> mappingCount{0};
Mapping kept;

std::size_t roundToHugePages(std::size_t size) { return (size + hugePage - 1) & ~(hugePage - 1); }

// An address range of length, 2 MB aligned, reserved and not yet usable.
void* reserveAligned(std::size_t length)
{
    void* range = ::mmap(nullptr, length + hugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(range);
    const std::uintptr_t aligned = (start + hugePage - 1) & ~(hugePage - 1);
    if (aligned > start)
        ::munmap(range, aligned - start);
    if (aligned + length < start + length + hugePage)
        ::munmap(reinterpret_cast<void*>(aligned + length), start + hugePage - aligned);
    return reinterpret_cast<void*>(aligned);
}

// A block mapped here, taking over the kept block's pages where there is one.
void* mapBlock(std::size_t size)
{
    const std::size_t length = roundToHugePages(size);
    std::lock_guard lock(mappingsLock);
    const auto free = std::find_if(mappings.begin(), mappings.end(), [](const Mapping& m) { return !m.start; });
    if (free == mappings.end())
        return nullptr;
    void* block = reserveAligned(length);
    if (!block)
        return nullptr;
    void* moved = MAP_FAILED;
    if (kept.start) {
        moved = ::mremap(kept.start, kept.length, length, MREMAP_MAYMOVE | MREMAP_FIXED, block);
        if (moved == MAP_FAILED)
            ::munmap(kept.start, kept.length);
        kept = {};
    }
    if (moved == MAP_FAILED) {
        if (::mmap(block, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            == MAP_FAILED) {
            ::munmap(block, length);
            return nullptr;
        }
        ::madvise(block, length, MADV_HUGEPAGE);
    }
    *free = {block, length};
    mappingCount.fetch_add(1);
    return block;
}

// Whether block was mapped here; if so it is kept for the next one.
bool unmapBlock(void* block)
{
    if (!block || mappingCount.load(std::memory_order_relaxed) == 0
        || (reinterpret_cast<std::uintptr_t>(block) & (hugePage - 1)) != 0)
        return false;
    std::lock_guard lock(mappingsLock);
    const auto found =
        std::find_if(mappings.begin(), mappings.end(), [&](const Mapping& m) { return m.start == block; });
    if (found == mappings.end())
        return false;
    if (kept.start)
        ::munmap(kept.start, kept.length);
    kept = *found;
    *found = {};
    mappingCount.fetch_sub(1);
    return true;
}

void release(void* block)
{
    if (!unmapBlock(block))
        std::free(block);
}

void* allocate(std::size_t size)
{
    for (;;) {
        if (size >= mappedBlock)
            if (void* block = mapBlock(size))
                return block;
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            if (size >= bigBlock)
                preferHugePages(block, size);
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

void EditorMemory::giveBackKept()
{
    std::lock_guard lock(mappingsLock);
    if (kept.start)
        ::munmap(kept.start, kept.length);
    kept = {};
}

#else

void EditorMemory::giveBackKept() {}

#endif

void EditorMemory::checkRoomFor(std::size_t size)
{
    // Called as a function, not through a new-expression, which the
    // compiler may leave out along with its delete.
    ::operator delete(::operator new(size));
    // Not kept: the block that is to be had next may be of another size.
    giveBackKept();
}
