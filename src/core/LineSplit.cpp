// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/LineSplit.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velquor {

std::string_view textBeforeNul(std::string_view raw)
{
    if (raw.empty())
        return raw;  // an empty view may carry no pointer at all
    const void* nul = std::memchr(raw.data(), '\0', raw.size());
    return nul ? raw.substr(0, static_cast<const char*>(nul) - raw.data()) : raw;
}

std::vector<std::string_view> splitLines(std::string_view raw)
{
    std::vector<std::string_view> lines;
    forEachLine(raw, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::size_t countLineEnds(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t ends = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    // A block's CRs and LFs as bit masks; a CR followed by an LF, in the
    // block or just past it, ends its line with the LF, not on its own.
    constexpr std::size_t block = 64;
    for (; size - at > block; at += block) {
        std::uint64_t crs = 0;
        std::uint64_t lfs = 0;
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * quarter));
            const auto cr = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
            const auto lf = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
            crs |= std::uint64_t(cr) << (16 * quarter);
            lfs |= std::uint64_t(lf) << (16 * quarter);
        }
        const std::uint64_t lfNext = (lfs >> 1) | (std::uint64_t(bytes[at + block] == '\n') << (block - 1));
        ends += static_cast<std::size_t>(std::popcount(lfs) + std::popcount(crs & ~lfNext));
    }
#endif
    for (; at < size; ++at) {
        if (bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == size || bytes[at + 1] != '\n')))
            ++ends;
    }
    return ends;
}

}  // namespace velquor
