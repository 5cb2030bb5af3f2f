// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/DetectMixedLines.h"

#include "LineSample.h"
#include "TranscodeInto.h"
#include "velquor/DetectCodePage.h"
#include "velquor/MixedLines.h"

#include <algorithm>
#include <string>

namespace velquor {

namespace {

// At most this much of the lines holding non-ASCII bytes is judged.
constexpr std::size_t sampleLimit = std::size_t(1) << 20;

struct LineCensus {
    std::size_t utf8 = 0;
    std::size_t other = 0;
    std::string otherLines;  // the lines that are not UTF-8, one a line
};

bool isLetter(char32_t c) { return (c >= 0x400 && c <= 0x4FF) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7); }

// How many of lines (one a line) read as words in page: most of their
// non-ASCII bytes are letters there. Stray bytes rarely are.
std::size_t linesOfLetters(std::string_view lines, CodePage page)
{
    std::size_t count = 0;
    std::size_t letters = 0;
    std::size_t others = 0;
    for (const char c : lines) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n') {
            count += letters >= 3 * others;
            letters = others = 0;
        } else if (b >= 0x80) {
            (isLetter(detail::characterOf(b, page)) ? letters : others) += 1;
        }
    }
    return count;
}

}  // namespace

std::optional<CodePage> detectMixedLines(std::string_view text)
{
    LineCensus census;
    detail::sampleLinesWithHighBytes(text, sampleLimit, [&](std::string_view line) {
        if (isUtf8Line(line)) {
            ++census.utf8;
        } else {
            ++census.other;
            census.otherLines.append(line);
            census.otherLines += '\n';
        }
    });
    // A real share: one line in twenty of those with non-ASCII bytes, each way.
    const std::size_t lines = census.utf8 + census.other;
    const auto realShare = [&](std::size_t part) { return part > 0 && part * 20 >= lines; };
    if (!realShare(census.utf8) || !realShare(census.other))
        return std::nullopt;
    const CodePage page = guessLegacyCodePage(census.otherLines);
    if (page == CodePage::Utf8)
        return std::nullopt;
    const std::size_t letters = linesOfLetters(census.otherLines, page);
    if (!realShare(letters) || letters * 2 < census.other)
        return std::nullopt;
    return page;
}

}  // namespace velquor
