// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/Pick.h"

#include "velquor/Search.h"

namespace velquor {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

ByteBuffer pickLines(std::string_view text, std::string_view fragment)
{
    ByteBuffer picked;
    if (fragment.empty() || fragment.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return picked;

    const FragmentFinder finder(fragment);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* from = begin;
    while (const char* hit = finder.find(from, end)) {
        // A fragment holds no line end, so the hit lies inside one line; the
        // search resumes at that line's end, so each line is taken at most once.
        const char* lineStart = hit;
        while (lineStart > from && !isLineEnd(lineStart[-1]))
            --lineStart;
        const char* lineEnd = hit + fragment.size();
        while (lineEnd < end && !isLineEnd(*lineEnd))
            ++lineEnd;
        picked.append(lineStart, static_cast<std::size_t>(lineEnd - lineStart));
        picked.append("\r\n", 2);
        from = lineEnd;
    }
    return picked;
}

}  // namespace velquor
