// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferencePick.h"
#include "SystemConverter.h"

#include <velquor/DetectCodePage.h>
#include <velquor/DetectMixedLines.h>
#include <velquor/MixedLines.h>
#include <velquor/Pick.h>
#include <velquor/Transcode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using velquor::CodePage;
using velquor::PageStretch;

// The conversion's result is dereferenced without a check, so the caller must pass text that the
// page can hold whole. That is why the expected bytes for a letter Windows-1251 lacks are put
// together by hand further down, as cp1251("Ж") + "?".
std::string in(std::string_view utf8, CodePage page) { return *reference::convert(utf8, CodePage::Utf8, page); }
std::string cp1251(std::string_view utf8) { return in(utf8, CodePage::Windows1251); }
std::string dos866(std::string_view utf8) { return in(utf8, CodePage::Dos866); }
std::string koi8r(std::string_view utf8) { return in(utf8, CodePage::Koi8R); }

// Appends the pieces as they come, with no lock and no sorting. The callers' comparisons therefore
// hold only if the sink gets one piece at a time in the order of the text, also where the pieces
// are made on several threads.
std::string save(std::string_view display, const std::vector<PageStretch>& legacy)
{
    std::string saved;
    std::size_t textBytes = 0;
    // The second argument counts bytes of the display text, not of the piece. "Иванова Анна" is 23
    // bytes in UTF-8 and 12 in Windows-1251, so a stretch with just this name adds 12 bytes to
    // saved and 23 to textBytes.
    velquor::mixedFromDisplay(display, legacy, [&](std::string_view piece, std::size_t from) {
        saved += piece;
        textBytes += from;
    });
    // What a save's bar counts: it ends at its end, whatever the lines' pages.
    EXPECT_EQ(textBytes, display.size()) << "the pieces were not made from the whole text";
    return saved;
}

// The list as the box shows it, and which of it is in a legacy page, as the
// text of those stretches and their pages.
struct Shown {
    std::string text;
    // Entry i here and entry i of pages come from the same stretch, in the order of the display's
    // legacy list, so the two vectors have one length.
    std::vector<std::string> legacyText;
    std::vector<CodePage> pages;
};

// Besides giving the shown text, this checks the room and the way back to the bytes for its input,
// so a caller that drops the result still tests something.
Shown show(std::string_view bytes, CodePage prior)
{
    const velquor::MixedDisplay display = velquor::mixedToDisplay(bytes, prior);
    // The text is copied out of the display, because the result outlives the buffer that the view
    // points into.
    Shown shown{std::string(display.text.view()), {}, {}};
    // Just the upper bound is checked here. That the room is also enough for the text is checked
    // on big lists, in TheRoomOfABigPieceIsNearItsText.
    EXPECT_LE(velquor::mixedDisplaySize(bytes), shown.text.size()) << "the box's room is more than the text";
    for (const PageStretch& s : display.legacy) {
        // A stretch's start and length are byte offsets in the UTF-8 display text, not in the
        // list's own bytes. A start past the end of the text would make substr throw.
        shown.legacyText.push_back(shown.text.substr(s.start, s.length));
        shown.pages.push_back(s.page);
    }
    // The stretches go back in just as the conversion gave them. One that is missing, shifted or
    // in a wrong page would write its letters in other bytes and show up here.
    EXPECT_EQ(save(display.text.view(), display.legacy), bytes) << "shown and saved, the bytes differ";
    return shown;
}

