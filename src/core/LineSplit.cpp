// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/LineSplit.h"

#include <algorithm>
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
    // Counted sixteen bytes at a time, one count a byte lane: each LF, and
    // each CR that the next byte does not follow with an LF (a CR LF ends its
    // line at the LF). A lane counts at most one a block, so 255 blocks at
    // most before the lanes are added up; a block reads one byte past it.
    constexpr std::size_t block = 16;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (size - at > block) {
        const std::size_t blocks = std::min<std::size_t>(255, (size - at - 1) / block);
        __m128i counts = _mm_setzero_si128();
        for (std::size_t i = 0; i < blocks; ++i, at += block) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
            const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
            counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(here, lf), loneCr));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        ends += static_cast<std::size_t>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; at < size; ++at) {
        if (bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == size || bytes[at + 1] != '\n')))
            ++ends;
    }
    return ends;
}

}  // namespace velquor
