// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The C library's own converter (iconv), as an independent judge of the code
// page tables.

#include <velquor/CodePage.h>

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace reference {

inline const char* iconvName(velquor::CodePage page)
{
    switch (page) {
    case velquor::CodePage::Utf8: return "UTF-8";
    case velquor::CodePage::Windows1251: return "CP1251";
    case velquor::CodePage::Koi8R: return "KOI8-R";
    case velquor::CodePage::Koi8U: return "KOI8-U";
    case velquor::CodePage::Dos866: return "CP866";
    case velquor::CodePage::Iso8859_5: return "ISO-8859-5";
    case velquor::CodePage::Windows1252: return "CP1252";
    }
    return "";
}

// in converted from one code page to another, or nothing when the converter
// refuses (a character or byte the other side lacks).
inline std::optional<std::string> convert(std::string_view in, velquor::CodePage from, velquor::CodePage to)
{
    iconv_t cd = ::iconv_open(iconvName(to), iconvName(from));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace reference