// The pages of the stretches are not compared in this test, only their text; the next test
// compares both.
TEST(MixedLines, EachLineShowsItsOwnLettersAndSavesItsOwnBytes)
{
    // The byte 0xFF occurs in no valid UTF-8 text and is "я" in Windows-1251. So it can come out
    // two ways below: as a byte mark beside UTF-8 letters, and as "я" in a line that has nothing
    // else.
    const std::string stray = "\xFF";
    const struct {
        const char* name;
        std::string bytes;
        CodePage page;
        // A byte that is no letter is shown as the character U+F700 plus the byte, so 0xFF gives
        // U+F7FF. A real U+F7E8 in the list is the bytes EF 9F A8 and shows as three marks,
        // U+F7EF, U+F79F and U+F7A8. Shown as itself, it would be saved as the single byte 0xE8.
        std::string shown;
        // A stretch takes in the line end of its last line, if there is one. Lines kept as byte
        // marks belong to no stretch, so a list can have unreadable bytes and still expect none
        // here.
        std::vector<std::string> legacyText;
    } cases[] = {
        {"UTF-8 and Windows-1251 lines in turn",
         "Иванов Пётр\r\n" + cp1251("Иванова Анна") + "\r\nivanov@mail.ru\r\n" + cp1251("Ёлкин") + "\r\n",
         CodePage::Windows1251,
         "Иванов Пётр\r\nИванова Анна\r\nivanov@mail.ru\r\nЁлкин\r\n",
         {"Иванова Анна\r\n", "Ёлкин\r\n"}},
        {"legacy lines in a row are one stretch, CR, LF and no line end at all",
         "Жуков\n" + cp1251("Орлов") + "\r" + cp1251("Зайцев") + "\n" + cp1251("Лисин"),
         CodePage::Windows1251,
         "Жуков\nОрлов\rЗайцев\nЛисин",
         {"Орлов\rЗайцев\nЛисин"}},
        {"KOI8-R lines",
         in("Сидоров", CodePage::Koi8R) + "\r\nСидоров\r\n",
         CodePage::Koi8R,
         "Сидоров\r\nСидоров\r\n",
         {"Сидоров\r\n"}},
        {"a stray byte in a UTF-8 line stays a byte mark",
         "Петров Иван Сергеевич" + stray + "\r\n" + cp1251("Петров"),
         CodePage::Windows1251,
         "Петров Иван Сергеевич\uF7FF\r\nПетров",
         {"Петров"}},
        {"a character that stands for a byte mark in a UTF-8 line shows as the marks of its bytes",
         "Петров\uF7E8\r\n" + cp1251("Петров"),
         CodePage::Windows1251,
         "Петров\uF7EF\uF79F\uF7A8\r\nПетров",
         {"Петров"}},
        {"a line that is only a stray byte is a legacy line",
         "Гусев\r\n" + stray + "\r\n",
         CodePage::Windows1251,
         "Гусев\r\nя\r\n",
         {"я\r\n"}},
        {"a line UTF-8 only by chance is read in the legacy page",
         "Чероки\r\n" + dos866("чоктав") + "\r\n",
         CodePage::Dos866,
         "Чероки\r\nчоктав\r\n",
         {"чоктав\r\n"}},
        {"Chinese and a decomposed \"й\" stay UTF-8",
         "王伟 <wang@163.com>\r\nСергеи\u0306\r\n" + cp1251("Петров"),
         CodePage::Windows1251,
         "王伟 <wang@163.com>\r\nСергеи\u0306\r\nПетров",
         {"Петров"}},
        {"ASCII lines are read as UTF-8", "a@b.ru\r\n\r\n", CodePage::Windows1251, "a@b.ru\r\n\r\n", {}},
        {"bytes that make no word in any page stay byte marks",
         "Гусев\r\n\x9C\x8A\xFE\xB1\x9D\x8F\r\n",
         CodePage::Windows1251,
         "Гусев\r\n\uF79C\uF78A\uF7FE\uF7B1\uF79D\uF78F\r\n",
         {}},
        {"an empty list", "", CodePage::Windows1251, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = show(c.bytes, c.page);
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.legacyText, c.legacyText);
    }
}

