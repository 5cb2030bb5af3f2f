// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether any line of a UTF-8 text may be drawn wider than a limit, told
// from its bytes alone: each byte adds at most its width in a table (a
// character's lead byte the widest character it can start, its other bytes
// nothing), so a line no sum of which passes the limit surely fits. The
// result box keeps word wrap off while that holds, which spares the editor
// from laying out millions of lines that all fit anyway.
//
// Scanning is meant to cost little beside putting the text into the editor:
// a line short enough to fit at the table's widest byte is passed by its
// length alone, and so is a plain line (printable ASCII, Cyrillic and other
// two-byte letters) at the widest of those per byte, 64 bytes of such lines
// at a time; only the rest are summed.

#include <array>
#include <cstdint>
#include <string_view>

namespace velquor {

// The most pixels each byte can add to a line's drawn width. CR and LF end
// lines and count nothing.
using ByteWidths = std::array<std::uint16_t, 256>;

class LineWidthBound {
public:
    // Lines up to limit pixels wide fit.
    LineWidthBound(const ByteWidths& widths, std::uint32_t limit);

    // Whether some line of text, lines ending at CR, LF or the text's end,
    // may be wider than the limit. Stops at the first such line.
    bool anyMayExceed(std::string_view text) const;

    std::uint32_t limit() const { return limit_; }

private:
    // Whether the line [from, to) of text may be wider than the limit; plain
    // when it holds printable ASCII and two-byte characters from U+00C0 only.
    bool lineMayExceed(const unsigned char* from, const unsigned char* to, bool plain) const;

    ByteWidths widths_;
    std::uint32_t limit_;
    std::uint64_t surelyShort_;       // a line of at most this many bytes fits
    std::uint64_t surelyShortPlain_;  // the same for plain lines
    // Shifts that spread each line end of a block over the bytes a plain
    // line that surely fits can have after it.
    unsigned char coverSteps_[8] = {};
    int coverStepCount_ = 0;
};

}  // namespace velquor
