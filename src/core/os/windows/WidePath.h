// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths reach the program as UTF-8 and Windows' file calls as UTF-16: the
// ANSI calls would lose every letter outside the system's code page.

#include <string>

namespace velquor::os {

// path (UTF-8) as Windows' wide calls take it: absolute, and in the long form
// ("\\?\C:\..."), so that a path longer than 260 characters works too.
std::wstring widePath(const std::string& path);

}  // namespace velquor::os