// Lines of several sources: each legacy line in the page its own letters
// read best in, the list's page deciding only in doubt.
TEST(MixedLines, EachLegacyLineIsReadInItsOwnPage)
{
    const struct {
        const char* name;
        std::string bytes;
        // In the last case the prior is KOI8-R and neither legacy line is in it, so a conversion
        // that simply used the prior would fail there.
        CodePage prior;
        std::vector<std::string> legacyText;
        // One page for each entry of legacyText. Neighbouring lines share a stretch while their
        // page is the same, as "ВСЕ\nчтобы\n" does, and a change of page starts a new stretch even
        // where the lines touch.
        std::vector<CodePage> pages;
    } cases[] = {
        {"UTF-8, Windows-1251 and KOI8-R lines",
         "Иванов Пётр\r\n" + cp1251("Иванова Анна Сергеевна") + "\r\n" + koi8r("Сидоров Пётр Ильич") + "\r\n",
         CodePage::Windows1251,
         {"Иванова Анна Сергеевна\r\n", "Сидоров Пётр Ильич\r\n"},
         {CodePage::Windows1251, CodePage::Koi8R}},
        {"one KOI8-R line among Windows-1251 lines, side by side",
         cp1251("Кузнецов Алексей Петрович") + "\n" + koi8r("Новикова Мария Ивановна") + "\n"
             + cp1251("Орлов Яков Ильич") + "\nОрлов\n",
         CodePage::Windows1251,
         {"Кузнецов Алексей Петрович\n", "Новикова Мария Ивановна\n", "Орлов Яков Ильич\n"},
         {CodePage::Windows1251, CodePage::Koi8R, CodePage::Windows1251}},
        {"common words in Windows-1251 among KOI8-R lines, one in capitals",
         koi8r("Сидоров Пётр Ильич") + "\n" + cp1251("ВСЕ") + "\n" + cp1251("чтобы") + "\n",
         CodePage::Koi8R,
         {"Сидоров Пётр Ильич\n", "ВСЕ\nчтобы\n"},
         {CodePage::Koi8R, CodePage::Windows1251}},
        {"a DOS 866 line and a Windows-1252 line with a KOI8-R prior",
         dos866("Петров Иван Сергеевич") + "\r\n" + in("Müller Straße, Köln", CodePage::Windows1252) + "\r\nЁж\r\n",
         CodePage::Koi8R,
         {"Петров Иван Сергеевич\r\n", "Müller Straße, Köln\r\n"},
         {CodePage::Dos866, CodePage::Windows1252}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = show(c.bytes, c.prior);
        EXPECT_EQ(shown.legacyText, c.legacyText);
        EXPECT_EQ(shown.pages, c.pages);
    }
}

// The page each line of a list is shown in, by the legacy stretches.
std::vector<CodePage> pagesOfLines(const velquor::MixedDisplay& display)
{
    const std::string_view text = display.text.view();
    // There is one entry for each LF, so a last line without one, or a line ended by CR alone,
    // gets no entry of its own. The lists passed in end every line with LF for this reason. Lines
    // outside the stretches keep the value set here, UTF-8.
    std::vector<CodePage> pages(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), CodePage::Utf8);
    std::size_t line = 0;
    // The position is carried from one stretch to the next and never goes back, so the stretches
    // must come sorted and must not overlap.
    std::size_t at = 0;
    for (const PageStretch& s : display.legacy) {
        for (; at < s.start + s.length; ++at)
            if (text[at] == '\n') {
                if (at >= s.start)
                    pages[line] = s.page;
                ++line;
            }
    }
    return pages;
}

