// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows' own converter (MultiByteToWideChar and back), as an independent
// judge of the code page tables where there is no iconv.

#include <velquor/CodePage.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <windows.h>

namespace reference {

inline UINT windowsCodePage(velquor::CodePage page)
{
    switch (page) {
    case velquor::CodePage::Utf8: return CP_UTF8;
    case velquor::CodePage::Windows1251: return 1251;
    case velquor::CodePage::Koi8R: return 20866;
    case velquor::CodePage::Koi8U: return 21866;
    case velquor::CodePage::Dos866: return 866;
    case velquor::CodePage::Iso8859_5: return 28595;
    case velquor::CodePage::Windows1252: return 1252;
    }
    return 0;
}

// Windows' KOI8-U (21866) has KOI8-RU's Belarusian letters at 0xAE and 0xBE
// where KOI8-U itself (RFC 2319) has box drawing; those two are taken from
// the RFC.
inline void koi8uAsInRfc2319(std::wstring& wide, bool toRfc)
{
    const std::pair<wchar_t, wchar_t> differ[] = {{L'\u045E', L'\u255D'}, {L'\u040E', L'\u256C'}};
    for (wchar_t& c : wide) {
        for (const auto& [windows, rfc] : differ) {
            if (c == (toRfc ? windows : rfc))
                c = toRfc ? rfc : windows;
        }
    }
}

// in converted from one code page to another, or nothing when the converter
// refuses (a character or byte the other side lacks). Best fits are refused
// too: "ё" written as "е" would hide a fault in the tables.
inline std::optional<std::string> convert(std::string_view in, velquor::CodePage from, velquor::CodePage to)
{
    if (in.empty())
        return std::string();
    const UINT fromPage = windowsCodePage(from);
    const UINT toPage = windowsCodePage(to);
    const int inSize = static_cast<int>(in.size());
    const int wideSize = ::MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, in.data(), inSize, nullptr, 0);
    if (wideSize <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    ::MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, in.data(), inSize, wide.data(), wideSize);
    if (from == velquor::CodePage::Koi8U)
        koi8uAsInRfc2319(wide, true);
    if (to == velquor::CodePage::Koi8U)
        koi8uAsInRfc2319(wide, false);

    // UTF-8 takes no best fit and tells of a loss by failing.
    const bool toUtf8 = toPage == CP_UTF8;
    const DWORD flags = toUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lost = FALSE;
    BOOL* lostOut = toUtf8 ? nullptr : &lost;
    const int outSize = ::WideCharToMultiByte(toPage, flags, wide.data(), wideSize, nullptr, 0, nullptr, lostOut);
    if (outSize <= 0 || lost)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(outSize), '\0');
    ::WideCharToMultiByte(toPage, flags, wide.data(), wideSize, out.data(), outSize, nullptr, lostOut);
    return out;
}

}  // namespace reference
