// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/DetectMixedLines.h"

#include "TranscodeInto.h"
#include "Utf8.h"
#include "velquor/DetectCodePage.h"
#include "velquor/MixedLines.h"

#include <algorithm>
#include <string>

namespace velquor {

namespace {

// A list up to this size is read whole; a bigger one in evenly spread
// windows of the same total size, of which at most sampleLimit bytes of
// lines with non-ASCII bytes are judged.
constexpr std::size_t wholeListLimit = std::size_t(8) << 20;
constexpr std::size_t windowCount = 128;
constexpr std::size_t windowSize = wholeListLimit / windowCount;
constexpr std::size_t sampleLimit = std::size_t(1) << 20;
// How far a sampled line reaches on either side of its first non-ASCII byte.
constexpr std::size_t reachBack = 256;
constexpr std::size_t reachForward = 4096;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

struct LineCensus {
    std::size_t utf8 = 0;
    std::size_t other = 0;
    std::string otherLines;  // the lines that are not UTF-8, one a line
    std::size_t sampled = 0;
};

// Counts the lines of text[from, to) that hold non-ASCII bytes.
void censusOfWindow(std::string_view text, std::size_t from, std::size_t to, LineCensus& census)
{
    const auto* const base = reinterpret_cast<const utf8::Byte*>(text.data());
    std::size_t at = from;
    while (at < to && census.sampled < sampleLimit) {
        const auto high = static_cast<std::size_t>(utf8::skipAscii(base + at, base + to) - base);
        if (high >= to)
            return;
        std::size_t start = high;
        while (start > 0 && high - start < reachBack && !isLineEnd(text[start - 1]))
            --start;
        while (start < high && utf8::isContinuation(static_cast<utf8::Byte>(text[start])))
            ++start;
        std::size_t end = high;
        while (end < text.size() && end - high < reachForward && !isLineEnd(text[end]))
            ++end;
        const std::string_view line = text.substr(start, end - start);
        census.sampled += line.size();
        if (isUtf8Line(line)) {
            ++census.utf8;
        } else {
            ++census.other;
            census.otherLines.append(line);
            census.otherLines += '\n';
        }
        at = end;
    }
}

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
    if (text.size() <= wholeListLimit) {
        censusOfWindow(text, 0, text.size(), census);
    } else {
        for (std::size_t i = 0; i < windowCount; ++i) {
            const std::size_t from = (text.size() - windowSize) / (windowCount - 1) * i;
            censusOfWindow(text, from, from + windowSize, census);
        }
    }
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
