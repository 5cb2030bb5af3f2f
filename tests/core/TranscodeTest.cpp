// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemConverter.h"

#include <velquor/Cancelled.h>
#include <velquor/Errors.h>
#include <velquor/Transcode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using velquor::CodePage;

// The conversion result is a temporary and view() does not own its bytes, so they are copied into
// a string before the statement ends.
std::string toDisplay(std::string_view bytes, CodePage page)
{
    return std::string(velquor::bytesToDisplay(bytes, page).view());
}

std::string toBytes(std::string_view display, CodePage page)
{
    return std::string(velquor::displayToBytes(display, page).view());
}

// How many characters the box sees in UTF-8 text (continuation bytes do not
// start one).
std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    // A byte whose top two bits are 10 continues a character. "Ж" is D0 96: D0 masked with C0
    // gives C0 and counts, 96 gives 80 and does not, so the count is 1.
    for (char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Encodes one code point in one to three bytes, so it serves only values up to U+FFFF. That covers
// its uses here: byte marks, and the numbers 0x80 to 0xFF for unassigned bytes.
std::string utf8Of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // The mark of byte C8 is U+F7C8: its top four bits give EF, the middle six (1F) give 9F
        // and the last six (08) give 88. The table of UTF-8 cases below spells out the same three
        // bytes.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string mark(unsigned char b) { return utf8Of(velquor::byteMarkFor(b)); }

// Every byte a line can hold: 0x01 to 0xFF without CR and LF.
std::string everyLineByte()
{
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. The result has 253 bytes.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all += static_cast<char>(b);
    return all;
}

// Each TEST_P of this suite runs once for each page in allCodePages, through the instantiation
// below.
class EveryCodePage : public testing::TestWithParam<CodePage> {};

// Each byte alone and all bytes in a row: one character on screen per byte,
// and the same bytes back.
TEST_P(EveryCodePage, EveryByteIsOneCharacterAndComesBack)
{
    const CodePage page = GetParam();
    for (char b : everyLineByte()) {
        const std::string alone(1, b);
        const std::string shown = toDisplay(alone, page);
        // The byte goes through unsigned char to int so that it prints as a number from 1 to ff; a
        // plain char would print as a raw character.
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(static_cast<unsigned char>(b)));
        EXPECT_EQ(characterCount(shown), 1u);
        EXPECT_EQ(toBytes(shown, page), alone);
    }
    // The count must be 253 + 2 + 253 = 508. It holds for UTF-8 too: the bytes ascend, so no lead
    // byte is followed by a continuation byte, and each byte from 0x80 up is stray and gets its
    // own mark.
    const std::string all = everyLineByte() + "\r\n" + everyLineByte();
    const std::string shown = toDisplay(all, page);
    EXPECT_EQ(characterCount(shown), all.size());
    EXPECT_EQ(toBytes(shown, page), all);
}

TEST_P(EveryCodePage, RandomBytesComeBackUnchanged)
{
    const CodePage page = GetParam();
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 199, so empty text is met as well. Byte values run from 1 to 255:
        // NUL is left out, but CR and LF may appear anywhere. Random bytes can form valid UTF-8
        // characters, so only the round trip is checked, not the character count.
        std::string bytes(rng() % 200, '\0');
        for (char& b : bytes)
            b = static_cast<char>(1 + rng() % 255);
        EXPECT_EQ(toBytes(toDisplay(bytes, page), page), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Transcode, EveryCodePage, testing::ValuesIn(velquor::allCodePages), [](const auto& info) {
    std::string name = velquor::codePageName(info.param);
    // GoogleTest takes only letters, digits and underscores in parameter names, so the punctuation
    // of a code page name is dropped. The names must still differ from each other afterwards.
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
});

// The system's converter agrees with the tables on every assigned byte; an
// unassigned one shows as the C1 control character of its number.
TEST(Transcode, SingleByteTablesAgreeWithTheSystemsConverter)
{
    for (CodePage page : velquor::allCodePages) {
        // In UTF-8 a byte from 0x80 up is no character on its own, so there is no single-byte
        // table to compare.
        if (page == CodePage::Utf8)
            continue;
        SCOPED_TRACE(velquor::codePageName(page));
        for (int b = 0x80; b < 0x100; ++b) {
            const std::string byte(1, static_cast<char>(b));
            // An empty result means that the system has no character for the byte. Byte 0x98 of
            // Windows-1251 is such a one: the fallback is U+0098, which utf8Of writes as C2 98.
            const auto expected = reference::convert(byte, page, CodePage::Utf8);
            EXPECT_EQ(toDisplay(byte, page), expected.value_or(utf8Of(static_cast<char32_t>(b))))
                << "byte 0x" << std::hex << b;
        }
    }
}

// One case is checked both ways: bytes must display as shown, and shown must turn back into the
// same bytes.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::string shown;
};

