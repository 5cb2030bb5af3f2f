// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What ends a line, for every part of the program that reads or cuts lines:
// CR LF, a lone CR and a lone LF each end one line (CR LF is one line end,
// never two). The first NUL ends the whole text (see textBeforeNul), so no
// line holds one either. Every line the program writes ends in CR LF.

#include <cstddef>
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
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

// Where the first line that starts at or after from starts: just past the
// first line end there, or text.size() when none follows. A cut there never
// splits a line, nor a CR LF.
constexpr std::size_t nextLineStart(std::string_view text, std::size_t from)
{
    while (from < text.size() && !isLineEndByte(text[from]))
        ++from;
    return from < text.size() ? pastLineEnd(text, from) : text.size();
}

}  // namespace velquor
