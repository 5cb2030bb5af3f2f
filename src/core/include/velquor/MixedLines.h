// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list merged from several sources mixes UTF-8 lines with lines in
// single-byte code pages (the legacy pages), any number of them. Read line
// by line, each line shows its own letters and goes back to its own bytes: a
// line that reads as UTF-8 (a few stray bytes allowed, shown as byte marks)
// is UTF-8, any other line is in the page its own letters read best in
// (linePage), the list's own legacy page deciding in doubt. The box's text
// carries no trace of which is which, so the stretches of it that are in a
// legacy page travel beside it, each with its page.

#include "velquor/ByteBuffer.h"
#include "velquor/CodePage.h"
#include "velquor/PieceSink.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velquor {

// A stretch of the box's text, in bytes of that text (positions in the box).
struct TextStretch {
    std::size_t start = 0;
    std::size_t length = 0;
    friend bool operator==(const TextStretch&, const TextStretch&) = default;
};

// A stretch of the shown text and the code page its bytes are in.
struct PageStretch {
    std::size_t start = 0;
    std::size_t length = 0;
    CodePage page = CodePage::Utf8;
    friend bool operator==(const PageStretch&, const PageStretch&) = default;
};

// What the box shows of a mixed list: its text, and the stretches of it that
// are in a legacy page, in order, none overlapping, touching ones in
// different pages. A stretch holds whole lines with their line ends.
struct MixedDisplay {
    ByteBuffer text;
    std::vector<PageStretch> legacy;
    // Parts of a big piece shown on other threads, kept for the next piece.
    std::vector<MixedDisplay> parts;
};

// The list's bytes read line by line, prior deciding a line's page in doubt.
// Throws Error("Out of memory").
MixedDisplay mixedToDisplay(std::string_view bytes, CodePage prior);
// The same into a display of earlier bytes, whose memory it reuses: fresh
// memory costs more than the conversion, for a list shown piece by piece.
void mixedToDisplay(std::string_view bytes, CodePage prior, MixedDisplay& into);
// The same on at most threads threads, the caller's among them: one, for a
// piece shown on a worker while other workers show the pieces after it.
void mixedToDisplay(std::string_view bytes, CodePage prior, MixedDisplay& into, std::size_t threads);

// How many bytes of text mixedToDisplay makes of bytes, whatever page
// decides in doubt. Up to 16 MB, at least that many: exactly as many for
// lines of letters and UTF-8 lines (signs, box drawing and unassigned bytes
// of a legacy line make more). A bigger piece is judged by 64 stretches
// spread over it: near the size for a list whose sources are spread evenly
// or in long blocks, off by as much as its stretches are unlike the rest.
std::size_t mixedDisplaySize(std::string_view bytes);

// The box's text back as the list's bytes: each legacy stretch through its
// page (a character the page lacks becomes "?"), the rest as UTF-8 with its
// byte marks turned back into bytes. legacy is in order, inside display.
// Hands the bytes to sink in pieces; what sink throws is thrown on.
void mixedFromDisplay(std::string_view display, std::span<const PageStretch> legacy, const PieceSink& sink);
// The same, with how many bytes of display each piece was made from.
void mixedFromDisplay(std::string_view display, std::span<const PageStretch> legacy, const TextPieceSink& sink);

// What a pick looks for: the typed fragment's bytes in each form a line can
// hold it in, and, when that is not all, which lines holding one count.
struct FragmentSearch {
    std::vector<std::string> forms;
    // Empty: every line that holds a form. Else whether a line that holds
    // one holds the fragment in its own reading. Called from several
    // threads at once.
    std::function<bool(std::string_view line)> lineHolds;
};

// The typed fragment as the bytes to look for in a list read in page, or,
// byLine, line by line with page as its prior: its UTF-8 bytes and its bytes
// in every legacy page a line can be read in, a line counting only where it
// holds the bytes of its own page, so that a KOI8-R line is not picked for
// holding the Windows-1251 bytes of the fragment. No form when no line can
// hold it (a letter the code page lacks).
FragmentSearch fragmentSearch(std::string_view typed, CodePage page, bool byLine);

// The reading's name in the box's menu by the pages it holds, in order:
// "UTF-8 + Windows-1251 + KOI8-R".
std::string mixedReadingName(std::span<const CodePage> legacyPages);

}  // namespace velquor
