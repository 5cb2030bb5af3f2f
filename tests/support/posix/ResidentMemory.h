// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How much of the process's memory is in RAM now.

#include <fstream>
#include <unistd.h>

inline long residentKb()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}
