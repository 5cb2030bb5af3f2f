// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemConverter.h"
#include "TempDir.h"

#include <velquor/DetectCodePage.h>

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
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
    return reference::convert(utf8, CodePage::Utf8, page).value();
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
    {"Ukrainian in KOI8-U", "uk", CodePage::Koi8U},
    {"Bulgarian in Windows-1251", "bg", CodePage::Windows1251},
    {"Bulgarian in KOI8-R", "bg", CodePage::Koi8R},
    {"Bulgarian in DOS 866", "bg", CodePage::Dos866},
    {"Bulgarian in ISO-8859-5", "bg", CodePage::Iso8859_5},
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
        EXPECT_EQ(velquor::codePageName(velquor::detectCodePage(c.list)), std::string(velquor::codePageName(c.page)));
    }
}

// Short lists are where a judge that counts letters alone goes wrong: a word,
// a line among addresses, a few lines in capitals. Each case is real text,
// converted into the code page by the C library.
struct ShortCase {
    const char* name;
    const char* utf8;
    CodePage page;
    CodePage expected;
};

const ShortCase shortListCases[] = {
    {"one word in KOI8-R", "Иванов;", CodePage::Koi8R, CodePage::Koi8R},
    {"one word in Windows-1251", "Иванов;", CodePage::Windows1251, CodePage::Windows1251},
    {"one word in DOS 866", "Иванов;", CodePage::Dos866, CodePage::Dos866},
    {"one word in ISO-8859-5", "Иванов;", CodePage::Iso8859_5, CodePage::Iso8859_5},
    {"one lower-case word in KOI8-R", "мученный", CodePage::Koi8R, CodePage::Koi8R},
    {"one line in KOI8-R", "Иванов Иван <ivanov@mail.ru>\r\n", CodePage::Koi8R, CodePage::Koi8R},
    {"one line in DOS 866", "Иванов Иван <ivanov@mail.ru>\r\n", CodePage::Dos866, CodePage::Dos866},
    {"three Belarusian lines in Windows-1251", "Гілевіч\nАдрыятычнае\nпераманіць\n", CodePage::Windows1251,
     CodePage::Windows1251},
    {"three lines in KOI8-R", "мученный\nфрезеровочный\nЛинцем\n", CodePage::Koi8R, CodePage::Koi8R},
    {"names in capitals in DOS 866",
     "АЛЕКСАНДРОВ КИРИЛЛ <kirill@mail.ru>\nСМИРНОВА ОЛЬГА <olga@list.ru>\nКУЗНЕЦОВ ПЁТР <petr@bk.ru>\n",
     CodePage::Dos866, CodePage::Dos866},
    {"names in capitals in KOI8-R",
     "АЛЕКСАНДРОВ КИРИЛЛ <kirill@mail.ru>\nСМИРНОВА ОЛЬГА <olga@list.ru>\nКУЗНЕЦОВ ПЁТР <petr@bk.ru>\n",
     CodePage::Koi8R, CodePage::Koi8R},
    {"names in capitals in Windows-1251",
     "АЛЕКСАНДРОВ КИРИЛЛ <kirill@mail.ru>\nСМИРНОВА ОЛЬГА <olga@list.ru>\nКУЗНЕЦОВ ПЁТР <petr@bk.ru>\n",
     CodePage::Windows1251, CodePage::Windows1251},
    {"one Ukrainian word in KOI8-U", "Київ", CodePage::Koi8U, CodePage::Koi8U},
    {"Ukrainian names in KOI8-U", "Ґалаґан Євген <galagan@ukr.net>\nЇжакевич Ірина <irina@ukr.net>\n", CodePage::Koi8U,
     CodePage::Koi8U},
    // KOI8-U differs from KOI8-R only in letters Russian lacks.
    {"Russian in KOI8-U reads as KOI8-R", "Иванов Иван <ivanov@mail.ru>\r\n", CodePage::Koi8U, CodePage::Koi8R},
    {"Bulgarian names in Windows-1251", "Вълчановски Атанас\nБогацевска Жечка\n", CodePage::Windows1251,
     CodePage::Windows1251},
    {"Bulgarian names in KOI8-R", "Вълчановски Атанас\nБогацевска Жечка\n", CodePage::Koi8R, CodePage::Koi8R},
    {"German names stay Windows-1252", "Müller Jürgen <mueller@gmx.de>\nGroß Bärbel <gross@web.de>\n",
     CodePage::Windows1252, CodePage::Windows1252},
    {"one French word stays Windows-1252", "Crusoé", CodePage::Windows1252, CodePage::Windows1252},
    {"Spanish names stay Windows-1252", "Muñoz Begoña <begona@example.org>\n", CodePage::Windows1252,
     CodePage::Windows1252},
};

