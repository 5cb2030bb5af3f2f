// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/CodePage.h"

#include "os/SystemCharset.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velquor {

const char* codePageName(CodePage page)
{
    switch (page) {
    case CodePage::Utf8: return "UTF-8";
    case CodePage::Windows1251: return "Windows-1251";
    case CodePage::Koi8R: return "KOI8-R";
    case CodePage::Koi8U: return "KOI8-U";
    case CodePage::Dos866: return "DOS (866)";
    case CodePage::Iso8859_5: return "ISO-8859-5";
    case CodePage::Windows1252: return "Windows-1252";
    }
    // Reached only by a value outside the enumerators; without a default label, a compiler can
    // still warn of a page left unnamed.
    return "";
}

std::optional<CodePage> cyrillicPageNamed(std::string_view charset)
{
    // Compared without case, dashes or underscores: "cp1251", "CP-1251",
    // "windows-1251" and "WINDOWS_1251" are the same set.
    std::string key;
    for (const char c : charset)
        if (c != '-' && c != '_')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Names stand here already folded, since the match is exact: "iso-8859-5" arrives as
    // "ISO88595", and an entry with a dash or small letter would never be found.
    static constexpr struct {
        std::string_view name;
        CodePage page;
    } names[] = {
        {"CP1251", CodePage::Windows1251}, {"WINDOWS1251", CodePage::Windows1251},
        {"KOI8R", CodePage::Koi8R},        {"KOI8U", CodePage::Koi8U},
        {"CP866", CodePage::Dos866},       {"IBM866", CodePage::Dos866},
        {"ISO88595", CodePage::Iso8859_5},
    };
    const auto found = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return n.name == key; });
    if (found == std::end(names))
        return std::nullopt;
    return found->page;
}

// A system charset outside the table, such as UTF-8, gives no page; guessOf then keeps the first
// candidate among those that read about equally well.
std::optional<CodePage> systemCyrillicPage() { return cyrillicPageNamed(os::systemCharset()); }

}  // namespace velquor
