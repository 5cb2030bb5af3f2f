// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/PagedStretches.h"

#include <algorithm>

namespace velquor {

// Tracks which code page each part of a text is in, with one set of marked stretches per page in
// byPage_; text that no set marks counts as UTF-8. Insertions and removals go to every set, so
// that all of them keep counting positions in the same text, and reading back relies on no
// position being marked in two sets. Sets are made on append or reserve, not on insert, so reserve
// has to be given the same runs first. A piece's stretches are grouped by page in a PieceStretches
// before they are appended.
MovingStretches* PagedStretches::find(CodePage page)
{
    for (auto& [each, marks] : byPage_)
        if (each == page)
            return &marks;
    return nullptr;
}

// Goes on where the last call stopped: runs of 5 and 3 cut by two calls of 4 give {4}, then {1,
// 3}. The piece comes out shorter than length once the runs are used up.
std::vector<PageRun> RunCutter::next(std::size_t length)
{
    std::vector<PageRun> piece;
    while (length > 0 && run_ < runs_.size()) {
        const std::size_t taken = std::min(length, runs_[run_].length - used_);
        if (taken > 0)
            piece.push_back({taken, runs_[run_].page});
        length -= taken;
        used_ += taken;
        // A run of length 0 also ends here, with nothing added to the piece, so it cannot stall
        // the loop.
        if (used_ == runs_[run_].length) {
            ++run_;
            used_ = 0;
        }
    }
    return piece;
}

void PieceStretches::assign(std::span<const PageStretch> stretches)
{
    // The lists are emptied but their pages stay, so append has to pass over empty ones.
    for (auto& [page, ofPage] : byPage_)
        ofPage.clear();
    std::vector<TextStretch>* ofPage = nullptr;  // the last stretch's page's
    CodePage lastPage = CodePage::Utf8;
    for (const PageStretch& stretch : stretches) {
        // byPage_ grows only in this branch, where ofPage is taken anew, so the kept pointer is
        // not used after a growth.
        if (!ofPage || lastPage != stretch.page) {
            const auto held = std::find_if(byPage_.begin(), byPage_.end(),
                                           [&](const auto& each) { return each.first == stretch.page; });
            ofPage = held != byPage_.end() ? &held->second
                                           : &byPage_.emplace_back(stretch.page, std::vector<TextStretch>()).second;
            lastPage = stretch.page;
        }
        ofPage->push_back({stretch.start, stretch.length});
    }
}

// The piece has to lie at or after everything appended so far, since bounds are added at the end
// of each set.
void PagedStretches::append(std::size_t offset, const PieceStretches& piece)
{
    for (const auto& [page, ofPage] : piece.byPage_) {
        if (ofPage.empty())
            continue;
        MovingStretches* marks = find(page);
        if (!marks)
            marks = &byPage_.emplace_back(page, MovingStretches()).second;
        marks->append(offset, ofPage);
    }
}

void PagedStretches::reserve(std::span<const PageRun> runs)
{
    for (const PageRun& run : runs)
        if (run.page != CodePage::Utf8 && !find(run.page))
            byPage_.emplace_back(run.page, MovingStretches());
    // Each set may split around each run.
    for (auto& [page, marks] : byPage_)
        marks.reserve(runs.size() + 1);
    scratch_.reserve(runs.size());
}

void PagedStretches::insert(std::size_t position, std::span<const PageRun> runs)
{
    for (auto& [page, marks] : byPage_) {
        if (runs.size() == 1) {
            const MovingStretches::Run one[] = {{runs.front().length, runs.front().page == page}};
            marks.insert(position, one);
            continue;
        }
        // In the room reserve made: nothing is allocated here.
        scratch_.clear();
        // Runs of other pages go in as unmarked: they still move this set's later bounds and split
        // a stretch they fall into.
        for (const PageRun& run : runs)
            scratch_.push_back({run.length, run.page == page});
        marks.insert(position, scratch_);
    }
}

void PagedStretches::erase(std::size_t position, std::size_t length)
{
    for (auto& [page, marks] : byPage_)
        marks.erase(position, length);
}

CodePage PagedStretches::pageAt(std::size_t position) const
{
    // No two sets mark the same position, so the order they are asked in does not matter.
    for (const auto& [page, marks] : byPage_)
        if (marks.marked(position))
            return page;
    return CodePage::Utf8;
}

std::vector<PageRun> PagedStretches::runsIn(std::size_t position, std::size_t length) const
{
    // The legacy runs of every page, in order, with UTF-8 between them.
    std::vector<PageStretch> legacy;
    for (const auto& [page, marks] : byPage_) {
        std::size_t at = position;
        for (const MovingStretches::Run& run : marks.runsIn(position, length)) {
            if (run.marked)
                legacy.push_back({at, run.length, page});
            at += run.length;
        }
    }
    std::sort(legacy.begin(), legacy.end(),
              [](const PageStretch& x, const PageStretch& y) { return x.start < y.start; });
    std::vector<PageRun> runs;
    // Drops empty gaps and joins neighbours of one page, so adjacent runs always differ in page.
    const auto add = [&](std::size_t runLength, CodePage page) {
        if (runLength == 0)
            return;
        if (!runs.empty() && runs.back().page == page)
            runs.back().length += runLength;
        else
            runs.push_back({runLength, page});
    };
    std::size_t at = position;
    for (const PageStretch& stretch : legacy) {
        // For position 10, length 10 and one stretch of 3 at 12, this gives 2 of UTF-8, 3 of the
        // page, then 5 of UTF-8 after the loop. The subtraction is unsigned and needs stretches
        // that do not overlap.
        add(stretch.start - at, CodePage::Utf8);
        add(stretch.length, stretch.page);
        at = stretch.start + stretch.length;
    }
    add(position + length - at, CodePage::Utf8);
    return runs;
}

std::vector<PageStretch> PagedStretches::stretches() const
{
    // Each page's stretches are in order and none overlaps another's: the
    // box's are theirs merged, taken once, at the first start of the pages'
    // next ones (a few pages at most), into room made for all of them.
    std::vector<std::vector<TextStretch>> ofPage;
    std::size_t count = 0;
    for (const auto& [page, marks] : byPage_) {
        ofPage.push_back(marks.stretches());
        count += ofPage.back().size();
    }
    std::vector<std::size_t> next(ofPage.size(), 0);
    std::vector<PageStretch> all;
    all.reserve(count);
    while (all.size() < count) {
        // The size stands for "none found yet"; count ensures that some page still has a stretch
        // left, so first is a real index below.
        std::size_t first = ofPage.size();
        for (std::size_t i = 0; i < ofPage.size(); ++i)
            if (next[i] < ofPage[i].size()
                && (first == ofPage.size() || ofPage[i][next[i]].start < ofPage[first][next[first]].start))
                first = i;
        const TextStretch& stretch = ofPage[first][next[first]++];
        // ofPage was filled in the order of byPage_, so one index serves both.
        all.push_back({stretch.start, stretch.length, byPage_[first].first});
    }
    return all;
}

bool PagedStretches::empty() const
{
    // A set stays in byPage_ after its last mark is erased, so the sets themselves are asked.
    return std::all_of(byPage_.begin(), byPage_.end(), [](const auto& each) { return each.second.empty(); });
}

std::vector<CodePage> PagedStretches::pages() const
{
    std::vector<CodePage> held;
    // Going through allCodePages outermost gives its order, not the order in which the pages first
    // turned up.
    for (const CodePage page : allCodePages)
        for (const auto& [each, marks] : byPage_)
            if (each == page && !marks.empty())
                held.push_back(page);
    return held;
}

}  // namespace velquor
