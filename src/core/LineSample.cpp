// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineSample.h"

#include "Utf8.h"
#include "velquor/LineEnd.h"

namespace velquor::detail {

namespace {

// A list up to this size is read whole; a bigger one in evenly spread
// windows of the same total size.
constexpr std::size_t wholeListLimit = std::size_t(8) << 20;
constexpr std::size_t windowCount = 128;
constexpr std::size_t windowSize = wholeListLimit / windowCount;
// How far a sampled line reaches on either side of its first non-ASCII byte.
constexpr std::size_t reachBack = 256;
constexpr std::size_t reachForward = longestSampledLine - reachBack;

// Samples the lines of text[from, to); returns the bytes taken, counted on from taken.
std::size_t sampleWindow(std::string_view text, std::size_t from, std::size_t to, std::size_t taken, std::size_t limit,
                         const std::function<void(std::string_view)>& take)
{
    const auto* const base = reinterpret_cast<const utf8::Byte*>(text.data());
    std::size_t at = from;
    while (at < to && taken < limit) {
        const auto high = static_cast<std::size_t>(utf8::skipAscii(base + at, base + to) - base);
        if (high >= to)
            break;
        std::size_t start = high;
        while (start > 0 && high - start < reachBack && !isLineEndByte(text[start - 1]))
            --start;
        while (start < high && utf8::isContinuation(static_cast<utf8::Byte>(text[start])))
            ++start;
        std::size_t end = high;
        while (end < text.size() && end - high < reachForward && !isLineEndByte(text[end]))
            ++end;
        take(text.substr(start, end - start));
        taken += end - start + 1;
        at = end;
    }
    return taken;
}

}  // namespace

void sampleLinesWithHighBytes(std::string_view text, std::size_t limit,
                              const std::function<void(std::string_view line)>& take)
{
    if (text.size() <= wholeListLimit) {
        sampleWindow(text, 0, text.size(), 0, limit, take);
        return;
    }
    // Each window fills at most its share of the limit, and what one leaves
    // goes to the next: a list dense with non-ASCII lines is sampled all
    // along, not only in its first windows.
    std::size_t taken = 0;
    for (std::size_t i = 0; i < windowCount; ++i) {
        const std::size_t from = (text.size() - windowSize) / (windowCount - 1) * i;
        taken = sampleWindow(text, from, from + windowSize, taken, limit / windowCount * (i + 1), take);
    }
}

}  // namespace velquor::detail