TEST(DetectCodePage, ShortLists)
{
    for (const ShortCase& c : shortListCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::codePageName(velquor::detectCodePage(in(c.page, c.utf8))),
                  std::string(velquor::codePageName(c.expected)));
    }
}

// One Cyrillic line among two hundred addresses decides as much as a list of
// Cyrillic lines.
TEST(DetectCodePage, OneCyrillicLineAmongAddresses)
{
    for (const CodePage page : {CodePage::Windows1251, CodePage::Koi8R, CodePage::Dos866, CodePage::Iso8859_5}) {
        SCOPED_TRACE(velquor::codePageName(page));
        std::string list;
        for (int i = 0; i < 200; ++i) {
            list += "user" + std::to_string(i) + "@example.com\r\n";
            if (i == 137)
                list += in(page, "Иванов Иван <ivanov@mail.ru>\r\n");
        }
        EXPECT_EQ(velquor::codePageName(velquor::detectCodePage(list)), std::string(velquor::codePageName(page)));
    }
}

// Lines of a manual page in KOI8-R: prose, and a table drawn with box
// drawing, whose corners and crossings (the ╜ ╫ ╢ ╤ of KOI8-R) are the bytes
// where KOI8-U has its Ukrainian letters.
std::string koi8rManualPage(int tables)
{
    std::string page;
    for (int i = 0; i < tables; ++i) {
        page += "Программа читает список и выводит строки, в которых есть образец.\n"
                "╔══════════╤══════════╗\n"
                "║ Имя      │ Значение ║\n"
                "╟──────────╫──────────╢\n"
                "║ -n       │ номер    ║\n"
                "╙──────────╨──────────╜\n";
    }
    return in(CodePage::Koi8R, page);
}

// Italian as a translation catalogue has it: "è" and "à" stand as words
// among Latin ones, an accented letter ends a word.
const char* const italian[] = {
    "Il file non è stato trovato e la cartella è vuota.",   "Impossibile aprire il file: l'accesso è negato.",
    "La connessione è stata chiusa, riprova più tardi.",    "Questa funzionalità non è ancora disponibile.",
    "Il pacchetto sarà installato alla prossima sessione.", "Vai alla pagina successiva o torna indietro.",
};

std::string italianLines(std::size_t count)
{
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
        lines += std::string(italian[i % std::size(italian)]) + "\r\n";
    return lines;
}

// The judge's own faults, each on the text that showed it: a Western list
// read as Cyrillic, text in a single-byte page that is UTF-8 by chance, box
// drawing taken for Ukrainian letters.
TEST(DetectCodePage, TextThatLooksLikeAnotherPage)
{
    struct Case {
        const char* name;
        std::string list;
        CodePage page;
    };
    std::string chineseNames;
    for (int i = 0; i < 10; ++i)
        chineseNames += "王伟 <wang" + std::to_string(i) + "@163.com>\n李娜 <lina@qq.com>\n";
    const Case cases[] = {
        {"an Italian line with è and à standing as words", in(CodePage::Windows1252, italian[0]),
         CodePage::Windows1252},
        {"three Italian lines", in(CodePage::Windows1252, italianLines(3)), CodePage::Windows1252},
        {"fifty Italian lines", in(CodePage::Windows1252, italianLines(50)), CodePage::Windows1252},
        {"two thousand Italian lines", in(CodePage::Windows1252, italianLines(2000)), CodePage::Windows1252},
        {"an accented letter between Latin letters", in(CodePage::Windows1252, "può\n"), CodePage::Windows1252},
        {"a German word starting with an umlaut", in(CodePage::Windows1252, "übergeben\n"), CodePage::Windows1252},
        {"Spanish signs before a word", in(CodePage::Windows1252, "¿Hay\n"), CodePage::Windows1252},
        {"Russian with a one-letter word stays Cyrillic",
         in(CodePage::Windows1251, "Иванов и Петров <ivanov@mail.ru>\n"), CodePage::Windows1251},
        {"a DOS 866 word list with a word that is UTF-8 by chance", in(CodePage::Dos866, "чейенн\nчоктав\nчероки\n"),
         CodePage::Dos866},
        {"a DOS 866 word that is UTF-8 by chance, alone", in(CodePage::Dos866, "только\n"), CodePage::Dos866},
        {"a KOI8-U word list with a word that is UTF-8 by chance", in(CodePage::Koi8U, "ділі\nсільський\nїжак\n"),
         CodePage::Koi8U},
        {"Cyrillic and Chinese in UTF-8 stay UTF-8", "Иванов Иван 王伟 <ivanov@mail.ru>\n", CodePage::Utf8},
        {"Chinese names in UTF-8 stay UTF-8", chineseNames, CodePage::Utf8},
        {"a decomposed й in UTF-8 stays UTF-8", "Андреи\xCC\x86 <andrey@mail.ru>\n", CodePage::Utf8},
        {"a KOI8-R manual page with box drawing", koi8rManualPage(200), CodePage::Koi8R},
        {"one table of a KOI8-R manual page", koi8rManualPage(1), CodePage::Koi8R},
        {"Ukrainian words in KOI8-U beside box drawing",
         in(CodePage::Koi8U, "╔════╗\nЇжакевич і Ґалаґан, Євген і Ірина\nїжак, ґанок, єнот, сільський\n"),
         CodePage::Koi8U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::codePageName(velquor::detectCodePage(c.list)), std::string(velquor::codePageName(c.page)));
        // Read in one page: the lines that are UTF-8 by chance go with the
        // others, not into a reading line by line.
        EXPECT_EQ(velquor::judgeCodePage(c.list).byLine, std::nullopt);
    }
}

