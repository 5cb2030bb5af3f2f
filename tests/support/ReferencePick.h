// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The obviously correct picker the fast one is held against: split the bytes
// into lines one byte at a time, test each line with find, in order.

#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline std::vector<std::string> splitLines(std::string_view raw)
{
    std::vector<std::string> lines;
    if (raw.empty())
        return lines;
    std::string line;
    std::size_t i = 0;
    for (;;) {
        if (i == raw.size() || raw[i] == '\0') {
            lines.push_back(line);
            return lines;
        }
        const char c = raw[i++];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (c == '\r' && i < raw.size() && raw[i] == '\n')
            ++i;
        if (i == raw.size() || raw[i] == '\0')
            return lines;
    }
}

inline std::string pickLines(std::string_view raw, std::string_view fragment)
{
    std::string picked;
    for (const std::string& line : splitLines(raw)) {
        if (!fragment.empty() && line.find(fragment) != std::string::npos)
            picked += line + "\r\n";
    }
    return picked;
}

// The lines that hold any of the fragments, each once.
inline std::string pickLinesHoldingAny(std::string_view raw, const std::vector<std::string>& fragments)
{
    std::string picked;
    for (const std::string& line : splitLines(raw)) {
        for (const std::string& fragment : fragments) {
            if (!fragment.empty() && line.find(fragment) != std::string::npos) {
                picked += line + "\r\n";
                break;
            }
        }
    }
    return picked;
}

// The lines that hold what the typed fragment is in each line's own code
// page (pageOf: the line's page; encode: the typed text in a page, or none).
template <typename PageOf, typename Encode>
std::string pickLinesInOwnPage(std::string_view raw, PageOf pageOf, Encode encode)
{
    std::string picked;
    for (const std::string& line : splitLines(raw)) {
        const auto form = encode(pageOf(line));
        if (form && !form->empty() && line.find(*form) != std::string::npos)
            picked += line + "\r\n";
    }
    return picked;
}

}  // namespace reference
