// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EditorMemory.h"

#include <new>

void EditorMemory::checkRoomFor(std::size_t size)
{
    // Called as a function, not through a new-expression, which the
    // compiler may leave out along with its delete.
    ::operator delete(::operator new(size));
}