// A list holds the same names again and again, and the conversion does not
// judge letters it has judged before; but the same letters in another line
// may read otherwise, by the bytes beside them or the words around them.
TEST(MixedLines, LettersMetAgainAreReadAsTheirOwnLineHasThem)
{
    const std::string ivanov1251 = cp1251("Иванова Анна") + " <anna@mail.ru>";
    // Differs from the line above just in the bytes of the name. The ASCII address is the same in
    // both, so it cannot tell the two pages apart.
    const std::string ivanovKoi8 = koi8r("Иванова Анна") + " <anna@mail.ru>";
    const std::string longLine = cp1251("Кузнецова Мария Ивановна, Санкт-Петербург, Невский проспект");
    const struct {
        const char* name;
        std::vector<std::string> lines;
        // UTF-8 here also stands for a line that lies in no legacy stretch, such as the one with
        // "1\xF9 est", whose byte is not read as a letter.
        std::vector<CodePage> pages;
    } cases[] = {
        {"a lone letter among Latin words, then among figures",
         {"non \xE8 stata", "12 \xE8 34", "non \xE8 stata"},
         {CodePage::Windows1252, CodePage::Windows1251, CodePage::Windows1252}},
        {"a letter after a Latin letter, then after a figure",
         {"o\xF9 est", "1\xF9 est", "o\xF9 est"},
         {CodePage::Windows1252, CodePage::Utf8, CodePage::Windows1252}},
        {"one name in two pages, in turn",
         {ivanov1251, ivanovKoi8, ivanov1251, ivanovKoi8},
         {CodePage::Windows1251, CodePage::Koi8R, CodePage::Windows1251, CodePage::Koi8R}},
        {"letters too long to be remembered, twice",
         {longLine, "x", longLine},
         {CodePage::Windows1251, CodePage::Utf8, CodePage::Windows1251}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string list;
        for (const std::string& line : c.lines)
            list += line + "\r\n";
        const velquor::MixedDisplay display = velquor::mixedToDisplay(list, CodePage::Windows1251);
        EXPECT_EQ(pagesOfLines(display), c.pages);
        // Each line is judged again on its own, with no other lines before it and the same prior.
        // If the answer in the list differs, something kept from an earlier line has leaked into
        // it.
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(velquor::linePage(c.lines[i], CodePage::Windows1251), c.pages[i]) << "line " << i;
        EXPECT_EQ(save(display.text.view(), display.legacy), list);
    }
    // More names than are remembered at once, each again after many others,
    // in two pages in turn.
    const char* const syllables[] = {"ба", "ве", "го", "да", "ле", "ми", "но", "ро", "са", "ти"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 6000; ++i) {
        // The last three digits choose the syllables, lowest first: 123 gives "да", "го", "ве" and
        // so "Кордаговеова". A surname returns 1,000 lines later, and as 1,000 is even, it returns
        // in the same page. The number in the address still makes every whole line different.
        const std::size_t name = i % 3000;
        const std::string surname = std::string("Кор") + syllables[name % 10] + syllables[name / 10 % 10]
                                    + syllables[name / 100 % 10] + "ова Анна <a" + std::to_string(i) + "@b.ru>";
        lines.push_back(*velquor::encodeStrict(surname, i % 2 ? CodePage::Windows1251 : CodePage::Koi8R));
    }
    std::string list;
    for (const std::string& line : lines)
        list += line + "\n";
    const std::vector<CodePage> pages = pagesOfLines(velquor::mixedToDisplay(list, CodePage::Windows1251));
    // The loop below indexes both vectors with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(pages.size(), lines.size());
    std::size_t koi8Lines = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(pages[i], velquor::linePage(lines[i], CodePage::Windows1251)) << "line " << i;
        koi8Lines += pages[i] == CodePage::Koi8R;
    }
    // Half of the 6,000 lines are written in KOI8-R. Without this bound, the comparison with
    // linePage would also pass if both read every line in one wrong page.
    EXPECT_GT(koi8Lines, 2500U) << "the lines do not show what they are meant to";
}

