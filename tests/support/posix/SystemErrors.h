// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's codes for the failures the tests make, as POSIX spells them.

#include <cerrno>

namespace systemErrors {
inline constexpr int diskFull = ENOSPC;
inline constexpr int diskFailed = EIO;
inline constexpr int accessDenied = EACCES;
// What a read of a stretch another program holds a lock on fails with.
inline constexpr int lockedStretch = EAGAIN;
}  // namespace systemErrors