// Invalid sequences are marked byte by byte, never as one unit. Text that already holds the
// encoding of a mark is broken up in the same way: EF 9F 88 shown unchanged would be saved as the
// single byte C8, so it appears as three marks, which give the three bytes back.
const Utf8Case utf8Cases[] = {
    {"valid text is shown as it is", "Пётр <p@mail.ru> 😀", "Пётр <p@mail.ru> 😀"},
    {"a Windows-1251 word among UTF-8 text", "\xC8\xE2\xE0\xED\xEE\xE2 x",
     mark(0xC8) + mark(0xE2) + mark(0xE0) + mark(0xED) + mark(0xEE) + mark(0xE2) + " x"},
    {"lead byte whose continuation is missing at the end", "ab\xD0", "ab" + mark(0xD0)},
    {"lead byte followed by a line end", "\xD0\r\nx", mark(0xD0) + "\r\nx"},
    {"overlong form", "\xC0\x80", mark(0xC0) + mark(0x80)},
    {"surrogate half", "\xED\xA0\x80", mark(0xED) + mark(0xA0) + mark(0x80)},
    {"noncharacter the editor would not take", "\xEF\xBF\xBE", mark(0xEF) + mark(0xBF) + mark(0xBE)},
    {"text that happens to encode a byte mark", mark(0xC8), mark(0xEF) + mark(0x9F) + mark(0x88)},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", mark(0xF4) + mark(0x90) + mark(0x80) + mark(0x80)},
    {"valid character after a stray byte", "\xFFж", mark(0xFF) + "ж"},
};

TEST(Transcode, Utf8ListsShowStrayBytesAsMarks)
{
    for (const Utf8Case& c : utf8Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toDisplay(c.bytes, CodePage::Utf8), c.shown);
        EXPECT_EQ(toBytes(c.shown, CodePage::Utf8), c.bytes);
    }
}

// Letters copied three bytes at a time must not reach past a text that ends
// exactly where its memory does.
TEST(Transcode, TextEndingAtAPageBoundary)
{
    for (const std::size_t pageBytes : {std::size_t(4096), std::size_t(2) << 20}) {
        // C8 is "И" in Windows-1251 and takes two bytes in UTF-8, so half a page of input makes
        // exactly one page of output: 2048 bytes become 4096, and 1 MB becomes 2 MB. Any write
        // past the last letter would then leave the page.
        const std::string bytes(pageBytes / 2, '\xC8');
        const std::string shown = toDisplay(bytes, CodePage::Windows1251);
        EXPECT_EQ(shown.size(), pageBytes);
        EXPECT_EQ(toBytes(shown, CodePage::Windows1251), bytes);
    }
}

TEST(Transcode, CleanTextIsNotCopied)
{
    const std::string utf8 = "Иванов <i@mail.ru>\r\n";
    // Equal data pointers prove that the view refers to the caller's own memory. Such a view is
    // good only as long as that string lives and stays unchanged.
    EXPECT_EQ(velquor::bytesToDisplay(utf8, CodePage::Utf8).view().data(), utf8.data());
    EXPECT_EQ(velquor::displayToBytes(utf8, CodePage::Utf8).view().data(), utf8.data());
    // ASCII bytes are the same in Windows-1251 and UTF-8, so this text needs no conversion either.
    const std::string ascii = "ivanov@mail.ru\r\n";
    EXPECT_EQ(velquor::bytesToDisplay(ascii, CodePage::Windows1251).view().data(), ascii.data());
}

TEST(Transcode, SavingACharacterTheCodePageLacksWritesQuestionMark)
{
    // The euro sign does exist in Windows-1252, at 0x80, so only "Ж" is replaced.
    EXPECT_EQ(toBytes("Жx€", CodePage::Windows1252), "?x\x80");
    // A character becomes one question mark however many bytes it has: the emoji takes four in
    // UTF-8.
    EXPECT_EQ(toBytes("a😀b", CodePage::Windows1251), "a?b");
    // A byte mark is restored to its byte only when the page is UTF-8. In a single-byte page it is
    // one more character the page lacks.
    EXPECT_EQ(toBytes("a" + mark(0xC8) + "b", CodePage::Koi8R), "a?b");
}

// Text of several pieces whose boundaries fall inside characters and inside
// runs of stray continuation bytes.
std::string textAcrossPieces()
{
    // The fixed seed gives the same text on each run.
    std::mt19937 rng(11);
    const std::string parts[] = {"Иванов ", "a@mail.ru\r\n", "№€", "\x80\x80\x80\x80\x80", "\xD0", "ё", mark(0xC8)};
    std::string text;
    while (text.size() < (std::size_t(3) << 20) + 777)
        text += parts[rng() % std::size(parts)];
    // Seven continuation bytes go in two bytes ahead of each 1 MB boundary, so two lie before it
    // and five after it. Going upwards keeps the earlier runs in place, since an insertion moves
    // only what follows it.
    for (std::size_t boundary = std::size_t(1) << 20; boundary < text.size(); boundary += std::size_t(1) << 20)
        text.insert(boundary - 2, "\x80\x80\x80\x80\x80\x80\x80");
    return text;
}

