// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a list that tell its code page: those holding non-ASCII
// bytes, taken from the whole list when it is small and from evenly spread
// windows of a big one, so that a gigabyte costs little more than a few
// megabytes to judge.

#include <cstddef>
#include <functional>
#include <string_view>

namespace velquor::detail {

// How long a sampled line can be.
inline constexpr std::size_t longestSampledLine = 256 + 4096;

// Hands each sampled line to take (without its line end; a very long line
// cut around its first non-ASCII byte), in the list's order, until lines
// and their ends reach limit bytes; in a big list each window takes at most
// its share of limit and leaves what it does not take to the next.
void sampleLinesWithHighBytes(std::string_view text, std::size_t limit,
                              const std::function<void(std::string_view line)>& take);

}  // namespace velquor::detail
