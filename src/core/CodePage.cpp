// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/CodePage.h"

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
    return "";
}

}  // namespace velquor
