// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which code page a list is in, judged when it is opened.

#include "velquor/CodePage.h"

#include <optional>
#include <string_view>

namespace velquor {

// How an open reads a list.
struct CodePageJudgement {
    // The one code page the list reads best in.
    CodePage page = CodePage::Utf8;
    // When the list mixes UTF-8 lines with lines in a single-byte code page
    // (each kind a real share of the lines with non-ASCII bytes, and those
    // lines reading as letters in their page), that page: the list is read
    // line by line (see MixedLines.h).
    std::optional<CodePage> byLine;
};

// The judgement of detectCodePage and detectMixedLines, made once on one
// sample of the list. Reads a bounded sample.
CodePageJudgement judgeCodePage(std::string_view text);

// Whether one line of a list is UTF-8, as judgeCodePage has it: well-formed
// UTF-8 (a stray byte allowed for every two characters), unless it holds a
// character of a script no list holds (CJK, Braille, a combining mark after
// a Latin letter) and its bytes read as words in a single-byte code page.
bool readsAsUtf8Line(std::string_view line);

// The code page one line of a list read line by line is in: UTF-8 when it
// reads as UTF-8 (as readsAsUtf8Line has it), else the single-byte page its
// letters read best in, prior deciding in doubt, so that a short line goes
// with the list's other lines when its own letters do not decide. A line
// whose bytes read as words in no page (binary junk, a UTF-8 character cut
// short) is UTF-8, its stray bytes shown as byte marks.
CodePage linePage(std::string_view line, CodePage prior);

// UTF-8 when the list's non-ASCII bytes are UTF-8 (an ASCII list, a list that
// starts with a UTF-8 byte-order mark, and a UTF-8 list with a few stray
// bytes all count, and a line of text in a single-byte page that is UTF-8
// only by chance does not), else the likeliest of the single-byte code pages, judged
// from its letters. Reads a bounded sample, so a gigabyte costs little more
// than a megabyte.
CodePage detectCodePage(std::string_view text);

// The likeliest single-byte code page of lines that are not UTF-8, judged
// from how well their letters read as Russian, Ukrainian, Belarusian,
// Bulgarian or Serbian words in each Cyrillic code page; Windows-1252 only
// when they plainly read better as a Western European language. In doubt,
// the Cyrillic page of the user's system (systemCyrillicPage) decides, and
// Windows-1251 where the system has none. Never UTF-8. Reads at most the first 256 KB of
// lines. Used on its own for the lines of a list that mixes UTF-8 lines with
// lines in a single-byte code page.
CodePage guessLegacyCodePage(std::string_view lines);
// The same, with preferred deciding in doubt in place of the system's page.
CodePage guessLegacyCodePage(std::string_view lines, std::optional<CodePage> preferred);

}  // namespace velquor