// A single line is judged as the open judges a list of it.
TEST(DetectCodePage, ALineIsUtf8AsAListOfItIs)
{
    const struct {
        const char* name;
        std::string line;
        bool utf8;
    } cases[] = {
        {"Cyrillic in UTF-8", "Иванов Иван <ivanov@mail.ru>", true},
        {"UTF-8 with one stray byte among ten letters", "Иванов Иван\xC8 <ivanov@mail.ru>", true},
        {"UTF-8 with one stray byte among nine letters", "Жуков Илья <yu98\xC8@inbox.ru>", true},
        {"UTF-8 with a stray byte for every two letters", "Ли\xC8 <li@inbox.ru>", true},
        {"a Ukrainian word in Windows-1251 that starts as a UTF-8 character", in(CodePage::Windows1251, "Від"), false},
        {"Windows-1251", in(CodePage::Windows1251, "Иванов Иван <ivanov@mail.ru>"), false},
        {"DOS 866 that is UTF-8 by chance", in(CodePage::Dos866, "чоктав"), false},
        {"Chinese in UTF-8", "王伟 <wang@163.com>", true},
        {"Ukrainian with Arabic-Indic digits", "Східні арабські (٣ ,٢ ,١ ...)", true},
        {"a Ukrainian syllable in Windows-1251 that is a UTF-8 modifier letter", in(CodePage::Windows1251, "ЛІ"),
         false},
        {"Ukrainian with its modifier apostrophe", "Зʼїзд", true},
        {"Arabic-Indic digits alone", "١٢٣", true},
        {"ASCII", "ivanov@mail.ru", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::readsAsUtf8Line(c.line), c.utf8);
        EXPECT_EQ(velquor::detectCodePage(c.line + "\n") == CodePage::Utf8, c.utf8);
        // Read line by line, whatever the list's page.
        for (const CodePage prior : {CodePage::Windows1251, CodePage::Koi8R, CodePage::Windows1252})
            EXPECT_EQ(velquor::linePage(c.line, prior) == CodePage::Utf8, c.utf8) << velquor::codePageName(prior);
    }
}

