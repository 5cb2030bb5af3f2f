// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the fast pick and the real load against the plain reference on any
// bytes, and every conversion between a list's bytes and the box's text to
// its promises: the first byte gives the fragment's length, the fragment
// follows, the rest is the list. The same bytes, read as a list of lines in
// three pages and edits of it, drive the box's model against a record of
// every byte and its page (EditModel.h).

#include "EditModel.h"
#include "ReferencePick.h"
#include "WholePick.h"

#include <velquor/DetectCodePage.h>
#include <velquor/DetectMixedLines.h>
#include <velquor/LineEnd.h>
#include <velquor/LineSplit.h>
#include <velquor/LineWidthBound.h>
#include <velquor/MixedLines.h>
#include <velquor/Pick.h>
#include <velquor/SourceText.h>
#include <velquor/Transcode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

// A file of this process's own, rewritten for every input.
const std::string& scratchFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/velquor-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        ::close(fd);
        std::atexit([] { ::unlink(scratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

// Whether text is well-formed UTF-8 (the editor reads nothing else as one
// character a time), counting its characters.
bool wellFormedUtf8(std::string_view text, std::size_t& characters)
{
    characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (c & 0xFFFE) == 0xFFFE)
            return false;
        i += length;
    }
    return true;
}

void checkConversions(std::string_view text, std::string_view typed)
{
    velquor::detectCodePage(text);
    for (const velquor::CodePage page : velquor::allCodePages) {
        const velquor::ConvertedBytes shown = velquor::bytesToDisplay(text, page);
        std::size_t characters = 0;
        if (!wellFormedUtf8(shown.view(), characters))
            fail("shown text is not well-formed UTF-8");
        if (page != velquor::CodePage::Utf8 && characters != text.size())
            fail("a byte of a single-byte code page is not one character");
        if (velquor::displayToBytes(shown.view(), page).view() != text)
            fail("bytes do not come back from the box");
        std::string pieces;
        std::size_t madeFrom = 0;
        velquor::displayToBytesInPieces(shown.view(), page, [&](std::string_view piece, std::size_t textBytes) {
            pieces += piece;
            madeFrom += textBytes;
        });
        if (pieces != text)
            fail("bytes written in pieces differ from the box's bytes");
        if (madeFrom != shown.view().size())
            fail("the pieces do not add up to the text they were made from");
        // Text that never went through the box must not break the save either.
        velquor::displayToBytes(typed, page);
        std::size_t typedCharacters = 0;
        const std::optional<std::string> encoded = velquor::encodeStrict(typed, page);
        if (page != velquor::CodePage::Utf8 && encoded && wellFormedUtf8(typed, typedCharacters)
            && velquor::bytesToDisplay(*encoded, page).view() != typed)
            fail("a typed fragment does not read back as typed");
    }
}

// A list read line by line: shown as well-formed text whose legacy stretches
// are in order and inside it, each in the page of its lines, saved back to the
// same bytes, whichever page decides in doubt; a typed fragment picks the
// lines that hold it in their own page.
void checkMixedReading(std::string_view text, std::string_view typed)
{
    // The open, the census and a single line are one judge, whichever asks.
    const velquor::CodePageJudgement judged = velquor::judgeCodePage(text);
    if (velquor::detectMixedLines(text) != judged.byLine || velquor::detectCodePage(text) != judged.page)
        fail("the open and the census judge the list differently");
    velquor::readsAsUtf8Line(text.substr(0, text.find('\n')));
    const auto save = [](std::string_view display, std::span<const velquor::PageStretch> legacy) {
        std::string saved;
        std::size_t madeFrom = 0;
        velquor::mixedFromDisplay(display, legacy, [&](std::string_view piece, std::size_t textBytes) {
            saved += piece;
            madeFrom += textBytes;
        });
        if (madeFrom != display.size())
            fail("the pieces do not add up to the text they were made from");
        return saved;
    };
    for (const velquor::CodePage prior : velquor::allCodePages) {
        if (prior == velquor::CodePage::Utf8)
            continue;
        const velquor::MixedDisplay shown = velquor::mixedToDisplay(text, prior);
        std::size_t characters = 0;
        if (!wellFormedUtf8(shown.text.view(), characters))
            fail("a mixed list's text is not well-formed UTF-8");
        if (velquor::mixedDisplaySize(text) > shown.text.size())
            fail("a mixed list's room is more than its text");
        const velquor::PageStretch* previous = nullptr;
        for (const velquor::PageStretch& stretch : shown.legacy) {
            const std::size_t after = previous ? previous->start + previous->length : 0;
            if (stretch.length == 0 || stretch.start < after || stretch.start + stretch.length > shown.text.size()
                || stretch.page == velquor::CodePage::Utf8
                || (previous && stretch.start == after && stretch.page == previous->page))
                fail("legacy stretches out of order");
            previous = &stretch;
        }
        if (save(shown.text.view(), shown.legacy) != text)
            fail("a mixed list's bytes do not come back from the box");
        // Each line shown in the page its own letters give it, whatever the
        // conversion remembered of the lines before it.
        const std::string_view display = shown.text.view();
        auto stretch = shown.legacy.begin();
        for (std::size_t at = 0, shownAt = 0; at < text.size();) {
            while (stretch != shown.legacy.end() && stretch->start + stretch->length <= shownAt)
                ++stretch;
            const bool legacy = stretch != shown.legacy.end() && stretch->start <= shownAt;
            const std::size_t end = velquor::findLineEnd(text, at);
            if (velquor::linePage(text.substr(at, end - at), prior)
                != (legacy ? stretch->page : velquor::CodePage::Utf8))
                fail("a line is shown in another page than its own letters give it");
            const std::size_t shownEnd = velquor::findLineEnd(display, shownAt);
            at = end < text.size() ? velquor::pastLineEnd(text, end) : end;
            shownAt = shownEnd < display.size() ? velquor::pastLineEnd(display, shownEnd) : shownEnd;
        }
        // Text that never went through the box, in stretches of two pages.
        const velquor::PageStretch halves[] = {
            {0, typed.size() / 2, prior},
            {typed.size() / 2, typed.size() - typed.size() / 2,
             prior == velquor::CodePage::Koi8R ? velquor::CodePage::Dos866 : velquor::CodePage::Koi8R}};
        save(typed, halves);

        const velquor::FragmentSearch search = velquor::fragmentSearch(typed, prior, true);
        std::string picked;
        for (const velquor::ByteBuffer& part : velquor::pickLineParts(text, search.forms, 2, nullptr, search.lineHolds))
            picked += part.view();
        const std::string expected = reference::pickLinesInOwnPage(
            text, [&](const std::string& line) { return velquor::linePage(line, prior); },
            [&](velquor::CodePage page) { return velquor::encodeStrict(typed, page); });
        if (picked != expected)
            fail("a line by line pick misses a line or takes one in another page");
    }
}

// The bound on lines' widths, with widths and a limit taken from the input,
// against summing each line: the same answer for the well-formed UTF-8 the
// result box holds (its shortcuts read a character's bytes together), and
// no crash on any bytes.
void checkLineWidthBound(std::string_view fragment, std::string_view text)
{
    velquor::ByteWidths widths{};
    for (std::size_t b = 0; b < widths.size(); ++b)
        widths[b] = static_cast<std::uint16_t>(b < 0x80 || b >= 0xC0 ? 1 + (b * 7 + fragment.size()) % 40 : 0);
    const auto limit = static_cast<std::uint32_t>(fragment.empty() ? 0 : static_cast<unsigned char>(fragment[0]) * 4);
    const bool mayExceed = velquor::LineWidthBound(widths, limit).anyMayExceed(text);
    std::size_t characters = 0;
    if (!wellFormedUtf8(text, characters))
        return;
    std::uint64_t width = 0;
    bool summedExceeds = false;
    for (const char c : text) {
        width = c == '\r' || c == '\n' ? 0 : width + widths[static_cast<unsigned char>(c)];
        summedExceeds = summedExceeds || width > limit;
    }
    if (mayExceed != summedExceeds)
        fail("line width bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t fragmentLength = std::min<std::size_t>(input[0] & 0x3F, size - 1);
    const std::string_view fragment = input.substr(1, fragmentLength);
    const std::string_view raw = input.substr(1 + fragmentLength);

    const std::vector<std::string> lines = reference::splitLines(raw);
    const std::vector<std::string_view> fastLines = velquor::splitLines(raw);
    if (std::vector<std::string>(fastLines.begin(), fastLines.end()) != lines)
        fail("split");
    const std::string expected = reference::pickLines(raw, fragment);
    if (pickWhole(velquor::textBeforeNul(raw), fragment).view() != expected)
        fail("pick");
    std::string joined;
    for (const velquor::ByteBuffer& part : velquor::pickLineParts(velquor::textBeforeNul(raw), fragment, 1 + size % 3))
        joined += part.view();
    if (joined != expected)
        fail("pick in parts");

    checkConversions(velquor::textBeforeNul(raw), fragment);
    checkMixedReading(velquor::textBeforeNul(raw), fragment);
    checkLineWidthBound(fragment, raw);
    checkEditsAgainstByteModel(input);

    // Two fragments at once, as a mixed list's typed fragment is looked for.
    const std::vector<std::string> forms = {std::string(fragment.substr(0, fragment.size() / 2)),
                                            std::string(fragment.substr(fragment.size() / 2))};
    std::string eitherJoined;
    for (const velquor::ByteBuffer& part : velquor::pickLineParts(velquor::textBeforeNul(raw), forms, 1 + size % 3))
        eitherJoined += part.view();
    if (eitherJoined != reference::pickLinesHoldingAny(raw, forms))
        fail("pick of two fragments");

    if (std::FILE* out = std::fopen(scratchFile().c_str(), "wb")) {
        std::fwrite(raw.data(), 1, raw.size(), out);
        std::fclose(out);
        const velquor::SourceText loaded = velquor::SourceText::load(scratchFile());
        if (loaded.raw() != raw)
            fail("load");
        if (pickWhole(loaded.text(), fragment).view() != expected)
            fail("pick after load");
    }
    return 0;
}
