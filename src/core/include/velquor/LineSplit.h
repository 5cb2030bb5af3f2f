// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line structure of a loaded list: lines end as velquor/LineEnd.h says, a
// final line end adds no empty line, the first NUL ends the text.

#include "velquor/LineEnd.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace velquor {

// The bytes before the first NUL: everything a line can be made of.
std::string_view textBeforeNul(std::string_view raw);

// The window's hidden list hands out its lines through these (TComboBox::Items),
// and the tests and the fuzz target hold the pick and the line end to them.

// Calls onLine(line) for every line of raw, in file order.
template <typename OnLine>
void forEachLine(std::string_view raw, OnLine&& onLine)
{
    if (raw.empty())
        return;
    // A text that starts with NUL is one empty line.
    const std::string_view text = textBeforeNul(raw);
    std::size_t start = 0;
    do {
        const std::size_t end = findLineEnd(text, start);
        onLine(text.substr(start, end - start));
        start = end < text.size() ? pastLineEnd(text, end) : end;
    } while (start < text.size());
}

std::vector<std::string_view> splitLines(std::string_view raw);

// How many line ends text holds (CR LF counting once): a text with n of them
// has n + 1 lines as an editor counts them, the last one empty when text
// ends in a line end. Counted 64 bytes at a time, for the result box to size
// its editor's line index before a fill of millions of lines.
std::size_t countLineEnds(std::string_view text);

}  // namespace velquor
