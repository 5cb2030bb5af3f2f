// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ByteMarks.h"

#include "platform/EditorCalls.h"

#include <velquor/Transcode.h>

#include <Qsci/qsciscintillabase.h>

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<Sci_Position, Sci_Position>;  // from, to

// The editor draws a character with a name as a box in the text's colour;
// an indicator that recolours the text greys the box. Indicators live beside
// the text, so a box that has no style bytes needs none for this.
constexpr int greyIndicator = QsciScintillaBase::INDIC_CONTAINER;
constexpr int grey = 0x707070;  // the editor's colours are 0xBBGGRR

std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

void setName(QsciScintillaBase& editor, char32_t c, unsigned byte)
{
    char label[8];
    std::snprintf(label, sizeof label, "x%02X", byte);
    const EditorCalls call(editor);
    call(QsciScintillaBase::SCI_SETREPRESENTATION, utf8(c).c_str(), label);
}

// Length of the mark starting at p, or 0. In a UTF-8 box marks are the
// private characters standing for stray bytes (EF 9E/9F xx); in a
// single-byte box, the C1 controls an unassigned byte shows as (C2 80..9F).
// A C1 control in a UTF-8 box is a character of the list, named by the
// editor as such.
// In a box read line by line both kinds are there: the UTF-8 lines' marks,
// and the legacy lines' unassigned positions (named throughout the box).
int markLength(const unsigned char* p, const unsigned char* end, velquor::CodePage page, bool byLine)
{
    if ((page == velquor::CodePage::Utf8 || byLine) && end - p >= 3 && p[0] == 0xEF && (p[1] & 0xFE) == 0x9E
        && (p[2] & 0xC0) == 0x80)
        return 3;
    if (page == velquor::CodePage::Utf8)
        return 0;
    return end - p >= 2 && p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F ? 2 : 0;
}

}  // namespace

namespace bytemarks {

void name(QsciScintillaBase& editor, velquor::CodePage page)
{
    for (unsigned b = 0x80; b <= 0xFF; ++b)
        setName(editor, velquor::byteMarkFor(static_cast<unsigned char>(b)), b);
    if (page != velquor::CodePage::Utf8)
        for (unsigned b = 0x80; b <= 0x9F; ++b)
            setName(editor, b, b);
    const EditorCalls call(editor);
    call(QsciScintillaBase::SCI_INDICSETSTYLE, greyIndicator, QsciScintillaBase::INDIC_TEXTFORE);
    call(QsciScintillaBase::SCI_INDICSETFORE, greyIndicator, grey);
}

void greyVisible(QsciScintillaBase& editor, velquor::CodePage page, bool byLine)
{
    using Sci = QsciScintillaBase;
    const EditorCalls call(editor);
    const QWidget* view = editor.viewport();
    const Sci_Position length = call(Sci::SCI_GETLENGTH);
    // A mark is at most three bytes; a little on either side catches one cut
    // by the window's edge.
    const Sci_Position from = std::max<Sci_Position>(0, call(Sci::SCI_POSITIONFROMPOINT, 0, 0) - 3);
    const Sci_Position to = std::min(length, call(Sci::SCI_POSITIONFROMPOINT, view->width(), view->height()) + 3);
    if (to <= from)
        return;

    std::vector<Range> wanted;
    // Only the shown range, so that the editor need not close its gap.
    const auto* text = reinterpret_cast<const unsigned char*>(call.rangePointer(from, to - from));
    const unsigned char* const end = text + (to - from);
    for (const unsigned char* p = text; p < end;) {
        const int mark = markLength(p, end, page, byLine);
        const Sci_Position at = from + (p - text);
        if (mark == 0) {
            ++p;
            continue;
        }
        if (!wanted.empty() && wanted.back().second == at)
            wanted.back().second = at + mark;
        else
            wanted.emplace_back(at, at + mark);
        p += mark;
    }

    std::vector<Range> grey;
    for (Sci_Position at = from; at < to;) {
        const Sci_Position runEnd = std::min(to, call(Sci::SCI_INDICATOREND, greyIndicator, at));
        if (runEnd <= at)
            break;
        if (call(Sci::SCI_INDICATORVALUEAT, greyIndicator, at) != 0)
            grey.emplace_back(at, runEnd);
        at = runEnd;
    }
    // Text typed between two marks may have taken their grey.
    if (grey == wanted)
        return;
    call(Sci::SCI_SETINDICATORCURRENT, greyIndicator);
    call(Sci::SCI_INDICATORCLEARRANGE, from, to - from);
    for (const Range& range : wanted)
        call(Sci::SCI_INDICATORFILLRANGE, range.first, range.second - range.first);
}

}  // namespace bytemarks
