// SPDX-License-Identifier: GPL-3.0-or-later
// Big blocks are mapped: growing one remaps it in place of copying it, and
// the kernel gives huge pages only to memory that asks for them, which spares
// a fault for every 4 KB page of a gigabyte.

#include "os/Memory.h"

#include <sys/mman.h>

namespace velquor::os {

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;
constexpr std::size_t smallPage = 4096;

std::size_t roundUp(std::size_t n)
{
    const std::size_t to = n >= hugePage ? hugePage : smallPage;
    return (n + to - 1) / to * to;
}

char* prepared(void* block, std::size_t capacity)
{
    if (block == MAP_FAILED)
        return nullptr;
    if (capacity >= hugePage)
        ::madvise(block, capacity, MADV_HUGEPAGE);
    return static_cast<char*>(block);
}

}  // namespace

char* reserveMemory(std::size_t& capacity)
{
    capacity = roundUp(capacity);
    return prepared(::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), capacity);
}

char* growMemory(char* block, std::size_t oldCapacity, std::size_t& capacity)
{
    capacity = roundUp(capacity);
    return prepared(::mremap(block, oldCapacity, capacity, MREMAP_MAYMOVE), capacity);
}

void releaseMemory(char* block, std::size_t capacity) noexcept { ::munmap(block, capacity); }

}  // namespace velquor::os
