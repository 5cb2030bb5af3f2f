// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How much of the process's memory is in RAM now: its working set.

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

inline long residentKb()
{
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.WorkingSetSize / 1024);
}
