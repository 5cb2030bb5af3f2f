// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pick of a whole text in one part, on the calling thread: the simplest
// form of the pick, which the tests and the fuzz target hold to the reference.

#include <velquor/ByteBuffer.h>
#include <velquor/Pick.h>

#include <string_view>
#include <utility>
#include <vector>

inline velquor::ByteBuffer pickWhole(std::string_view text, std::string_view fragment)
{
    std::vector<velquor::ByteBuffer> parts = velquor::pickLineParts(text, fragment, 1);
    return std::move(parts.front());
}
