// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the system allows in a folder: what a file name may hold, and
// files that are no regular files.

#include <string>
#include <sys/stat.h>

// Any byte but '/' and NUL may be in a file name.
inline constexpr bool namesTakeControlsAndQuotes = true;

inline constexpr bool systemHasFifos = true;

inline void makeFifo(const std::string& path) { ::mkfifo(path.c_str(), 0600); }
