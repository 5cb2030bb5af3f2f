// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The code pages a list can be in. A list's code page decides how its bytes
// are shown and how typed text becomes bytes; it never changes the bytes.

#include <array>
#include <optional>
#include <string_view>

namespace velquor {

enum class CodePage { Utf8, Windows1251, Koi8R, Koi8U, Dos866, Iso8859_5, Windows1252 };

inline constexpr std::array<CodePage, 7> allCodePages = {
    CodePage::Utf8,   CodePage::Windows1251, CodePage::Koi8R,       CodePage::Koi8U,
    CodePage::Dos866, CodePage::Iso8859_5,   CodePage::Windows1252,
};

// The name users know it by: "UTF-8", "Windows-1251", "KOI8-R", "KOI8-U",
// "DOS (866)", "ISO-8859-5", "Windows-1252".
const char* codePageName(CodePage page);

// The Cyrillic single-byte page a character set's name stands for ("CP1251",
// "KOI8-R", "IBM866", ...; any case, any of the usual spellings), or none.
std::optional<CodePage> cyrillicPageNamed(std::string_view charset);
// The Cyrillic page the user's system writes legacy text in (a Russian
// Windows's ANSI code page, a Linux locale's codeset), or none.
std::optional<CodePage> systemCyrillicPage();

}  // namespace velquor
