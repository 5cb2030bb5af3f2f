// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory for the blocks of a gigabyte that hold a list, straight from the
// system: fresh pages are the expensive part of loading, and the system
// knows ways to make them cheaper (huge pages, growing a block in place,
// keeping a block given back for the next) that the C library's allocator
// does not use.

#include <cstddef>

namespace velquor::os {

// A block of at least capacity bytes, which is rounded up to what the block
// really holds. Null when the memory cannot be had. Its bytes are not
// always zero: it may be a block given back before.
char* reserveMemory(std::size_t& capacity);
// The block grown to at least capacity bytes (rounded up likewise), its
// bytes kept; it may move. Null when the memory cannot be had, and then the
// old block is as it was.
char* growMemory(char* block, std::size_t oldCapacity, std::size_t& capacity);
void releaseMemory(char* block, std::size_t capacity) noexcept;

}  // namespace velquor::os
