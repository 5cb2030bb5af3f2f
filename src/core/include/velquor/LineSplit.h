// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line structure of a loaded list: CR LF, a lone CR and a lone LF each end
// one line, a final terminator adds no empty line, the first NUL ends the text.

#include <cstddef>
#include <string_view>
#include <vector>

namespace velquor {

// The bytes before the first NUL: everything a line can be made of.
std::string_view textBeforeNul(std::string_view raw);

// Calls onLine(line) for every line of raw, in file order.
template <typename OnLine>
void forEachLine(std::string_view raw, OnLine&& onLine)
{
    if (raw.empty())
        return;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = pos;
        while (end < raw.size() && raw[end] != '\r' && raw[end] != '\n' && raw[end] != '\0')
            ++end;
        onLine(raw.substr(pos, end - pos));
        pos = end;
        if (pos < raw.size() && raw[pos] == '\r') {
            ++pos;
            if (pos < raw.size() && raw[pos] == '\n')
                ++pos;
        } else if (pos < raw.size() && raw[pos] == '\n') {
            ++pos;
        }
        if (pos >= raw.size() || raw[pos] == '\0')
            return;
    }
}

std::vector<std::string_view> splitLines(std::string_view raw);
std::size_t countLines(std::string_view raw);

}  // namespace velquor
