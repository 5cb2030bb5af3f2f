// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list merged from several sources mixes UTF-8 lines with lines in one
// single-byte code page (the legacy page). Read line by line, each line shows
// its own letters and goes back to its own bytes: a line that reads as UTF-8
// (a few stray bytes allowed, shown as byte marks) is UTF-8, any other line is
// in the legacy page. The box's text carries no trace of which is which, so
// the stretches of it that are in the legacy page travel beside it.

#include "velquor/ByteBuffer.h"
#include "velquor/CodePage.h"
#include "velquor/PieceSink.h"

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

// What the box shows of a mixed list: its text, and the stretches of it that
// are in the legacy page, in order, none touching another. A stretch holds
// whole lines with their line ends.
struct MixedDisplay {
    ByteBuffer text;
    std::vector<TextStretch> legacy;
};

// Whether a line (without its line end) is read as UTF-8 in a mixed list.
bool isUtf8Line(std::string_view line);

// The list's bytes read line by line. Throws Error("Out of memory").
MixedDisplay mixedToDisplay(std::string_view bytes, CodePage legacyPage);
// The same into a display of earlier bytes, whose memory it reuses: fresh
// memory costs more than the conversion, for a list shown piece by piece.
void mixedToDisplay(std::string_view bytes, CodePage legacyPage, MixedDisplay& into);

// How many bytes of text mixedToDisplay makes of bytes, exactly.
std::size_t mixedDisplaySize(std::string_view bytes, CodePage legacyPage);

// The box's text back as the list's bytes: the legacy stretches through the
// legacy page (a character it lacks becomes "?"), the rest as UTF-8 with its
// byte marks turned back into bytes. legacy is in order, inside display. Hands
// the bytes to sink in pieces; what sink throws is thrown on.
void mixedFromDisplay(std::string_view display, std::span<const TextStretch> legacy, CodePage legacyPage,
                      const PieceSink& sink);
// The same, with how many bytes of display each piece was made from.
void mixedFromDisplay(std::string_view display, std::span<const TextStretch> legacy, CodePage legacyPage,
                      const TextPieceSink& sink);

// The typed fragment as bytes of either kind of line: its UTF-8 bytes, and
// its bytes in the legacy page when that page has all its characters and they
// differ. A line is picked when it holds any of them.
std::vector<std::string> mixedFragmentForms(std::string_view typed, CodePage legacyPage);

// The typed fragment as the bytes to look for in a list read in page, or,
// byLine, line by line with page as its legacy page; none when no line can
// hold it (a letter the code page lacks).
std::vector<std::string> fragmentForms(std::string_view typed, CodePage page, bool byLine);

// The reading's name in the box's menu, "UTF-8 + Windows-1251".
std::string mixedReadingName(CodePage legacyPage);

}  // namespace velquor
