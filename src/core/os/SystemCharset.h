// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The legacy character set the user's system writes text in by default.

#include <string>

namespace velquor::os {

// Its name as the system gives it: "CP1251" on a Russian Windows (its ANSI
// code page), the locale's codeset elsewhere ("KOI8-R", "UTF-8", ...).
std::string systemCharset();

}  // namespace velquor::os
