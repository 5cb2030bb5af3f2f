// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The C library's fastest search for a run of bytes, where it has one.

#include <cstddef>

namespace velquor::os {

// The first place in [from, from + length) where needle's size bytes occur;
// null when none.
const char* findBytes(const char* from, std::size_t length, const char* needle, std::size_t size);

}  // namespace velquor::os
