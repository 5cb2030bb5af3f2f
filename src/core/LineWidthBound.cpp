// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/LineWidthBound.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velquor {

namespace {

// Printable ASCII, and the bytes of two-byte characters from U+00C0 on
// (Cyrillic, Greek, Latin letters with marks...): in valid UTF-8 a line of
// only these is at most its length times the widest of their widths per byte.
// U+0080 to U+00BF are left out, for the C1 controls the editor draws as
// named blobs.
constexpr bool isPlain(unsigned char byte)
{
    return (byte >= 0x20 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xBF) || (byte >= 0xC3 && byte <= 0xDF);
}

std::uint64_t bytesThatFit(std::uint32_t limit, std::uint32_t widestPerByte)
{
    return widestPerByte == 0 ? std::numeric_limits<std::uint64_t>::max() : limit / widestPerByte;
}

#if defined(__SSE2__)
constexpr std::ptrdiff_t blockSize = 64;

// Masks of a block of 64 bytes: which end a line, and which are neither a
// line end nor plain.
struct BlockMasks {
    std::uint64_t ends;
    std::uint64_t others;
};

__m128i inRange(__m128i v, unsigned char first, unsigned char count)
{
    // Moved down to 0..count - 1 and flipped, so that a signed compare tells.
    const __m128i moved =
        _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(first))), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(count ^ 0x80)));
}

BlockMasks masksOf(const unsigned char* block)
{
    std::uint64_t ends = 0;
    std::uint64_t plain = 0;
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * quarter));
        const __m128i end =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        const __m128i ok =
            _mm_or_si128(inRange(v, 0x20, 0x5F), _mm_andnot_si128(inRange(v, 0xC0, 0x03), inRange(v, 0x80, 0x60)));
        ends |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(end))) << (16 * quarter);
        plain |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(ok))) << (16 * quarter);
    }
    return {ends, ~(ends | plain)};
}

// Bits at and above bit `from` (0 to 64) of a block's mask.
std::uint64_t bitsFrom(std::uint64_t mask, std::size_t from)
{
    return from >= 64 ? 0 : mask & ~((std::uint64_t(1) << from) - 1);
}

// Bits below bit `to` (0 to 63).
std::uint64_t bitsBelow(std::uint64_t mask, std::size_t to) { return mask & ((std::uint64_t(1) << to) - 1); }
#endif

}  // namespace

LineWidthBound::LineWidthBound(const ByteWidths& widths, std::uint32_t limit) : widths_(widths), limit_(limit)
{
    widths_['\r'] = 0;
    widths_['\n'] = 0;
    surelyShort_ = bytesThatFit(limit, *std::max_element(widths_.begin(), widths_.end()));
    // Twice the width per byte, so that halves of a two-byte character's
    // width need no rounding.
    std::uint32_t twicePerByte = 0;
    for (unsigned byte = 0; byte < 256; ++byte)
        if (isPlain(static_cast<unsigned char>(byte)))
            twicePerByte = std::max(twicePerByte, byte < 0x80 ? 2u * widths_[byte] : std::uint32_t(widths_[byte]));
    surelyShortPlain_ = bytesThatFit(2 * limit, twicePerByte);
    // The spans a line end covers when a block is checked whole (see anyMayExceed).
    for (std::uint64_t covered = 1; covered <= surelyShortPlain_ && covered < 64;) {
        const std::uint64_t step = std::min(covered, std::min<std::uint64_t>(surelyShortPlain_ + 1, 64) - covered);
        coverSteps_[coverStepCount_++] = static_cast<unsigned char>(step);
        covered += step;
    }
}

bool LineWidthBound::lineMayExceed(const unsigned char* from, const unsigned char* to, bool plain) const
{
    const auto length = static_cast<std::uint64_t>(to - from);
    if (length <= surelyShort_ || (plain && length <= surelyShortPlain_))
        return false;
    // Summed a stretch at a time, with no test per byte: most lines summed
    // here are a little longer than the shortest that could reach the limit.
    constexpr std::ptrdiff_t stretch = 64;
    std::uint64_t width = 0;
    for (const unsigned char* p = from; p < to;) {
        const unsigned char* const stretchEnd = to - p > stretch ? p + stretch : to;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        for (; stretchEnd - p >= 2; p += 2) {
            a += widths_[p[0]];
            b += widths_[p[1]];
        }
        if (p < stretchEnd)
            a += widths_[*p++];
        width += a + b;
        if (width > limit_)
            return true;
    }
    return false;
}

bool LineWidthBound::anyMayExceed(std::string_view text) const
{
    if (text.size() <= surelyShort_)
        return false;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* lineStart = begin;
    bool plain = true;  // the line since lineStart holds plain bytes only
    const unsigned char* p = begin;
#if defined(__SSE2__)
    for (; end - p >= blockSize; p += blockSize) {
        const BlockMasks masks = masksOf(p);
        if (masks.ends == 0) {
            plain = plain && masks.others == 0;
            continue;
        }
        const std::size_t lineFrom = lineStart > p ? static_cast<std::size_t>(lineStart - p) : 0;
        const auto first = static_cast<std::size_t>(__builtin_ctzll(masks.ends));
        const auto last = static_cast<std::size_t>(63 - __builtin_clzll(masks.ends));
        // The common block: plain bytes only, and no line ending in it longer
        // than a plain line that surely fits. Every byte between the first
        // and the last line end must then lie within that many bytes after
        // some line end.
        if (plain && masks.others == 0 && static_cast<std::uint64_t>(p - lineStart) + first <= surelyShortPlain_) {
            std::uint64_t covered = masks.ends;
            for (int i = 0; i < coverStepCount_; ++i)
                covered |= covered << coverSteps_[i];
            const std::uint64_t between = bitsBelow(bitsFrom(~std::uint64_t(0), first + 1), last);
            if ((between & ~covered) == 0) {
                lineStart = p + last + 1;
                continue;
            }
        }
        // Otherwise line by line: the others before each line end belong to its line.
        std::uint64_t ends = masks.ends;
        std::size_t from = lineFrom;
        while (ends != 0) {
            const auto at = static_cast<std::size_t>(__builtin_ctzll(ends));
            const bool linePlain = plain && bitsBelow(bitsFrom(masks.others, from), at) == 0;
            if (lineMayExceed(lineStart, p + at, linePlain))
                return true;
            lineStart = p + at + 1;
            from = at + 1;
            plain = true;
            ends &= ends - 1;
        }
        plain = bitsFrom(masks.others, from) == 0;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n') {
            if (lineMayExceed(lineStart, p, plain))
                return true;
            lineStart = p + 1;
            plain = true;
        } else if (!isPlain(*p)) {
            plain = false;
        }
    }
    return lineMayExceed(lineStart, end, plain);
}

}  // namespace velquor
