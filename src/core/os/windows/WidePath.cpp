// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidePath.h"

#include <windows.h>

namespace velquor::os {

namespace {

std::wstring wide(const std::string& utf8)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (utf8.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
    return result;
}

}  // namespace

std::wstring widePath(const std::string& path)
{
    std::wstring given = wide(path);
    if (given.empty() || given.starts_with(L"\\\\?\\"))
        return given;
    // The long form is taken as it is: "..", "." and "/" must be resolved
    // before, which GetFullPathNameW does.
    const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return given;
    // This size counts the terminating null, the length returned below does not: C:\a gives 5,
    // then 4.
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    // A relative path can outgrow the buffer if another thread changes the current directory
    // between the two calls; the path is then used as given.
    if (length == 0 || length >= size)
        return given;
    full.resize(length);
    // The two leading backslashes give way to the prefix: \\server\share\a becomes
    // \\?\UNC\server\share\a.
    if (full.starts_with(L"\\\\"))  // \\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace velquor::os
