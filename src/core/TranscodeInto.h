// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversions of Transcode.h, writing into room the caller holds, for
// work that converts many short stretches in a row (a list read line by
// line) and cannot afford a buffer of its own for each.

#include "velquor/CodePage.h"

#include <cstddef>
#include <string_view>

namespace velquor::detail {

// At most this many bytes of text for each byte shown or saved.
inline constexpr std::size_t maxDisplayBytesPerByte = 3;

// Whether the bytes form UTF-8 text with at most a few stray bytes, as
// detectCodePage judges a whole list: read as UTF-8 they show letters.
bool readsAsUtf8(std::string_view bytes);

// How many of the bytes a UTF-8 box shows as byte marks.
std::size_t strayCount(std::string_view bytes);

// The end of the leading run of bytes a UTF-8 box shows as they are: well
// formed UTF-8 with no character that must be shown as byte marks, and none
// that no list holds (utf8::isForeignToLists; a mark that combines with a
// letter before it ends the run as well).
const char* skipShownAsIs(const char* from, const char* to);

// The character byte b stands for in a single-byte code page.
char32_t characterOf(unsigned char b, CodePage page);

// The bytes as bytesToDisplay shows them, written to out, which has room for
// maxDisplayBytesPerByte bytes of each and two more; returns the end.
char* toDisplayInto(std::string_view bytes, CodePage page, char* out);

// The box's text as displayToBytes saves it, written to out, which has room
// for as many bytes as display has; returns the end.
char* fromDisplayInto(std::string_view display, CodePage page, char* out);

}  // namespace velquor::detail
