// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/FindBytes.h"

#include <cstring>

namespace velquor::os {

// Leaves the search to memmem, which goes by the lengths given, so NUL bytes match like others.
const char* findBytes(const char* from, std::size_t length, const char* needle, std::size_t size)
{
    return static_cast<const char*>(::memmem(from, length, needle, size));
}

}  // namespace velquor::os