// A line read line by line shows its own letters wherever they decide; the
// list's page (the prior) decides only where they do not. Each case is a
// line of a merged list, its own page and the page of the list around it.
TEST(DetectCodePage, ALineReadsInItsOwnPage)
{
    const struct {
        const char* name;
        const char* utf8;
        CodePage page;
        CodePage prior;
    } cases[] = {
        // A common word the letter pairs alone took for another page's.
        {"a lone conjunction in a Windows-1251 list", "чтобы", CodePage::Windows1251, CodePage::Windows1251},
        {"a past tense in a Windows-1251 list", "был", CodePage::Windows1251, CodePage::Windows1251},
        {"a negation among KOI8-U lines", "не", CodePage::Windows1251, CodePage::Koi8U},
        {"a heading in capitals among KOI8-R lines", "ТАКЖЕ", CodePage::Windows1251, CodePage::Koi8R},
        {"capitals in KOI8-R among Windows-1251 lines", "ВСЕ ЭТО", CodePage::Koi8R, CodePage::Windows1251},
        {"a Ukrainian pronoun in KOI8-U", "його", CodePage::Koi8U, CodePage::Windows1251},
        {"a Ukrainian pronoun in Windows-1251 among KOI8-U lines", "його", CodePage::Windows1251, CodePage::Koi8U},
        // Punctuation the page has, against Latin words, counts for a reading.
        {"a Windows-1251 prompt with Latin answers in guillemets", "[Нажмите «y» или «n»]:", CodePage::Windows1251,
         CodePage::Windows1251},
        {"German capitals in low quotes", "KLICKEN SIE AUF „ÖFFNEN“.", CodePage::Windows1252, CodePage::Windows1251},
        {"German guillemets the other way round", "Die Datei »%s« wurde geändert", CodePage::Windows1252,
         CodePage::Windows1251},
        {"French no-break spaces inside guillemets", "Fichier «\u00a0notes\u00a0» créé", CodePage::Windows1252,
         CodePage::Windows1251},
        {"an Italian apostrophe", "Impossibile aprire l’archivio più recente", CodePage::Windows1252,
         CodePage::Windows1251},
        {"a Latin word in guillemets, alone", "«%s»", CodePage::Windows1251, CodePage::Windows1251},
        {"a Czech name whose š is KOI8's no-break space", "Hašek", CodePage::Windows1252, CodePage::Koi8R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = in(c.page, c.utf8);
        const CodePage judged = velquor::linePage(line, c.prior);
        EXPECT_EQ(reference::convert(line, judged, CodePage::Utf8).value_or("(no reading)"), c.utf8)
            << "read in " << velquor::codePageName(judged);
    }
}

// The judge of lines already found not to be UTF-8 never answers UTF-8, and
// falls back on the commonest code page when the lines hold no words.
TEST(DetectCodePage, LinesThatAreNotUtf8)
{
    const std::string belarusian = in(CodePage::Windows1251, "Гілевіч\nАдрыятычнае\nпераманіць\n");
    EXPECT_EQ(velquor::guessLegacyCodePage(belarusian), CodePage::Windows1251);
    EXPECT_EQ(velquor::guessLegacyCodePage(in(CodePage::Koi8R, "мученный\nфрезеровочный\n")), CodePage::Koi8R);
    EXPECT_EQ(velquor::guessLegacyCodePage(""), CodePage::Windows1251);
    EXPECT_EQ(velquor::guessLegacyCodePage("a@b.ru\n"), CodePage::Windows1251);
    // Stray bytes are letters in some page (0x98 is "Ш" in DOS 866), but no words.
    EXPECT_EQ(velquor::guessLegacyCodePage("\x98\x98 \x98\nx\x98y\x98\n\x98\n"), CodePage::Windows1251);
}

// The user's system decides only what the letters leave open: a KOI8-R
// desktop (or a Windows whose ANSI page is 1251) tips bytes that make no
// words, and never overrules words that read plainly in another page.
TEST(DetectCodePage, InDoubtTheSystemsPageDecides)
{
    const std::string noWords = "\x98\x98 \x98\nx\x98y\x98\n\x98\n";
    EXPECT_EQ(velquor::guessLegacyCodePage(noWords, CodePage::Koi8R), CodePage::Koi8R);
    EXPECT_EQ(velquor::guessLegacyCodePage(noWords, CodePage::Windows1251), CodePage::Windows1251);
    EXPECT_EQ(velquor::guessLegacyCodePage(noWords, std::nullopt), CodePage::Windows1251);
    const std::string koi8r = in(CodePage::Koi8R, "мученный\nфрезеровочный\n");
    EXPECT_EQ(velquor::guessLegacyCodePage(koi8r, CodePage::Windows1251), CodePage::Koi8R);
    const std::string russian = words("ru");
    const std::string russian1251 = in(CodePage::Windows1251, russian.substr(0, russian.find('\n', 4000) + 1));
    EXPECT_EQ(velquor::guessLegacyCodePage(russian1251, CodePage::Dos866), CodePage::Windows1251);
}

TEST(DetectCodePage, TheSystemsCharsetNames)
{
    const struct {
        const char* charset;
        std::optional<CodePage> page;
    } cases[] = {
        {"CP1251", CodePage::Windows1251}, {"windows-1251", CodePage::Windows1251},
        {"KOI8-R", CodePage::Koi8R},       {"koi8_u", CodePage::Koi8U},
        {"IBM866", CodePage::Dos866},      {"ISO-8859-5", CodePage::Iso8859_5},
        {"UTF-8", std::nullopt},           {"CP1252", std::nullopt},
        {"ANSI_X3.4-1968", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velquor::cyrillicPageNamed(c.charset), c.page) << c.charset;
}

}  // namespace
