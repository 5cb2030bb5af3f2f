// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page of each line of a list read line by line, as linePage judges it,
// remembered by the bytes that decide it. A list's lines hold the same
// names again and again ("Иванов Анна <ivan1@...>", "Иванов Анна
// <anna.i@...>"), and a line's judgement rests on its upper-half bytes and
// the bytes beside them, not on the addresses around them: a line whose
// letters were judged before is not judged again.

#include "velquor/CodePage.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace velquor {

namespace detail {

struct LineJudgement {
    CodePage page;
    // Whether the page follows from the line's stretch from the byte before
    // its first upper-half byte to the byte after its last: not so where an
    // upper-half byte standing alone is judged by the Latin words around it.
    bool byItsLetters;
};

// linePage, and what it rested on.
LineJudgement judgeLine(std::string_view line, CodePage prior);

}  // namespace detail

// Not shared between threads: each converting thread keeps its own.
class LinePages {
public:
    explicit LinePages(CodePage prior);

    // linePage(line, prior).
    CodePage of(std::string_view line);

private:
    // One stretch of letters and its page, a cache line each; the stretches
    // of names and towns fit, a longer one is judged each time.
    struct Entry {
        static constexpr std::size_t room = 62;
        char letters[room];
        std::uint8_t length;
        std::uint8_t page;
    };
    static_assert(sizeof(Entry) == 64);
    // Two ways a set: two names that fall in one set, as some of a list's
    // few hundred do, are kept both, where either would have put the other
    // out at every line.
    static constexpr std::size_t ways = 2;
    static constexpr std::size_t sets = 1024;

    CodePage prior_;
    std::unique_ptr<Entry[]> remembered_;
};

}  // namespace velquor
