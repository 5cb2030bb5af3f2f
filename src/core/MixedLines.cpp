// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/MixedLines.h"

#include "LinePages.h"
#include "Parallel.h"
#include "PiecePipeline.h"
#include "TranscodeInto.h"
#include "Utf8.h"
#include "velquor/DetectCodePage.h"
#include "velquor/LineEnd.h"
#include "velquor/Transcode.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velquor {

namespace {

// Hands on the lines of bytes in order: each line that needs a look of its
// own (one holding a byte the box cannot show as it is, or a character no
// list holds, which a line in a single-byte page makes by chance) to
// line(start, contentEnd, next), and each run of lines between them to
// asIs(from, to). Those runs are UTF-8 the box shows as it is, as most of a
// mixed list's UTF-8 lines are: read line by line or whole, they read the
// same, and looking at them a line at a time would cost more than the rest.
template <typename AsIs, typename Line>
void walkLines(std::string_view bytes, AsIs&& asIs, Line&& line)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    std::size_t runStart = 0;  // where a line starts
    while (runStart < bytes.size()) {
        const auto odd = static_cast<std::size_t>(detail::skipShownAsIs(begin + runStart, end) - begin);
        if (odd == bytes.size())
            break;
        std::size_t start = odd;
        while (start > runStart && !isLineEndByte(bytes[start - 1]))
            --start;
        const std::size_t contentEnd = findLineEnd(bytes, odd);
        const std::size_t next = contentEnd < bytes.size() ? pastLineEnd(bytes, contentEnd) : contentEnd;
        if (start > runStart)
            asIs(runStart, start);
        line(start, contentEnd, next);
        runStart = next;
    }
    if (runStart < bytes.size())
        asIs(runStart, bytes.size());
}

// Encodes display[from, to) into out; legacy is the first stretch that ends
// past from. Returns the end of what it wrote.
char* encodeStretches(std::string_view display, std::size_t from, std::size_t to,
                      std::span<const PageStretch>::iterator legacy, std::span<const PageStretch>::iterator legacyEnd,
                      char* out)
{
    while (from < to) {
        while (legacy != legacyEnd && legacy->start + legacy->length <= from)
            ++legacy;
        const bool inLegacy = legacy != legacyEnd && legacy->start <= from;
        const std::size_t stop = inLegacy ? std::min(to, legacy->start + legacy->length)
                                          : std::min(to, legacy != legacyEnd ? legacy->start : to);
        out = detail::fromDisplayInto(display.substr(from, stop - from), inLegacy ? legacy->page : CodePage::Utf8, out);
        from = stop;
    }
    return out;
}

// Adds a stretch after the others, joined to the last when it goes on in
// the same page.
void addStretch(std::vector<PageStretch>& legacy, PageStretch stretch)
{
    PageStretch* const last = legacy.empty() ? nullptr : &legacy.back();
    if (last && last->page == stretch.page && last->start + last->length == stretch.start)
        last->length += stretch.length;
    else
        legacy.push_back(stretch);
}

// Shows bytes (whole lines) line by line into out, which has room for them,
// adding the legacy stretches at their places from out on. Returns the end
// of what it wrote.
char* linesToDisplay(std::string_view bytes, CodePage prior, char* const out, std::vector<PageStretch>& legacy)
{
    char* end = out;
    LinePages pages(prior);
    walkLines(
        bytes,
        [&](std::size_t from, std::size_t to) {
            std::memcpy(end, bytes.data() + from, to - from);
            end += to - from;
        },
        [&](std::size_t lineStart, std::size_t contentEnd, std::size_t next) {
            const CodePage page = pages.of(bytes.substr(lineStart, contentEnd - lineStart));
            const auto at = static_cast<std::size_t>(end - out);
            end = detail::toDisplayInto(bytes.substr(lineStart, next - lineStart), page, end);
            if (page != CodePage::Utf8)
                addStretch(legacy, {at, static_cast<std::size_t>(end - out) - at, page});
        });
    return end;
}

}  // namespace

MixedDisplay mixedToDisplay(std::string_view bytes, CodePage prior)
{
    MixedDisplay display;
    mixedToDisplay(bytes, prior, display);
    return display;
}

