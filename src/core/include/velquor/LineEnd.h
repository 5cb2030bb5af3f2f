// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What ends a line, for every part of the program that reads or cuts lines:
// CR LF, a lone CR and a lone LF each end one line (CR LF is one line end,
// never two). The first NUL ends the whole text (see textBeforeNul), so no
// line holds one either. Every line the program writes ends in CR LF.

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace velquor {

constexpr bool isLineEndByte(char c) { return c == '\r' || c == '\n'; }

// The bytes no line can hold.
inline constexpr std::string_view bytesNoLineHolds("\r\n\0", 3);

// What ends every line the program writes.
inline constexpr std::string_view writtenLineEnd = "\r\n";

// One past the line end that starts at text[at], which is CR or LF.
constexpr std::size_t pastLineEnd(std::string_view text, std::size_t at)
{
    assert(at < text.size() && isLineEndByte(text[at]));
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

// Where the line that runs on from text[from] ends: at its first CR or LF, or
// at text.size() when none follows. Searched with memchr over spans that
// grow up to a bound: a long line is passed at memchr's speed, and in a list
// whose lines end in CR alone the search for LF does not run to the text's
// end for every line.
inline std::size_t findLineEnd(std::string_view text, std::size_t from)
{
    constexpr std::size_t firstSpan = 256;
    constexpr std::size_t widestSpan = std::size_t(64) << 10;
    for (std::size_t span = firstSpan; from < text.size(); span = span < widestSpan ? span * 2 : span) {
        const std::size_t to = text.size() - from > span ? from + span : text.size();
        const char* const begin = text.data() + from;
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', to - from));
        const std::size_t lfAt = lf ? static_cast<std::size_t>(lf - text.data()) : to;
        if (const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', lfAt - from)))
            return static_cast<std::size_t>(cr - text.data());
        if (lf)
            return lfAt;
        from = to;
    }
    return text.size();
}

// Where the first line that starts at or after from starts: just past the
// first line end there, or text.size() when none follows. A cut there never
// splits a line, nor a CR LF.
inline std::size_t nextLineStart(std::string_view text, std::size_t from)
{
    const std::size_t end = findLineEnd(text, from);
    return end < text.size() ? pastLineEnd(text, end) : text.size();
}

}  // namespace velquor
