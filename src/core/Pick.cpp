// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/Pick.h"

#include "Parallel.h"
#include "velquor/Search.h"

#include <algorithm>
#include <cstring>

namespace velquor {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

bool canOccur(std::string_view fragment)
{
    return !fragment.empty() && fragment.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// How much text is searched between two looks at the progress.
constexpr std::size_t window = std::size_t(4) << 20;

// Picks the lines of [begin, end), which starts at a line start, into picked.
void pickRange(const char* const begin, const char* const end, std::string_view fragment,
               const FragmentFinder& finder, ByteBuffer& picked, Progress* progress)
{
    const char* from = begin;
    // Where the last picked line ended: a window may end inside a line, so
    // the next hit's line can start before the window.
    const char* lastLineEnd = begin;
    const char* reported = begin;
    while (from < end) {
        // The search looks at one window at a time, so that a cancel is seen
        // soon even where hits are rare; a hit may run past the window's end.
        const char* const windowEnd = end - from > static_cast<std::ptrdiff_t>(window) ? from + window : end;
        const char* const searchEnd = std::min(end, windowEnd + (fragment.size() - 1));
        const char* const hit = finder.find(from, searchEnd);
        if (!hit) {
            from = windowEnd;
        } else {
            // A fragment holds no line end, so the hit lies inside one line;
            // the search resumes at that line's end, so each line is taken once.
            const char* lineStart = hit;
            while (lineStart > lastLineEnd && !isLineEnd(lineStart[-1]))
                --lineStart;
            const char* lineEnd = hit + fragment.size();
            while (lineEnd < end && !isLineEnd(*lineEnd))
                ++lineEnd;
            const auto length = static_cast<std::size_t>(lineEnd - lineStart);
            picked.reserveMore(length + 2);
            std::memcpy(picked.end(), lineStart, length);
            std::memcpy(picked.end() + length, "\r\n", 2);
            picked.commit(length + 2);
            from = lastLineEnd = lineEnd;
        }
        if (progress && from - reported >= static_cast<std::ptrdiff_t>(window)) {
            progress->advance(static_cast<std::size_t>(from - reported));
            reported = from;
            progress->checkpoint();
        }
    }
    if (progress)
        progress->advance(static_cast<std::size_t>(end - reported));
}

// Where part index of count begins: at or after its share of the text, just
// past a line end, so that no line is cut.
const char* partStart(std::string_view text, std::size_t index, std::size_t count)
{
    if (index == 0)
        return text.data();
    if (index >= count)
        return text.data() + text.size();
    std::size_t at = text.size() / count * index;
    while (at < text.size() && !isLineEnd(text[at]))
        ++at;
    return text.data() + std::min(text.size(), at + 1);
}

}  // namespace

ByteBuffer pickLines(std::string_view text, std::string_view fragment)
{
    ByteBuffer picked;
    if (!canOccur(fragment))
        return picked;
    const FragmentFinder finder(fragment);
    pickRange(text.data(), text.data() + text.size(), fragment, finder, picked, nullptr);
    return picked;
}

std::vector<ByteBuffer> pickLineParts(std::string_view text, std::string_view fragment, std::size_t threads,
                                      Progress* progress)
{
    if (progress)
        progress->start(text.size());
    const std::size_t count = std::max<std::size_t>(threads, 1);
    std::vector<ByteBuffer> parts(count);
    if (!canOccur(fragment))
        return parts;
    const FragmentFinder finder(fragment);
    // Where each part starts, and the text's end after the last; a part
    // whose share holds no line end is empty.
    std::vector<const char*> starts(count + 1);
    for (std::size_t index = 0; index <= count; ++index)
        starts[index] = std::max(partStart(text, index, count), index ? starts[index - 1] : text.data());
    runOnThreads(count, [&](std::size_t index) {
        pickRange(starts[index], starts[index + 1], fragment, finder, parts[index], progress);
    });
    return parts;
}

std::size_t pickThreads(std::size_t textSize) { return threadsFor(textSize); }

}  // namespace velquor