void mixedToDisplay(std::string_view bytes, CodePage prior, MixedDisplay& display)
{
    mixedToDisplay(bytes, prior, display, threadsFor(bytes.size()));
}

void mixedToDisplay(std::string_view bytes, CodePage prior, MixedDisplay& display, std::size_t threads)
{
    display.text.clear();
    display.legacy.clear();
    display.text.reserve(bytes.size() * detail::maxDisplayBytesPerByte + 2);
    char* const start = display.text.end();
    if (threads <= 1) {
        display.text.commit(static_cast<std::size_t>(linesToDisplay(bytes, prior, start, display.legacy) - start));
        return;
    }
    // A big piece is shown on several cores, in parts cut between lines: each
    // legacy line's page is judged on its own, which costs more than the
    // rest of the show. The first part goes straight into the text, the
    // others into memory of their own, kept for the next piece, and then
    // after it.
    std::vector<std::size_t> cuts(threads + 1, bytes.size());
    cuts[0] = 0;
    for (std::size_t i = 1; i < threads; ++i)
        cuts[i] = std::max(cuts[i - 1], nextLineStart(bytes, bytes.size() / threads * i));
    display.parts.resize(threads - 1);
    std::size_t firstEnd = 0;
    runOnThreads(threads, [&](std::size_t index) {
        const std::string_view part = bytes.substr(cuts[index], cuts[index + 1] - cuts[index]);
        if (index == 0) {
            firstEnd = static_cast<std::size_t>(linesToDisplay(part, prior, start, display.legacy) - start);
            return;
        }
        MixedDisplay& into = display.parts[index - 1];
        into.text.clear();
        into.legacy.clear();
        into.text.reserve(part.size() * detail::maxDisplayBytesPerByte + 2);
        into.text.commit(
            static_cast<std::size_t>(linesToDisplay(part, prior, into.text.end(), into.legacy) - into.text.end()));
    });
    char* out = start + firstEnd;
    for (const MixedDisplay& part : display.parts) {
        const auto offset = static_cast<std::size_t>(out - start);
        std::memcpy(out, part.text.data(), part.text.size());
        out += part.text.size();
        for (const PageStretch& stretch : part.legacy)
            addStretch(display.legacy, {offset + stretch.start, stretch.length, stretch.page});
    }
    display.text.commit(static_cast<std::size_t>(out - start));
}

namespace {

// mixedDisplaySize of bytes (whole lines), line by line.
std::size_t displaySizeOfLines(std::string_view bytes)
{
    // Without judging a line's page, which costs more than showing it: a
    // UTF-8 line's stray byte becomes a mark of three bytes, and a line in
    // any single-byte page makes two bytes or more of each upper-half byte.
    std::size_t size = 0;
    walkLines(
        bytes, [&](std::size_t from, std::size_t to) { size += to - from; },
        [&](std::size_t lineStart, std::size_t contentEnd, std::size_t next) {
            const std::string_view line = bytes.substr(lineStart, contentEnd - lineStart);
            const auto* const first = reinterpret_cast<const utf8::Byte*>(line.data());
            const utf8::HighBytes high = utf8::highBytesOf(first, first + line.size());
            // Too few continuing bytes leave half the upper-half bytes
            // strays or more, as in a Windows-1251 or KOI8-R line: no need
            // to go through its characters.
            const bool halfStrays = 4 * high.continuing <= high.high;
            size += next - lineStart + (halfStrays ? high.high : std::min(2 * detail::strayCount(line), high.high));
        });
    return size;
}

}  // namespace

