// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the result box draws a byte that is no letter: a stray byte of a UTF-8
// list, or a position a single-byte code page leaves unassigned (0x98 in
// Windows-1251). Each is one grey mark naming the byte, "xC8" or "x98".

#include <velquor/CodePage.h>

class QsciScintillaBase;

namespace bytemarks {

// Names the marks of a box in page. The editor forgets names with each new
// document.
void name(QsciScintillaBase& editor, velquor::CodePage page);

// Greys the marks on screen. Called before each paint; it changes nothing,
// and so asks for no second paint, when they are grey already. A box read
// line by line (byLine, page its legacy page) has the marks of both kinds.
void greyVisible(QsciScintillaBase& editor, velquor::CodePage page, bool byLine = false);

}  // namespace bytemarks
