// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's codes for the failures the tests make, as Windows spells them.

#include <windows.h>

namespace systemErrors {
inline constexpr int diskFull = ERROR_DISK_FULL;
inline constexpr int diskFailed = ERROR_IO_DEVICE;
inline constexpr int accessDenied = ERROR_ACCESS_DENIED;
// What a read of a stretch another program holds a lock on fails with.
inline constexpr int lockedStretch = ERROR_LOCK_VIOLATION;
}  // namespace systemErrors