std::size_t mixedDisplaySize(std::string_view bytes)
{
    // Looking at every line would cost half as much as showing them, on the
    // box's thread before anything is shown: a big piece is measured by
    // stretches spread evenly over it, which a merge of sources, in turns or
    // in blocks, shows as it is.
    constexpr std::size_t measuredWhole = std::size_t(16) << 20;
    constexpr std::size_t stretches = 64;
    constexpr std::size_t stretchSize = std::size_t(64) << 10;
    if (bytes.size() <= measuredWhole)
        return displaySizeOfLines(bytes);
    std::size_t seen = 0;
    std::size_t grown = 0;
    for (std::size_t i = 0; i < stretches; ++i) {
        const std::size_t from = nextLineStart(bytes, bytes.size() / stretches * i);
        const std::size_t to = nextLineStart(bytes, std::min(bytes.size(), from + stretchSize));
        const std::string_view stretch = bytes.substr(from, to - from);
        grown += displaySizeOfLines(stretch) - stretch.size();
        seen += stretch.size();
    }
    // A little over rather than under: growing the box's text copies it.
    const double growth = seen > 0 ? static_cast<double>(grown) / static_cast<double>(seen) : 0.0;
    return bytes.size() + static_cast<std::size_t>(growth * static_cast<double>(bytes.size())) + bytes.size() / 256;
}

void mixedFromDisplay(std::string_view display, std::span<const PageStretch> legacy, const PieceSink& sink)
{
    mixedFromDisplay(display, legacy, [&](std::string_view piece, std::size_t) { sink(piece); });
}

void mixedFromDisplay(std::string_view display, std::span<const PageStretch> legacy, const TextPieceSink& sink)
{
#ifndef NDEBUG
    for (std::size_t i = 0; i < legacy.size(); ++i) {
        assert(legacy[i].length <= display.size() && legacy[i].start <= display.size() - legacy[i].length);
        assert(i == 0 || legacy[i - 1].start + legacy[i - 1].length <= legacy[i].start);
    }
#endif
    // As a single-byte box is saved: on every core, in pieces that stay in
    // the cache. No character grows, and a piece starts where one does.
    constexpr std::size_t pieceSize = std::size_t(1) << 20;
    const auto pieceStart = [&](std::size_t index) {
        std::size_t at = std::min(display.size(), index * pieceSize);
        for (int skipped = 0;
             skipped < 3 && at > 0 && at < display.size() && utf8::isContinuation(static_cast<utf8::Byte>(display[at]));
             ++skipped)
            ++at;
        return at;
    };
    const auto makePiece = [&](std::size_t index, char* into) {
        const std::size_t from = pieceStart(index);
        const std::size_t to = pieceStart(index + 1);
        const auto first =
            std::upper_bound(legacy.begin(), legacy.end(), from,
                             [](std::size_t at, const PageStretch& s) { return at < s.start + s.length; });
        return static_cast<std::size_t>(encodeStretches(display, from, to, first, legacy.end(), into) - into);
    };
    const std::size_t count = std::max<std::size_t>(1, (display.size() + pieceSize - 1) / pieceSize);
    if (count == 1) {
        std::string piece(display.size(), '\0');
        piece.resize(makePiece(0, piece.data()));
        sink(piece, display.size());
        return;
    }
    runPiecePipeline(count, pieceSize + 4, makePiece, [&](std::size_t index, std::string_view piece) {
        sink(piece, pieceStart(index + 1) - pieceStart(index));
    });
}

FragmentSearch fragmentSearch(std::string_view typed, CodePage page, bool byLine)
{
    FragmentSearch search;
    if (!byLine) {
        if (std::optional<std::string> form = encodeStrict(typed, page))
            search.forms.push_back(std::move(*form));
        return search;
    }
    // Each page's form of the fragment, where the page has its characters;
    // the pick looks for a form that several pages share once.
    std::vector<std::pair<CodePage, std::string>> formOf;
    for (const CodePage each : allCodePages)
        if (std::optional<std::string> form = encodeStrict(typed, each))
            formOf.emplace_back(each, std::move(*form));
    for (const auto& [each, form] : formOf)
        search.forms.push_back(form);
    // ASCII reads the same in every page: any line that holds it holds it.
    const bool ascii =
        std::all_of(typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || search.forms.empty())
        return search;
    search.lineHolds = [formOf = std::move(formOf), page](std::string_view line) {
        const CodePage own = linePage(line, page);
        for (const auto& [each, form] : formOf)
            if (each == own)
                return line.find(form) != std::string_view::npos;
        return false;
    };
    return search;
}

std::string mixedReadingName(std::span<const CodePage> legacyPages)
{
    std::string name = "UTF-8";
    for (const CodePage page : legacyPages)
        name += std::string(" + ") + codePageName(page);
    return name;
}

}  // namespace velquor
