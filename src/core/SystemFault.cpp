// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/SystemFault.h"

#include <atomic>

namespace velquor {

namespace {
std::atomic<SystemFault> hook{nullptr};
}

void setSystemFault(SystemFault fault) { hook.store(fault, std::memory_order_release); }

namespace detail {

int systemFault(SystemCall call)
{
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // stores null in between.
    const SystemFault set = hook.load(std::memory_order_acquire);
    return set ? set(call) : 0;
}

}  // namespace detail

}  // namespace velquor
