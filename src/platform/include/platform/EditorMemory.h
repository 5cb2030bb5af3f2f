// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Room for the editor's big blocks, made sure of before an edit.

#include <cstddef>

namespace EditorMemory {

// Throws std::bad_alloc unless a block of size bytes can be had now: it is
// had, and given back at once (untouched, it costs no memory).
void checkRoomFor(std::size_t size);

}  // namespace EditorMemory
