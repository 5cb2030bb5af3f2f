// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace velquor::tables {

// Unicode code points of the bytes 0x80 to 0xFF, one per byte, all different.
extern const std::array<char16_t, 128> windows1251;
extern const std::array<char16_t, 128> koi8r;
extern const std::array<char16_t, 128> koi8u;
extern const std::array<char16_t, 128> dos866;
extern const std::array<char16_t, 128> iso8859_5;
extern const std::array<char16_t, 128> windows1252;

}  // namespace velquor::tables