// Text the user typed or joined: each stretch is saved in its own page.
TEST(MixedLines, EditedTextIsSavedInThePageOfItsStretch)
{
    const std::string joined = "Иванов Пётр"
                               "Иванова Анна";
    // Offsets of stretches are in bytes: this is 21, with two bytes for each of the ten letters
    // and one for the space. The second name is the 23 bytes from there to the end.
    const std::size_t utf8Part = std::string("Иванов Пётр").size();
    const struct {
        const char* name;
        std::string display;
        // In "Ωmega ЖΩ\r\n" the stretch {7, 6} starts after the two bytes of Ω, "mega" and the
        // space, and covers Ж, Ω, CR and LF. The first Ω lies outside and stays UTF-8, the second
        // becomes "?". In the byte mark case {3, 3} covers the second mark alone, so the first is
        // still saved as the byte 0xE8.
        std::vector<PageStretch> legacy;
        std::string saved;
    } cases[] = {
        {"a UTF-8 line joined with a Windows-1251 line",
         joined,
         {{utf8Part, joined.size() - utf8Part, CodePage::Windows1251}},
         "Иванов Пётр" + cp1251("Иванова Анна")},
        {"a Windows-1251 line joined with a UTF-8 line",
         joined,
         {{0, utf8Part, CodePage::Windows1251}},
         cp1251("Иванов Пётр") + "Иванова Анна"},
        {"a Windows-1251 part touching a KOI8-R part",
         joined,
         {{0, utf8Part, CodePage::Windows1251}, {utf8Part, joined.size() - utf8Part, CodePage::Koi8R}},
         cp1251("Иванов Пётр") + in("Иванова Анна", CodePage::Koi8R)},
        {"a letter the legacy page lacks becomes ?",
         "Ωmega ЖΩ\r\n",
         {{7, 6, CodePage::Windows1251}},
         "Ωmega " + cp1251("Ж") + "?\r\n"},
        {"a byte mark typed into a legacy line is not a byte",
         "\uF7E8\uF7E8",
         {{3, 3, CodePage::Windows1251}},
         "\xE8?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls save directly and not show, since there are no original bytes to return to: a
        // letter turned into "?" is lost.
        EXPECT_EQ(save(c.display, c.legacy), c.saved);
    }
}

// A box of several megabytes is saved in pieces on several threads: stretches
// that cross the pieces' bounds, pieces that start inside a stretch.
TEST(MixedLines, BigBoxesSaveInPiecesAsAWhole)
{
    // The seed is fixed and the numbers are used through plain remainders, so each run builds the
    // same list and a failure can be repeated.
    std::mt19937 rng(14);
    std::string bytes;
    while (bytes.size() < (std::size_t(5) << 20)) {
        const std::string name = rng() % 2 ? "Кузнецов Алексей" : "Новикова Мария <m@n.ru>";
        const int kind = static_cast<int>(rng() % 5);
        // One line in five or so is Windows-1251 and as many are runs of up to 69,999 ASCII bytes,
        // which spread the stretches unevenly over the text. The rest are UTF-8, those of kind 2
        // with a stray byte added below.
        std::string line = kind == 0 ? cp1251(name) : kind == 1 ? std::string(rng() % 70000, 'x') : name;
        if (kind == 2)
            line += "\xC8";  // a stray byte
        bytes += line + (rng() % 3 ? "\r\n" : "\n");
    }
    show(bytes, CodePage::Windows1251);
}

// A piece too big to look at every line of is measured on stretches of it:
// the room made for its text must hold it, without a growth that would copy
// the whole text, and not much more.
TEST(MixedLines, TheRoomOfABigPieceIsNearItsText)
{
    const std::string names[] = {"Кузнецов Алексей <a", "Новикова Мария <m", "Ёлкин Пётр <p"};
    // The index is what the pageOfLine functions return: 0 for UTF-8, 1 for Windows-1251, 2 for
    // KOI8-R. They must return no other number.
    std::vector<std::string> inPage[3];
    for (const std::string& name : names) {
        inPage[0].push_back(name);
        inPage[1].push_back(cp1251(name));
        inPage[2].push_back(koi8r(name));
    }
    const auto list = [&](auto pageOfLine) {
        std::string bytes;
        // The size passed on is the one before the line is added, that is, the offset at which the
        // line starts. The case in halves uses it to change page at 12 MiB and not at a certain
        // line.
        for (std::size_t i = 0; bytes.size() < (std::size_t(24) << 20); ++i)
            bytes += inPage[pageOfLine(i, bytes.size())][i % 3] + std::to_string(i) + "@mail.ru>\r\n";
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"three sources in turn", list([](std::size_t i, std::size_t) { return i % 3; })},
        {"UTF-8, then Windows-1251, in halves",
         list([](std::size_t, std::size_t at) { return at < (std::size_t(12) << 20) ? 0 : 1; })},
        {"KOI8-R with one line in a thousand in UTF-8",
         list([](std::size_t i, std::size_t) { return i % 1000 == 0 ? 0 : 2; })},
        {"UTF-8 only", list([](std::size_t, std::size_t) { return 0; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t text = velquor::mixedToDisplay(c.bytes, CodePage::Windows1251).text.size();
        // The room depends on the pages and not just on the list's size. "Кузнецов Алексей <a"
        // takes 34 bytes of display text whether it comes from 34 bytes of UTF-8 or from 19 of
        // Windows-1251, so an estimate from one part of the list alone would be far off for the
        // list in halves.
        const std::size_t room = velquor::mixedDisplaySize(c.bytes);
        EXPECT_GE(room, text);
        EXPECT_LE(room, text + text / 100);
    }
}

// Looks for the forms as plain bytes, with no regard to the page of a line. The parts make up the
// result when joined in the order they are returned, for whatever number of threads.
std::string pick(std::string_view text, const std::vector<std::string>& forms, std::size_t threads)
{
    std::string picked;
    for (const velquor::ByteBuffer& part : velquor::pickLineParts(text, forms, threads))
        picked += part.view();
    return picked;
}

std::string pickLineByLine(std::string_view text, std::string_view typed, CodePage prior, std::size_t threads)
{
    // Gives the byte forms to look for and, in lineHolds, the check of a line that was found by
    // them. Passing the forms without the check would also pick lines in which the same bytes are
    // other letters.
    const velquor::FragmentSearch search = velquor::fragmentSearch(typed, prior, true);
    std::string picked;
    for (const velquor::ByteBuffer& part :
         velquor::pickLineParts(text, search.forms, threads, nullptr, search.lineHolds))
        picked += part.view();
    return picked;
}

// A typed fragment is looked for in every form a line can hold it in, and a
// line counts only where it holds it in its own page.
TEST(MixedLines, AFragmentIsPickedInEachLinesOwnPage)
{
    // The Windows-1251 bytes of "Иванов" read in KOI8-R as "хБЮМНБ": a KOI8-R
    // line can hold them without holding the name.
    const std::string koi8rHoldingThe1251Bytes = koi8r("Петрова Светлана Николаевна, хБЮМНБ, Москва");
    // Makes sure that the list really has a line with the name's bytes but not the name. Without
    // such a line the first case would pass even if lines were not checked in their own page.
    ASSERT_NE(koi8rHoldingThe1251Bytes.find(cp1251("Иванов")), std::string::npos);
    const std::string list = "Иванов Пётр\r\n" + cp1251("Иванова Анна") + "\r\n" + koi8r("Иванович Олег") + "\r\n"
                             + dos866("Петров Иванов") + "\n" + koi8rHoldingThe1251Bytes + "\r\n"
                             + cp1251("Сидоров Пётр <sid@mail.ru>") + "\r\nΩmega Иванов\r\n";
    const struct {
        const char* name;
        std::string typed;
        // Lines keep their own bytes but come out ended by CR LF. The DOS 866 line ends in LF
        // alone in the list and in CR LF here.
        std::string picked;
    } cases[] = {
        {"a Cyrillic name, in UTF-8, Windows-1251, KOI8-R and DOS 866 lines", "Иванов",
         "Иванов Пётр\r\n" + cp1251("Иванова Анна") + "\r\n" + koi8r("Иванович Олег") + "\r\n" + dos866("Петров Иванов")
             + "\r\nΩmega Иванов\r\n"},
        {"ASCII, in every line that holds it", "@mail.ru", cp1251("Сидоров Пётр <sid@mail.ru>") + "\r\n"},
        {"a letter only UTF-8 holds", "Ω", "Ωmega Иванов\r\n"},
        {"a letter no line holds", "Ж", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickLineByLine(list, c.typed, CodePage::Windows1251, 1), c.picked);
        EXPECT_EQ(pickLineByLine(list, c.typed, CodePage::Windows1251, 3), c.picked) << "picked on three threads";
    }
}

TEST(MixedLines, TwoFragmentPickMatchesTheReference)
{
    std::mt19937 rng(1415);
    // Two of the seven characters are line ends, so lines are short, empty ones are common, and CR
    // and LF meet in either order. With so few letters the short forms are found often.
    const std::string alphabet = "abc\xC8\xD0\r\n";
    const auto randomText = [&](std::size_t length) {
        std::string text(length, ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        // Nine rounds in ten use fewer than 300 bytes, possibly none, and every tenth up to
        // 19,999.
        const std::string raw = randomText(rng() % (round % 10 ? 300 : 20000));
        // Neither form is empty, but they may be equal, overlap in a line or contain a line end
        // themselves. The reference settles what is wanted in these cases too.
        std::vector<std::string> forms{randomText(1 + rng() % 3), randomText(1 + rng() % 4)};
        const std::string want = reference::pickLinesHoldingAny(raw, forms);
        ASSERT_EQ(pick(raw, forms, 1 + round % 3), want) << "round " << round;
    }
    // One fragment on every line, the other only past the search's first
    // windows: the rare one must still be found where it is.
    std::string big;
    // Each line is 8 bytes, so the loop stops at exactly 9 MiB, after 1,179,648 lines, and "rare"
    // begins there.
    while (big.size() < (std::size_t(9) << 20))
        big += "common\r\n";
    big += "rare\r\n";
    const std::vector<std::string> forms{"rare", "common"};
    // The strings are compared inside EXPECT_TRUE, so a failure does not print megabytes of text.
    EXPECT_TRUE(pick(big, forms, 2) == reference::pickLinesHoldingAny(big, forms));
}

// Every line gets CR LF, the last one too, so repeated blocks never run together into one line.
std::string repeatLines(const std::vector<std::string>& lines, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        for (const std::string& line : lines)
            out += line + "\r\n";
    return out;
}

TEST(MixedLines, MixedWhenUtf8LinesMeetLinesOfLetters)
{
    const std::vector<std::string> utf8Names = {"Иванов Иван <ivanov@mail.ru>", "Петрова Анна <anna@yandex.ru>",
                                                "Сидоров Пётр <sid@list.ru>", "Кузнецова Ольга <olga@bk.ru>"};
    // Entry i is the same name as utf8Names[i] in other bytes; the alternating list below pairs
    // them by index.
    std::vector<std::string> cp1251Names;
    cp1251Names.reserve(utf8Names.size());
    for (const std::string& name : utf8Names)
        cp1251Names.push_back(cp1251(name));
    std::vector<std::string> alternating;
    for (std::size_t i = 0; i < utf8Names.size(); ++i)
        alternating.insert(alternating.end(), {utf8Names[i], cp1251Names[i]});
    // A real UTF-8 list with a few stray bytes: cut characters, a lone byte.
    std::vector<std::string> withStrays = {"Иванов Иван \xD0",
                                           "a\xA0"
                                           "b@mail.ru",
                                           "\xFF"};
    for (int i = 0; i < 30; ++i)
        withStrays.insert(withStrays.end(), utf8Names.begin(), utf8Names.end());
    // Lines of stray bytes in a real share, none of which reads as words.
    std::vector<std::string> strayLines = utf8Names;
    // The byte 0x98 is unassigned in Windows-1251. These are three lines of seven, so what keeps
    // the list from being mixed is that they hold no words, not that they are few.
    strayLines.insert(strayLines.end(), {"\x98\x98 \x98", "x\x98y\x98", "\x98"});
    // Short UTF-8 lines, ten of 26 with a stray byte each: still UTF-8 lines,
    // though under ten letters each.
    const std::vector<std::string> shortNames = {"Жуков Илья <yu98@inbox.ru>", "Орлов Яков <orlov@mail.ru>",
                                                 "Ким Олег <kim@bk.ru>", "Лисин Ян <ly@list.ru>"};
    std::vector<std::string> strayInManyLines;
    for (std::size_t i = 0; i < 26; ++i) {
        std::string line = shortNames[i % shortNames.size()];
        // True for i = 0, 2, up to 18, which makes ten lines. In UTF-8 the byte 0xC8 must be
        // followed by a continuation byte, and "@" is none, so each of these lines has one invalid
        // byte.
        if (i % 2 == 0 && i < 20)
            line.insert(line.find('@'), "\xC8");
        strayInManyLines.push_back(line);
    }
    std::vector<std::string> fewLegacy;
    for (int i = 0; i < 30; ++i)
        fewLegacy.insert(fewLegacy.end(), utf8Names.begin(), utf8Names.end());
    fewLegacy.push_back(cp1251Names[0]);
    std::vector<std::string> manyUtf8OneLegacy;
    for (int i = 0; i < 1000; ++i)
        manyUtf8OneLegacy.insert(manyUtf8OneLegacy.end(), utf8Names.begin(), utf8Names.end());
    // The copy must be taken before the insertion below, or this list would hold the Windows-1251
    // line as well as the KOI8-R one.
    std::vector<std::string> manyUtf8OneKoi8 = manyUtf8OneLegacy;
    // The odd line stands at index 2345 of 4,000, well away from both ends, so a look at just the
    // beginning and the end of the list would miss it.
    manyUtf8OneLegacy.insert(manyUtf8OneLegacy.begin() + 2345, cp1251Names[2]);
    manyUtf8OneKoi8.insert(manyUtf8OneKoi8.begin() + 2345, koi8r(utf8Names[2]));
    // Rounds 3, 7 and so on up to 27 are in KOI8-R, seven of the thirty. That makes 28 lines
    // against 92 in Windows-1251, and the page wanted for the list is that of the larger share.
    std::vector<std::string> twoLegacyPages;
    for (int i = 0; i < 30; ++i)
        for (const std::string& name : utf8Names)
            twoLegacyPages.push_back(i % 4 == 3 ? koi8r(name) : cp1251(name));

    const struct {
        const char* name;
        std::string list;
        // The page for the list's legacy lines, or nothing if the list is not mixed. A list wholly
        // in Windows-1251 also expects nothing, since one page reads all of it.
        std::optional<CodePage> legacy;
    } cases[] = {
        {"UTF-8 and Windows-1251 lines in turn", repeatLines(alternating, 1), CodePage::Windows1251},
        {"one UTF-8 line, one Windows-1251 line", repeatLines({utf8Names[0], cp1251Names[1]}, 1),
         CodePage::Windows1251},
        {"a UTF-8 list with a few stray bytes", repeatLines(withStrays, 1), std::nullopt},
        {"lines of stray bytes that are no words", repeatLines(strayLines, 1), std::nullopt},
        {"a UTF-8 list with a stray byte in ten of its 26 lines", repeatLines(strayInManyLines, 1), std::nullopt},
        {"one Windows-1251 line in 121", repeatLines(fewLegacy, 1), CodePage::Windows1251},
        {"one Windows-1251 line among 4,000 UTF-8 lines", repeatLines(manyUtf8OneLegacy, 1), CodePage::Windows1251},
        {"one KOI8-R line among 4,000 UTF-8 lines", repeatLines(manyUtf8OneKoi8, 1), CodePage::Koi8R},
        {"Windows-1251 and KOI8-R lines, no UTF-8 ones", repeatLines(twoLegacyPages, 1), CodePage::Windows1251},
        {"a plain UTF-8 list", repeatLines(utf8Names, 5), std::nullopt},
        {"a plain Windows-1251 list", repeatLines(cp1251Names, 5), std::nullopt},
        {"ASCII only", "a@b.ru\r\nc@d.ru\r\n", std::nullopt},
        {"a list past the whole-list sample, mixed throughout", repeatLines(alternating, 60000), CodePage::Windows1251},
        // Its one word that is UTF-8 by chance ("чоктав" in DOS 866 reads as
        // "箪⠢") is read with the others.
        {"a DOS 866 word list", repeatLines({dos866("чейенн"), dos866("чоктав"), dos866("чероки")}, 1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::detectMixedLines(c.list), c.legacy);
    }
}

}  // namespace
