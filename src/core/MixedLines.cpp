// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/MixedLines.h"

#include "PiecePipeline.h"
#include "TranscodeInto.h"
#include "Utf8.h"
#include "velquor/Transcode.h"

#include <algorithm>
#include <cstring>

namespace velquor {

namespace {

// The end of the line that starts at p: its first CR or LF, or end.
const char* lineContentEnd(const char* p, const char* end)
{
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* const stop = lf ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
    return cr ? cr : stop;
}

const char* pastLineEnd(const char* contentEnd, const char* end)
{
    if (contentEnd == end)
        return end;
    if (*contentEnd == '\r' && contentEnd + 1 < end && contentEnd[1] == '\n')
        return contentEnd + 2;
    return contentEnd + 1;
}

// Encodes display[from, to) into out; legacy is the first stretch that ends
// past from. Returns the end of what it wrote.
char* encodeStretches(std::string_view display, std::size_t from, std::size_t to,
                      std::span<const TextStretch>::iterator legacy, std::span<const TextStretch>::iterator legacyEnd,
                      CodePage legacyPage, char* out)
{
    while (from < to) {
        while (legacy != legacyEnd && legacy->start + legacy->length <= from)
            ++legacy;
        const bool inLegacy = legacy != legacyEnd && legacy->start <= from;
        const std::size_t stop = inLegacy ? std::min(to, legacy->start + legacy->length)
                                          : std::min(to, legacy != legacyEnd ? legacy->start : to);
        out = detail::fromDisplayInto(display.substr(from, stop - from), inLegacy ? legacyPage : CodePage::Utf8, out);
        from = stop;
    }
    return out;
}

}  // namespace

bool isUtf8Line(std::string_view line) { return detail::readsAsUtf8(line); }

MixedDisplay mixedToDisplay(std::string_view bytes, CodePage legacyPage)
{
    MixedDisplay display;
    mixedToDisplay(bytes, legacyPage, display);
    return display;
}

void mixedToDisplay(std::string_view bytes, CodePage legacyPage, MixedDisplay& display)
{
    display.text.clear();
    display.legacy.clear();
    display.text.reserve(bytes.size() * detail::maxDisplayBytesPerByte + 2);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    char* const start = display.text.end();
    char* out = start;
    while (p < end) {
        const char* const contentEnd = lineContentEnd(p, end);
        const char* const next = pastLineEnd(contentEnd, end);
        const bool utf8 = isUtf8Line(std::string_view(p, static_cast<std::size_t>(contentEnd - p)));
        const auto at = static_cast<std::size_t>(out - start);
        out = detail::toDisplayInto(std::string_view(p, static_cast<std::size_t>(next - p)),
                                    utf8 ? CodePage::Utf8 : legacyPage, out);
        if (!utf8) {
            const auto length = static_cast<std::size_t>(out - start) - at;
            if (!display.legacy.empty() && display.legacy.back().start + display.legacy.back().length == at)
                display.legacy.back().length += length;
            else
                display.legacy.push_back({at, length});
        }
        p = next;
    }
    display.text.commit(static_cast<std::size_t>(out - start));
}

std::size_t mixedDisplaySize(std::string_view bytes, CodePage legacyPage)
{
    std::size_t size = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* const contentEnd = lineContentEnd(p, end);
        const char* const next = pastLineEnd(contentEnd, end);
        const std::string_view line(p, static_cast<std::size_t>(contentEnd - p));
        size += static_cast<std::size_t>(next - contentEnd)
                + (isUtf8Line(line) ? displaySizeHint(line, CodePage::Utf8) + 2 * detail::strayCount(line)
                                    : displaySizeHint(line, legacyPage));
        p = next;
    }
    return size;
}

void mixedFromDisplay(std::string_view display, std::span<const TextStretch> legacy, CodePage legacyPage,
                      const PieceSink& sink)
{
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
                             [](std::size_t at, const TextStretch& s) { return at < s.start + s.length; });
        return static_cast<std::size_t>(encodeStretches(display, from, to, first, legacy.end(), legacyPage, into)
                                        - into);
    };
    const std::size_t count = std::max<std::size_t>(1, (display.size() + pieceSize - 1) / pieceSize);
    if (count == 1) {
        std::string piece(display.size(), '\0');
        piece.resize(makePiece(0, piece.data()));
        sink(piece);
        return;
    }
    runPiecePipeline(count, pieceSize + 4, makePiece, sink);
}

std::vector<std::string> mixedFragmentForms(std::string_view typed, CodePage legacyPage)
{
    std::vector<std::string> forms;
    if (std::optional<std::string> utf8 = encodeStrict(typed, CodePage::Utf8))
        forms.push_back(std::move(*utf8));
    if (std::optional<std::string> legacy = encodeStrict(typed, legacyPage);
        legacy && (forms.empty() || *legacy != forms.front()))
        forms.push_back(std::move(*legacy));
    return forms;
}

std::vector<std::string> fragmentForms(std::string_view typed, CodePage page, bool byLine)
{
    if (byLine)
        return mixedFragmentForms(typed, page);
    std::vector<std::string> forms;
    if (std::optional<std::string> form = encodeStrict(typed, page))
        forms.push_back(std::move(*form));
    return forms;
}

std::string mixedReadingName(CodePage legacyPage) { return std::string("UTF-8 + ") + codePageName(legacyPage); }

}  // namespace velquor
