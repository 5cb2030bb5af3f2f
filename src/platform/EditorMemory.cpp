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
// Sanitizer builds keep their own allocator, which must see every new and
// delete.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

void* allocate(std::size_t size)
{
    for (;;) {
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
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

#endif
