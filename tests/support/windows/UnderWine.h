// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether this Windows program runs under wine, whose file calls leave out a
// few things Windows does: a test of those skips there with the reason.

#include <windows.h>

inline bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}
