// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory behind the editor's big blocks (see EditorMemory.cpp).

#include <cstddef>

namespace EditorMemory {

// Gives back the big block kept for the next one: once a box is filled,
// nothing is left to grow into it.
void giveBackKept();

// Throws std::bad_alloc unless a block of size bytes can be had now: it is
// had, and given back at once (untouched, it costs no memory).
void checkRoomFor(std::size_t size);

}  // namespace EditorMemory
