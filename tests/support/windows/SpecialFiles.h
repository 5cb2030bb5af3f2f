// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the system allows in a folder: what a file name may hold, and
// files that are no regular files. Windows has no FIFO in a folder (its named
// pipes live apart, in \\.\pipe\).

#include <string>

// A file name may hold no control character and none of " * : < > ? \ / |.
inline constexpr bool namesTakeControlsAndQuotes = false;

inline constexpr bool systemHasFifos = false;

inline void makeFifo(const std::string&) {}