TEST(Transcode, PiecesAddUpToTheWhole)
{
    const std::string text = textAcrossPieces();
    for (CodePage page : velquor::allCodePages) {
        SCOPED_TRACE(velquor::codePageName(page));
        std::string pieces;
        int calls = 0;
        velquor::displayToBytesInPieces(text, page, [&](std::string_view piece) {
            pieces += piece;
            ++calls;
        });
        // The whole conversion is the reference, so a character cut by a piece boundary would show
        // here as extra question marks or wrong bytes.
        EXPECT_EQ(pieces, toBytes(text, page));
        // Told what text each piece was made from, a save's bar ends at its
        // end whatever a character becomes; and it moves, a megabyte or so a
        // piece, even where the bytes need no conversion.
        std::string measured;
        std::size_t textBytes = 0;
        std::size_t largest = 0;
        velquor::displayToBytesInPieces(text, page, [&](std::string_view piece, std::size_t from) {
            measured += piece;
            // The second argument counts bytes of the source text, not of the piece: "И" saved in
            // Windows-1251 adds two here but only one to the output.
            textBytes += from;
            largest = std::max(largest, from);
        });
        EXPECT_EQ(measured, pieces);
        EXPECT_EQ(textBytes, text.size());
        // The three spare bytes are what a four-byte character still needs when its first byte is
        // the last one within the megabyte.
        EXPECT_LE(largest, (std::size_t(1) << 20) + 3);
        // A sink that fails or is stopped stops the writing at once, and its
        // exception comes out as it went in.
        int callsAfterFailure = 0;
        EXPECT_THROW(velquor::displayToBytesInPieces(text, page,
                                                     [&](std::string_view) {
                                                         ++callsAfterFailure;
                                                         throw velquor::Error(velquor::messages::streamWriteError);
                                                     }),
                     velquor::Error);
        // The text is longer than 3 MB + 777 bytes and a piece covers at most 1 MB + 3, so a full
        // run takes at least four calls. A count of one therefore shows that nothing followed the
        // exception.
        EXPECT_EQ(callsAfterFailure, 1);
        int callsAfterStop = 0;
        EXPECT_THROW(velquor::displayToBytesInPieces(text, page,
                                                     [&](std::string_view) {
                                                         ++callsAfterStop;
                                                         throw velquor::Cancelled();
                                                     }),
                     velquor::Cancelled);
        EXPECT_EQ(callsAfterStop, 1);
    }
}

struct FragmentCase {
    const char* name;
    std::string typed;
    CodePage page;
    // Empty when the page cannot hold the whole fragment.
    std::optional<std::string> bytes;
};

// Unlike displayToBytes, which puts a question mark for a missing letter, encodeStrict refuses the
// whole fragment: "Жozef" in Windows-1252 gives no bytes at all, not "?ozef".
const FragmentCase fragmentCases[] = {
    {"Cyrillic in Windows-1251", "Иванов", CodePage::Windows1251, "\xC8\xE2\xE0\xED\xEE\xE2"},
    {"Cyrillic in KOI8-R", "Иванов", CodePage::Koi8R, "\xE9\xD7\xC1\xCE\xCF\xD7"},
    {"Cyrillic in DOS 866", "Иванов", CodePage::Dos866, "\x88\xA2\xA0\xAD\xAE\xA2"},
    {"Cyrillic in ISO-8859-5", "Иванов", CodePage::Iso8859_5, "\xB8\xD2\xD0\xDD\xDE\xD2"},
    {"ASCII is the same everywhere", ".ru", CodePage::Dos866, ".ru"},
    {"UTF-8 as typed", "Иванов", CodePage::Utf8, "Иванов"},
    {"a byte mark stands for its byte", "a" + mark(0xE9), CodePage::Utf8, "a\xE9"},
    {"a letter the code page lacks", "Жozef", CodePage::Windows1252, std::nullopt},
    {"Ukrainian i is not in KOI8-R", "біль", CodePage::Koi8R, std::nullopt},
    {"Ukrainian letters in KOI8-U", "Їжак ґанок є", CodePage::Koi8U, "\xB7\xD6\xC1\xCB \xAD\xC1\xCE\xCF\xCB \xA4"},
    {"Latin accents in Windows-1252", "Crusoé", CodePage::Windows1252, "Cruso\xE9"},
};

TEST(Transcode, FragmentsAreEncodedInTheListsCodePage)
{
    for (const FragmentCase& c : fragmentCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::encodeStrict(c.typed, c.page), c.bytes);
    }
}

TEST(Transcode, CanEncodeFollowsTheTables)
{
    EXPECT_TRUE(velquor::canEncode(U'Ж', CodePage::Windows1251));
    EXPECT_TRUE(velquor::canEncode(U'№', CodePage::Dos866));
    EXPECT_FALSE(velquor::canEncode(U'Ж', CodePage::Windows1252));
    EXPECT_FALSE(velquor::canEncode(U'😀', CodePage::Koi8R));
    // Code point 0 is refused, as is the noncharacter U+FFFF below, even though UTF-8 could
    // represent it in three bytes.
    EXPECT_FALSE(velquor::canEncode(0, CodePage::Windows1251));
    EXPECT_TRUE(velquor::canEncode(U'😀', CodePage::Utf8));
    EXPECT_FALSE(velquor::canEncode(0xFFFF, CodePage::Utf8));
}

}  // namespace
