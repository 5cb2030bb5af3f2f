// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text crossing the result box's edge. The box shows a stray byte of a UTF-8
// list as a character of a private range (velquor::byteMarkFor); such a
// character means that byte only inside a box. Text from anywhere else that
// holds one means the character itself, and text going out must not hold one.
//
// All of it works on the box's UTF-8 bytes as they are: a box of hundreds of
// megabytes must not be widened to UTF-16 or UTF-32 on its way out or in.

#include <velquor/CodePage.h>
#include <velquor/PagedStretches.h>

#include <QByteArray>

#include <optional>
#include <vector>

class QMimeData;

namespace boxtext {

// A copy of the box's display text in page: the box's own text in a format
// of its own, for an exact paste back into a box, with the pages of its
// stretches where they are known (pages, covering the whole text), and plain
// text for other programs, made only when one asks for it (a stray byte, or
// a position the code page leaves unassigned, goes out as U+FFFD).
QMimeData* toMimeData(const QByteArray& display, velquor::CodePage page, bool rectangular,
                      std::vector<velquor::PageRun> pages = {});

// The plain text other programs get of display: every mark as U+FFFD.
QByteArray plainText(const QByteArray& display, velquor::CodePage page);

// The box's own display text, when source was copied from a box.
std::optional<QByteArray> boxTextOf(const QMimeData& source);

// The pages of the stretches of the box's own text in source, textSize
// bytes, when it carries them for the whole of that text.
std::optional<std::vector<velquor::PageRun>> boxPagesOf(const QMimeData& source, qsizetype textSize);

// Whether text is whole lines: it ends with a line end.
bool endsWithLineEnd(const QByteArray& text);

// Whether source holds a block (rectangular) selection.
bool isRectangular(const QMimeData& source);

// UTF-8 text from outside as a box in page takes it: in a UTF-8 box a
// character of the private range becomes the marks of its own UTF-8 bytes,
// which save as those bytes. Other code pages lack those characters anyway.
QByteArray fromOutside(const QByteArray& utf8, velquor::CodePage page);

// UTF-8 text as page can store it: a character it lacks becomes "?", so
// that what is shown is what is saved.
QByteArray storable(const QByteArray& utf8, velquor::CodePage page);

// How many bytes from at on (0, or 9) the private character whose three
// bytes the box shows as three marks takes: such a character, typed or read
// from the list, is one character of the file.
int wholeCharacterAt(const char* at, const char* end);

}  // namespace boxtext
