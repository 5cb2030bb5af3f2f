// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory behind the editor's big blocks (see EditorMemory.cpp).

namespace EditorMemory {

// Gives back the big block kept for the next one: once a box is filled,
// nothing is left to grow into it.
void giveBackKept();

}  // namespace EditorMemory
