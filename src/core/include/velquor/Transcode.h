// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Between a list's bytes and the UTF-8 text the result box shows. Every byte
// other than CR and LF becomes one character of its own and comes back as the
// same byte, so showing and saving never change what the user did not edit:
// - a single-byte code page maps each byte through its table;
// - in a UTF-8 list, a byte that is not part of a valid character (a stray
//   byte) is shown as a byte mark, a character of the Private Use Area
//   reserved for it. Valid text that happens to encode one of those
//   characters is shown as byte marks too, so the mapping stays one to one.

#include "velquor/ByteBuffer.h"
#include "velquor/CodePage.h"
#include "velquor/PieceSink.h"

#include <cassert>
#include <optional>
#include <string>
#include <string_view>

namespace velquor {

// Bytes that are either a view of the input, when converting changes nothing,
// or a buffer of their own.
class ConvertedBytes {
public:
    static ConvertedBytes unchanged(std::string_view input) { return ConvertedBytes(input); }
    static ConvertedBytes converted(ByteBuffer output);

    std::string_view view() const { return view_; }

private:
    explicit ConvertedBytes(std::string_view view) : view_(view) {}
    ByteBuffer owned_;
    std::string_view view_;
};

// The byte mark for the stray byte b (0x80 to 0xFF) of a UTF-8 list.
constexpr char32_t byteMarkFor(unsigned char b)
{
    assert(b >= 0x80);
    return 0xF700 + b;
}
inline constexpr char32_t firstByteMark = 0xF780;
inline constexpr char32_t lastByteMark = 0xF7FF;

// The list's bytes as UTF-8 text for the box. Throws Error("Out of memory").
ConvertedBytes bytesToDisplay(std::string_view bytes, CodePage page);

// How many bytes of text bytesToDisplay makes of bytes: exact for a
// single-byte code page, a lower bound for UTF-8 (each stray byte adds two).
std::size_t displaySizeHint(std::string_view bytes, CodePage page);

// The box's UTF-8 text as the list's bytes. A character the code page lacks
// (only text that bypassed the box's input filter can hold one) becomes "?".
ConvertedBytes displayToBytes(std::string_view display, CodePage page);

// The same bytes as displayToBytes, handed to sink in pieces, so that a big
// box needs no second copy of itself. What sink throws is thrown on.
void displayToBytesInPieces(std::string_view display, CodePage page, const PieceSink& sink);
// The same, with how many bytes of display each piece was made from; a big
// display comes in pieces of about a megabyte whatever its code page.
void displayToBytesInPieces(std::string_view display, CodePage page, const TextPieceSink& sink);

// Typed text in the list's bytes, or nothing when the code page lacks one of
// its characters (then no line can contain it).
std::optional<std::string> encodeStrict(std::string_view utf8, CodePage page);

// Whether a typed character can be stored in the code page as it is.
bool canEncode(char32_t character, CodePage page);

}  // namespace velquor
