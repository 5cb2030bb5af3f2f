// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/Pick.h"

#include "Parallel.h"
#include "velquor/LineEnd.h"
#include "velquor/Search.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <string>
#include <utility>

namespace velquor {

namespace {

bool canOccur(std::string_view fragment)
{
    return !fragment.empty() && fragment.find_first_of(bytesNoLineHolds) == std::string_view::npos;
}

// How much text is searched between two looks at the progress.
constexpr std::size_t window = std::size_t(4) << 20;

// Copies a picked line. Most lines of a list are a few dozen bytes, where a
// call per line into the C library's memcpy costs more than the copy, and
// more so with a C library that moves short runs a few bytes at a time (the
// one a Windows build gets under wine does). Fixed-size moves compile to
// plain loads and stores, and two that overlap cover every size in between.
void copyLine(char* to, const char* from, std::size_t size)
{
    if (size > 64) {
        std::memcpy(to, from, size);
    } else if (size > 32) {
        std::memcpy(to, from, 32);
        std::memcpy(to + size - 32, from + size - 32, 32);
    } else if (size > 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// Finds one fragment.
class OneFragment {
public:
    explicit OneFragment(std::string_view fragment) : finder_(fragment), size_(fragment.size()) {}
    std::size_t longest() const { return size_; }
    // The first occurrence wholly in [from, end) and its length; nullptr when none.
    std::pair<const char*, std::size_t> find(const char* from, const char* end) const
    {
        return {finder_.find(from, end), size_};
    }

private:
    FragmentFinder finder_;
    std::size_t size_;
};

// Finds the first of several fragments. Each one's next occurrence is kept
// until the search passes it, so that a rare fragment is not searched for
// again at every hit of a common one.
class AnyFragment {
public:
    explicit AnyFragment(std::span<const std::string_view> fragments)
    {
        for (const std::string_view fragment : fragments)
            cursors_.push_back({FragmentFinder(fragment), fragment.size()});
    }
    std::size_t longest() const
    {
        std::size_t longest = 0;
        for (const Cursor& cursor : cursors_)
            longest = std::max(longest, cursor.size);
        return longest;
    }
    std::pair<const char*, std::size_t> find(const char* from, const char* end)
    {
        std::pair<const char*, std::size_t> first{nullptr, 0};
        for (Cursor& cursor : cursors_) {
            // The kept answer is the first occurrence from searchedFrom on that
            // ends by searchedTo, so it still holds for any later start that
            // does not pass it.
            const bool stillFrom = cursor.searchedFrom && from >= cursor.searchedFrom;
            if (!(stillFrom && (cursor.hit ? cursor.hit >= from : cursor.searchedTo >= end))) {
                // Where it was searched for in vain, it is not searched again.
                const char* start = from;
                if (stillFrom && !cursor.hit)
                    start = std::max(from, cursor.searchedTo - (cursor.size - 1));
                else
                    cursor.searchedFrom = from;
                cursor.hit = cursor.finder.find(start, end);
                cursor.searchedTo = end;
            }
            const bool within = cursor.hit && cursor.hit + cursor.size <= end;
            if (within && (!first.first || cursor.hit < first.first))
                first = {cursor.hit, cursor.size};
        }
        return first;
    }

private:
    struct Cursor {
        FragmentFinder finder;
        std::size_t size;
        const char* searchedFrom = nullptr;
        const char* searchedTo = nullptr;
        const char* hit = nullptr;
    };
    std::vector<Cursor> cursors_;
};

// Picks the lines of [begin, end), which starts at a line start, into picked.
template <class Finder>
void pickRange(const char* const begin, const char* const end, Finder& finder, const LineCheck& lineHolds,
               ByteBuffer& picked, Progress* progress)
{
    const std::size_t longest = finder.longest();
    const char* from = begin;
    // Where the last picked line ended: a window may end inside a line, so
    // the next hit's line can start before the window.
    const char* lastLineEnd = begin;
    const char* reported = begin;
    while (from < end) {
        // The search looks at one window at a time, so that a cancel is seen
        // soon even where hits are rare; a hit may run past the window's end.
        const char* const windowEnd = end - from > static_cast<std::ptrdiff_t>(window) ? from + window : end;
        // Compared as distances: a pointer past the text's end would be undefined.
        const char* const searchEnd =
            end - windowEnd > static_cast<std::ptrdiff_t>(longest - 1) ? windowEnd + (longest - 1) : end;
        const auto [hit, length] = finder.find(from, searchEnd);
        if (!hit) {
            from = windowEnd;
        } else {
            // A fragment holds no line end, so the hit lies inside one line;
            // the search resumes at that line's end, so each line is taken once.
            const char* lineStart = hit;
            while (lineStart > lastLineEnd && !isLineEndByte(lineStart[-1]))
                --lineStart;
            const char* lineEnd = hit + length;
            while (lineEnd < end && !isLineEndByte(*lineEnd))
                ++lineEnd;
            const auto size = static_cast<std::size_t>(lineEnd - lineStart);
            if (!lineHolds || lineHolds(std::string_view(lineStart, size))) {
                picked.reserveMore(size + writtenLineEnd.size());
                copyLine(picked.end(), lineStart, size);
                std::memcpy(picked.end() + size, writtenLineEnd.data(), writtenLineEnd.size());
                picked.commit(size + writtenLineEnd.size());
            }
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
    return text.data() + nextLineStart(text, text.size() / count * index);
}

// The fragments that can be in a line, each once.
std::vector<std::string_view> possible(std::span<const std::string> fragments)
{
    std::vector<std::string_view> kept;
    for (const std::string& fragment : fragments)
        if (canOccur(fragment) && std::find(kept.begin(), kept.end(), fragment) == kept.end())
            kept.emplace_back(fragment);
    return kept;
}

// Cuts text into count parts and picks each on a thread of its own.
template <class MakeFinder>
std::vector<ByteBuffer> pickParts(std::string_view text, std::size_t count, const MakeFinder& makeFinder,
                                  const LineCheck& lineHolds, Progress* progress)
{
    std::vector<ByteBuffer> parts(count);
    // Where each part starts, and the text's end after the last; a part
    // whose share holds no line end is empty.
    std::vector<const char*> starts(count + 1);
    for (std::size_t index = 0; index <= count; ++index)
        starts[index] = std::max(partStart(text, index, count), index ? starts[index - 1] : text.data());
    runOnThreads(count, [&](std::size_t index) {
        auto finder = makeFinder();
        pickRange(starts[index], starts[index + 1], finder, lineHolds, parts[index], progress);
    });
    return parts;
}

}  // namespace

std::vector<ByteBuffer> pickLineParts(std::string_view text, std::string_view fragment, std::size_t threads,
                                      Progress* progress)
{
    const std::string fragments[] = {std::string(fragment)};
    return pickLineParts(text, fragments, threads, progress);
}

std::vector<ByteBuffer> pickLineParts(std::string_view text, std::span<const std::string> fragments,
                                      std::size_t threads, Progress* progress, const LineCheck& lineHolds)
{
    assert(text.find('\0') == std::string_view::npos);
    if (progress)
        progress->start(text.size());
    const std::size_t count = std::max<std::size_t>(threads, 1);
    const std::vector<std::string_view> kept = possible(fragments);
    if (kept.empty())
        return std::vector<ByteBuffer>(count);
    if (kept.size() == 1)
        return pickParts(
            text, count, [&] { return OneFragment(kept.front()); }, lineHolds, progress);
    return pickParts(
        text, count, [&] { return AnyFragment(kept); }, lineHolds, progress);
}

std::size_t pickThreads(std::size_t textSize) { return threadsFor(textSize); }

}  // namespace velquor
