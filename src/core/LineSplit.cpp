// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/LineSplit.h"

#include <cstring>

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

}  // namespace velquor
