// SPDX-License-Identifier: GPL-3.0-or-later
#include "Iconv.h"
#include "TempDir.h"

#include <velquor/DetectCodePage.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using velquor::CodePage;

// Real words from spelling dictionaries, in UTF-8, one a line.
std::string words(const char* language)
{
    return TempDir::read(std::string(VELQUOR_SAMPLES_DIR) + "/words-" + language + ".txt");
}

std::string in(CodePage page, const std::string& utf8)
{
    return reference::iconvConvert(utf8, "UTF-8", reference::iconvName(page)).value();
}

struct DetectCase {
    const char* name;
    const char* language;
    CodePage page;
};

const DetectCase wordListCases[] = {
    {"Russian in Windows-1251", "ru", CodePage::Windows1251},
    {"Russian in KOI8-R", "ru", CodePage::Koi8R},
    {"Russian in DOS 866", "ru", CodePage::Dos866},
    {"Russian in ISO-8859-5", "ru", CodePage::Iso8859_5},
    {"Russian in UTF-8", "ru", CodePage::Utf8},
    {"Ukrainian in Windows-1251", "uk", CodePage::Windows1251},
    {"Bulgarian in Windows-1251", "bg", CodePage::Windows1251},
    {"Bulgarian in KOI8-R", "bg", CodePage::Koi8R},
    {"Bulgarian in DOS 866", "bg", CodePage::Dos866},
    {"German in Windows-1252", "de", CodePage::Windows1252},
    {"French in Windows-1252", "fr", CodePage::Windows1252},
};

TEST(DetectCodePage, WordListsInEachCodePage)
{
    for (const DetectCase& c : wordListCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::codePageName(velquor::detectCodePage(in(c.page, words(c.language)))),
                  std::string(velquor::codePageName(c.page)));
    }
}

// Addresses, one line in twenty with a Russian name before it.
std::string mailingList(CodePage page, std::size_t lines)
{
    const std::string names = words("ru");
    std::string list;
    std::size_t nameAt = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        if (i % 20 == 7) {
            const std::size_t end = names.find('\n', nameAt);
            list += in(page, names.substr(nameAt, end - nameAt)) + " ";
            nameAt = end + 1 < names.size() ? end + 1 : 0;
        }
        list += "user" + std::to_string(i) + (i % 3 ? "@mail.ru" : "@example.com") + (i % 2 ? "\r\n" : "\n");
    }
    return list;
}

TEST(DetectCodePage, MailingLists)
{
    struct Case {
        const char* name;
        std::string list;
        CodePage page;
    };
    std::string utf8WithStrays = mailingList(CodePage::Utf8, 2000);
    utf8WithStrays.insert(100, "\xC8");
    utf8WithStrays.insert(5000, "\xFF\xFE");
    const Case cases[] = {
        {"ASCII only", "a@b.ru\r\nc@d.com\n", CodePage::Utf8},
        {"empty", "", CodePage::Utf8},
        {"UTF-8 with a few stray bytes stays UTF-8", utf8WithStrays, CodePage::Utf8},
        {"byte-order mark means UTF-8", "\xEF\xBB\xBF" + in(CodePage::Windows1251, words("ru")), CodePage::Utf8},
        {"one line in twenty in Windows-1251", mailingList(CodePage::Windows1251, 2000), CodePage::Windows1251},
        {"one line in twenty in KOI8-R", mailingList(CodePage::Koi8R, 2000), CodePage::Koi8R},
        {"one line in twenty in DOS 866", mailingList(CodePage::Dos866, 2000), CodePage::Dos866},
        {"a list past the sampled size", mailingList(CodePage::Windows1251, 600000), CodePage::Windows1251},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::codePageName(velquor::detectCodePage(c.list)),
                  std::string(velquor::codePageName(c.page)));
    }
}

}  // namespace
