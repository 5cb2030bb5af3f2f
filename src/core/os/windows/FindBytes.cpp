// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/FindBytes.h"

#include <string_view>

namespace velquor::os {

// Windows' C library has no memmem; the standard library's search looks for
// the first byte with memchr and compares from there.
const char* findBytes(const char* from, std::size_t length, const char* needle, std::size_t size)
{
    const std::string_view text(from, length);
    const std::size_t at = text.find(std::string_view(needle, size));
    return at == std::string_view::npos ? nullptr : from + at;
}

}  // namespace velquor::os
