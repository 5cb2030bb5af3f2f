// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor library tells the position and length of each edit as a 32-bit
// int: past 2 GB they arrive cut to their low 32 bits. The true value is one
// of the values up to the text's length with those low bits; every edit has
// a place it is known to be near (the caret for a keystroke, the recorded
// edit for an undo), and no box is near 4 GB of text away from it.

#include <cstddef>
#include <cstdint>

namespace velquor {

// The value at most limit whose low 32 bits are told's, nearest to near
// (the only one when limit is below 4 GB); told's low bits alone when none
// is at most limit.
constexpr std::size_t widenedPosition(int told, std::size_t near, std::size_t limit)
{
    constexpr std::size_t wrap = std::size_t(1) << 32;
    const std::size_t low = static_cast<std::uint32_t>(told);
    std::size_t best = low;
    for (std::size_t candidate = low; candidate <= limit; candidate += wrap) {
        const std::size_t distance = candidate > near ? candidate - near : near - candidate;
        const std::size_t bestDistance = best > near ? best - near : near - best;
        if (distance < bestDistance)
            best = candidate;
    }
    return best;
}

}  // namespace velquor
