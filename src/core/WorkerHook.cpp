// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/WorkerHook.h"

#include <atomic>

namespace velquor {

namespace {
std::atomic<WorkerHook> hook{nullptr};
}

// Null removes the hook.
void setWorkerHook(WorkerHook newHook) { hook.store(newHook, std::memory_order_release); }

namespace detail {

void atWorkerStep(WorkerStep step)
{
    // Loaded once, so the pointer tested is the one called, even if another thread replaces the
    // hook in between.
    if (const WorkerHook set = hook.load(std::memory_order_acquire))
        set(step);
}

}  // namespace detail

}  // namespace velquor
