// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinePages.h"

#include "Utf8.h"
#include "velquor/DetectCodePage.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velquor {

namespace {

// Lines longer than this are judged each time: the judge reads a sample of
// a long line, which need not hold all its letters.
constexpr std::size_t longestRemembered = 4096;

std::uint64_t hashOf(const char* bytes, std::size_t length)
{
    constexpr std::uint64_t odd = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = length * odd;
    std::size_t at = 0;
    for (; length - at > 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        hash = (hash ^ word) * odd;
        hash ^= hash >> 29;
    }
    // The last bytes as the eight that end the stretch, some of them hashed
    // twice, where the stretch is that long.
    std::uint64_t word = 0;
    if (length >= 8)
        std::memcpy(&word, bytes + length - 8, 8);
    else
        std::memcpy(&word, bytes, length);
    hash = (hash ^ word) * odd;
    return hash ^ (hash >> 32);
}

}  // namespace

LinePages::LinePages(CodePage prior) : prior_(prior), remembered_(std::make_unique<Entry[]>(sets * ways)) {}

CodePage LinePages::of(std::string_view line)
{
    const auto* const begin = reinterpret_cast<const utf8::Byte*>(line.data());
    const auto* const end = begin + line.size();
    const utf8::Byte* const first = utf8::skipAscii(begin, end);
    if (first == end || line.size() > longestRemembered)
        return linePage(line, prior_);
    // The address after a name is most of a line: passed eight bytes at a time.
    const utf8::Byte* last = end;
    for (std::uint64_t word = 0; last - first >= 8; last -= 8) {
        std::memcpy(&word, last - 8, 8);
        if ((word & 0x8080808080808080ull) != 0)
            break;
    }
    while (last[-1] < 0x80)
        --last;
    // The stretch starts with an ASCII byte unless the line starts with an
    // upper-half byte, and ends likewise: a stretch is never taken for
    // another that reaches the line's edge.
    const char* const from = reinterpret_cast<const char*>(first > begin ? first - 1 : first);
    const char* const to = reinterpret_cast<const char*>(last < end ? last + 1 : last);
    const auto length = static_cast<std::size_t>(to - from);
    if (length > Entry::room)
        return linePage(line, prior_);
    Entry* const set = &remembered_[hashOf(from, length) % sets * ways];
    for (std::size_t way = 0; way < ways; ++way) {
        const Entry& entry = set[way];
        if (entry.length == length && std::memcmp(entry.letters, from, length) == 0) {
            assert(static_cast<CodePage>(entry.page) == linePage(line, prior_));
            return static_cast<CodePage>(entry.page);
        }
    }
    const detail::LineJudgement judgement = detail::judgeLine(line, prior_);
    if (judgement.byItsLetters) {
        // The newest first, the oldest forgotten.
        std::copy_backward(set, set + ways - 1, set + ways);
        std::memcpy(set[0].letters, from, length);
        set[0].length = static_cast<std::uint8_t>(length);
        set[0].page = static_cast<std::uint8_t>(judgement.page);
    }
    return judgement.page;
}

}  // namespace velquor
