// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stretches of a text that keep a mark through its edits (the result box's
// text in the legacy code page of a list read line by line): text put in
// before a stretch moves it, text taken out of one shrinks it, and text put
// in gets the marks it is given. Kept as the sorted positions where marked
// text starts and stops. An edit moves the positions after it by a step that
// is settled only as far as the next edit needs, so typing in a box of
// millions of stretches walks through none of them.

#include "velquor/MixedLines.h"

#include <cstddef>
#include <span>
#include <vector>

namespace velquor {

class MovingStretches {
public:
    // A run of text, marked or not, in a row of them.
    struct Run {
        std::size_t length = 0;
        bool marked = false;
        friend bool operator==(const Run&, const Run&) = default;
    };

    void clear();
    // Marks stretches of text that has just been put at the end: each at
    // offset plus its start, in order, none before a stretch marked earlier.
    void append(std::size_t offset, std::span<const TextStretch> stretches);
    // Text put in at position, marked run by run.
    void insert(std::size_t position, std::span<const Run> runs);
    // Room for the marks of runs more runs, so that inserting them cannot
    // fail for memory halfway (erase never needs any).
    void reserve(std::size_t runs) { bounds_.reserve(bounds_.size() + 2 * runs); }
    // length bytes taken out at position.
    void erase(std::size_t position, std::size_t length);

    // Whether no byte is marked.
    bool empty() const { return bounds_.empty(); }
    // Whether the byte at position is marked.
    bool marked(std::size_t position) const;
    // The runs of text from position on, as far as length reaches: none
    // empty, marked and unmarked in turn.
    std::vector<Run> runsIn(std::size_t position, std::size_t length) const;
    // Every marked stretch, in order.
    std::vector<TextStretch> stretches() const;

private:
    std::size_t boundAt(std::size_t index) const;
    // The index of the first bound at or past position.
    std::size_t firstBoundFrom(std::size_t position) const;
    // Moves the bounds from index on by distance (modulo 2^64: back as well).
    void moveFrom(std::size_t index, std::size_t distance);
    // Puts the pending step into every bound.
    void settle();
    // Makes [from, to) marked or unmarked.
    void fill(std::size_t from, std::size_t to, bool marked);

    // Where marked text starts (even indexes) and stops (odd), strictly rising.
    std::vector<std::size_t> bounds_;
    // The bounds from step_ on lie stepBy_ further than stored.
    std::size_t step_ = 0;
    std::size_t stepBy_ = 0;
};

}  // namespace velquor
