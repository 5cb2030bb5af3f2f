// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How far a long step (an open, a pick) has come, and the user's wish to stop
// it; shared between the threads doing the step and the window watching it.

#include "velquor/Cancelled.h"

#include <atomic>
#include <cstddef>

namespace velquor {

class Progress {
public:
    void start(std::size_t total)
    {
        total_.store(total, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
    }
    void advance(std::size_t amount) { done_.fetch_add(amount, std::memory_order_relaxed); }
    // From 0 to 1.
    double fraction() const
    {
        const std::size_t total = total_.load(std::memory_order_relaxed);
        const std::size_t done = done_.load(std::memory_order_relaxed);
        return total == 0 ? 0.0 : static_cast<double>(done < total ? done : total) / static_cast<double>(total);
    }

    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Throws Cancelled once the step is to stop.
    void checkpoint() const
    {
        if (cancelled())
            throw Cancelled();
    }

private:
    std::atomic<std::size_t> total_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<bool> cancelled_{false};
};

}  // namespace velquor
