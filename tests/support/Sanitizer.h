// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether this build runs under AddressSanitizer, whose allocator reserves
// memory up front and holds freed blocks back for a while: checks on how much
// memory the process maps or keeps mean nothing there (its leak checker
// watches for leaks instead).

#if defined(__SANITIZE_ADDRESS__)
#define VELQUOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUOR_UNDER_ASAN 1
#endif
#endif

inline constexpr bool underAddressSanitizer =
#ifdef VELQUOR_UNDER_ASAN
    true;
#else
    false;
#endif
