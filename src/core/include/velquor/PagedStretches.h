// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stretches of a text that are in a legacy code page, each with its
// page, kept through the text's edits as MovingStretches keeps marks: one
// set of marks for each page the text holds, so that two lines in different
// pages side by side stay two stretches, and an edit costs as little as it
// does with one page. Text outside every stretch is UTF-8.

#include "velquor/CodePage.h"
#include "velquor/MixedLines.h"
#include "velquor/MovingStretches.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace velquor {

// A run of text in one code page, in a row of them.
struct PageRun {
    std::size_t length = 0;
    CodePage page = CodePage::Utf8;
    friend bool operator==(const PageRun&, const PageRun&) = default;
};

// Runs covering a text, handed out in order as the text is cut into
// consecutive pieces: the runs of each piece, as if it had been copied alone.
class RunCutter {
public:
    explicit RunCutter(std::vector<PageRun> runs) : runs_(std::move(runs)) {}
    // The runs of the next length bytes; past the runs' end, none.
    std::vector<PageRun> next(std::size_t length);

private:
    std::vector<PageRun> runs_;
    std::size_t run_ = 0;   // the run the next piece starts in
    std::size_t used_ = 0;  // of its bytes, by pieces before
};

// The stretches of a piece of text sorted out by page, as PagedStretches
// keeps them: made where the piece is converted, on a worker, so that the
// box's thread only copies them, where sorting out a big piece's hundred
// thousand stretches kept it from putting in the next piece.
class PieceStretches {
public:
    // Keeps its memory for the next piece.
    void assign(std::span<const PageStretch> stretches);

private:
    friend class PagedStretches;
    // For each page, its stretches in order.
    std::vector<std::pair<CodePage, std::vector<TextStretch>>> byPage_;
};

class PagedStretches {
public:
    void clear() { byPage_.clear(); }
    // The stretches of a piece of text that has just been put at the end:
    // each at offset plus its start, none before a stretch given earlier.
    void append(std::size_t offset, const PieceStretches& piece);
    // Room for inserting runs, so that insert cannot fail for memory
    // halfway (erase never needs any).
    void reserve(std::span<const PageRun> runs);
    // Text put in at position, run by run in the pages given.
    void insert(std::size_t position, std::span<const PageRun> runs);
    // length bytes taken out at position.
    void erase(std::size_t position, std::size_t length);

    // The page of the byte at position.
    CodePage pageAt(std::size_t position) const;
    // The runs of text from position on, as far as length reaches: none
    // empty, no two in a row in the same page.
    std::vector<PageRun> runsIn(std::size_t position, std::size_t length) const;
    // Every stretch, in order.
    std::vector<PageStretch> stretches() const;
    // Whether the text holds no legacy stretch.
    bool empty() const;
    // The legacy pages the text holds, in the order of allCodePages.
    std::vector<CodePage> pages() const;

private:
    MovingStretches* find(CodePage page);
    std::vector<std::pair<CodePage, MovingStretches>> byPage_;
    std::vector<MovingStretches::Run> scratch_;  // the runs insert gives a page's marks
};

}  // namespace velquor
