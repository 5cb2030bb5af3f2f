// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/MixedLines.h"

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

}  // namespace

MixedDisplay mixedToDisplay(std::string_view bytes, CodePage prior)
{
    MixedDisplay display;
    mixedToDisplay(bytes, prior, display);
    return display;
}

void mixedToDisplay(std::string_view bytes, CodePage prior, MixedDisplay& display)
{
    display.text.clear();
    display.legacy.clear();
    display.text.reserve(bytes.size() * detail::maxDisplayBytesPerByte + 2);
    char* const start = display.text.end();
    char* out = start;
    walkLines(
        bytes,
        [&](std::size_t from, std::size_t to) {
            std::memcpy(out, bytes.data() + from, to - from);
            out += to - from;
        },
        [&](std::size_t lineStart, std::size_t contentEnd, std::size_t next) {
            const CodePage page = linePage(bytes.substr(lineStart, contentEnd - lineStart), prior);
            const auto at = static_cast<std::size_t>(out - start);
            out = detail::toDisplayInto(bytes.substr(lineStart, next - lineStart), page, out);
            if (page == CodePage::Utf8)
                return;
            const auto length = static_cast<std::size_t>(out - start) - at;
            PageStretch* const last = display.legacy.empty() ? nullptr : &display.legacy.back();
            if (last && last->page == page && last->start + last->length == at)
                last->length += length;
            else
                display.legacy.push_back({at, length, page});
        });
    display.text.commit(static_cast<std::size_t>(out - start));
}

std::size_t mixedDisplaySize(std::string_view bytes, CodePage prior)
{
    std::size_t size = 0;
    walkLines(
        bytes, [&](std::size_t from, std::size_t to) { size += to - from; },
        [&](std::size_t lineStart, std::size_t contentEnd, std::size_t next) {
            const std::string_view line = bytes.substr(lineStart, contentEnd - lineStart);
            const CodePage page = linePage(line, prior);
            size += next - contentEnd
                    + (page == CodePage::Utf8 ? line.size() + 2 * detail::strayCount(line)
                                              : displaySizeHint(line, page));
        });
    return size;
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
    // Each page's form of the fragment, where the page has its characters.
    std::vector<std::pair<CodePage, std::string>> formOf;
    for (const CodePage each : allCodePages)
        if (std::optional<std::string> form = encodeStrict(typed, each))
            formOf.emplace_back(each, std::move(*form));
    for (const auto& [each, form] : formOf)
        if (std::find(search.forms.begin(), search.forms.end(), form) == search.forms.end())
            search.forms.push_back(form);
    // ASCII reads the same in every page: any line that holds it holds it.
    const bool ascii = std::all_of(typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
