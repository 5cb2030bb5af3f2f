// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/MovingStretches.h"

#include <algorithm>

namespace velquor {

void MovingStretches::clear()
{
    bounds_.clear();
    step_ = 0;
    stepBy_ = 0;
}

std::size_t MovingStretches::boundAt(std::size_t index) const
{
    return bounds_[index] + (index >= step_ ? stepBy_ : 0);
}

std::size_t MovingStretches::firstBoundFrom(std::size_t position) const
{
    std::size_t low = 0;
    std::size_t high = bounds_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (boundAt(middle) < position)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void MovingStretches::moveFrom(std::size_t index, std::size_t distance)
{
    if (index >= bounds_.size() || distance == 0)
        return;
    if (stepBy_ == 0) {
        step_ = index;
        stepBy_ = distance;
        return;
    }
    // Only the bounds between the old step and the new one are touched:
    // edits near each other, as typing makes them, cost next to nothing.
    if (index >= step_) {
        for (std::size_t i = step_; i < index; ++i)
            bounds_[i] += stepBy_;
        step_ = index;
    } else {
        for (std::size_t i = index; i < step_; ++i)
            bounds_[i] += distance;
    }
    stepBy_ += distance;
}

void MovingStretches::settle()
{
    // Nothing pending, as while a box is filled piece by piece: going
    // through every bound for nothing made the fill quadratic.
    if (stepBy_ != 0)
        for (std::size_t i = step_; i < bounds_.size(); ++i)
            bounds_[i] += stepBy_;
    step_ = 0;
    stepBy_ = 0;
}

void MovingStretches::append(std::size_t offset, std::span<const TextStretch> stretches)
{
    settle();
    for (const TextStretch& stretch : stretches) {
        if (stretch.length == 0)
            continue;
        const std::size_t start = offset + stretch.start;
        if (!bounds_.empty() && bounds_.back() == start)
            bounds_.back() = start + stretch.length;
        else
            bounds_.insert(bounds_.end(), {start, start + stretch.length});
    }
}

void MovingStretches::fill(std::size_t from, std::size_t to, bool marked)
{
    if (from >= to)
        return;
    // The bounds in [from, to] give way to at most two: one at from when the
    // text before differs, one at to when the text from there on does.
    const std::size_t first = firstBoundFrom(from);
    const std::size_t past = firstBoundFrom(to + 1);
    std::size_t wanted[2];
    std::size_t count = 0;
    if ((first % 2 == 1) != marked)
        wanted[count++] = from;
    if ((past % 2 == 1) != marked)
        wanted[count++] = to;
    if (past - first == count) {
        bool same = true;
        for (std::size_t i = 0; i < count; ++i)
            same = same && boundAt(first + i) == wanted[i];
        if (same)
            return;
    }
    settle();
    bounds_.erase(bounds_.begin() + static_cast<std::ptrdiff_t>(first),
                  bounds_.begin() + static_cast<std::ptrdiff_t>(past));
    bounds_.insert(bounds_.begin() + static_cast<std::ptrdiff_t>(first), wanted, wanted + count);
}

void MovingStretches::insert(std::size_t position, std::span<const Run> runs)
{
    std::size_t length = 0;
    for (const Run& run : runs)
        length += run.length;
    if (length == 0)
        return;
    const std::size_t first = firstBoundFrom(position);
    if (runs.size() == 1) {
        // Everything from position on moves; the new text is then marked as
        // it was given, whatever it fell into. Typing walks through no bound.
        moveFrom(first, length);
        fill(position, position + length, runs.front().marked);
        return;
    }
    // Many runs (a paste of lines from several pages) are spliced in at
    // once: filled run by run, each moved every bound after it, and a paste
    // of a hundred thousand lines into a box of as many took minutes.
    settle();
    const bool before = first % 2 == 1;  // whether the text just before position is marked
    // Room for the new text's bounds, at most one a run and one where it ends
    // (in what reserve made), the bounds after it moved past that room once.
    const std::size_t room = runs.size() + 1;
    bounds_.insert(bounds_.begin() + static_cast<std::ptrdiff_t>(first), room, 0);
    std::size_t write = first;
    bool state = before;
    // Marks or unmarks from at on; a bound where the last one lies cancels it.
    const auto toggle = [&](std::size_t at) {
        if (write > first && bounds_[write - 1] == at)
            --write;
        else
            bounds_[write++] = at;
        state = !state;
    };
    std::size_t at = position;
    for (const Run& run : runs) {
        if (run.length == 0)
            continue;
        if (run.marked != state)
            toggle(at);
        at += run.length;
    }
    // The text that was at position goes on as it was.
    if (state != before)
        toggle(at);
    std::size_t read = first + room;
    const std::size_t end = bounds_.size();
    if (read < end && bounds_[read] + length == at && write > first && bounds_[write - 1] == at) {
        --write;
        ++read;
    }
    for (; read < end; ++read)
        bounds_[write++] = bounds_[read] + length;
    bounds_.resize(write);
}

void MovingStretches::erase(std::size_t position, std::size_t length)
{
    if (length == 0)
        return;
    // Bounds inside the text taken out, or at either of its ends, all fall
    // on position: pairs of them cancel out.
    const std::size_t first = firstBoundFrom(position);
    const std::size_t past = firstBoundFrom(position + length + 1);
    if (first == past) {
        moveFrom(first, std::size_t(0) - length);
        return;
    }
    settle();
    const std::size_t kept = (past - first) % 2;
    bounds_.erase(bounds_.begin() + static_cast<std::ptrdiff_t>(first + kept),
                  bounds_.begin() + static_cast<std::ptrdiff_t>(past));
    if (kept == 1)
        bounds_[first] = position;
    moveFrom(first + kept, std::size_t(0) - length);
}

bool MovingStretches::marked(std::size_t position) const { return firstBoundFrom(position + 1) % 2 == 1; }

std::vector<MovingStretches::Run> MovingStretches::runsIn(std::size_t position, std::size_t length) const
{
    std::vector<Run> runs;
    const std::size_t end = position + length;
    std::size_t next = firstBoundFrom(position + 1);
    bool inMarked = next % 2 == 1;
    for (std::size_t at = position; at < end; inMarked = !inMarked, ++next) {
        const std::size_t stop = next < bounds_.size() ? std::min(boundAt(next), end) : end;
        runs.push_back({stop - at, inMarked});
        at = stop;
    }
    return runs;
}

std::vector<TextStretch> MovingStretches::stretches() const
{
    std::vector<TextStretch> stretches;
    stretches.reserve(bounds_.size() / 2);
    for (std::size_t i = 0; i + 1 < bounds_.size(); i += 2)
        stretches.push_back({boundAt(i), boundAt(i + 1) - boundAt(i)});
    return stretches;
}

}  // namespace velquor
