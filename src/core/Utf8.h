// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading UTF-8 byte by byte, shared by showing and detecting.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velquor::utf8 {

using Byte = unsigned char;

inline bool isContinuation(Byte b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 character at p (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when p starts none.
inline std::size_t validCharacterLength(const Byte* p, const Byte* end, char32_t& character)
{
    const Byte lead = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !isContinuation(p[1]))
            return 0;
        character = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F))
            return 0;
        character = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
            return 0;
        character = (char32_t(lead & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
                    | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// A valid UTF-8 character no list holds, read after previous: text in a
// single-byte code page makes these by chance ("чоктав" in DOS 866 is
// U+7BAA U+2822, "ділі" in KOI8-U is "Ħ" and a combining comma), where real
// text makes Latin, Cyrillic, punctuation.
inline bool isForeignToLists(char32_t c, char32_t previous)
{
    // In real text a combining mark follows a letter it accents, as in
    // decomposed "й".
    if (c >= 0x0300 && c <= 0x036F)
        return previous < 0x0400 || previous > 0x045F;
    // Arabic-Indic digits are figures, which any list may quote ("Східні
    // арабські (٣ ,٢ ,١ ...)"), not a script's letters.
    if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
        return false;
    // Spacing modifier letters are phonetics' too, but for the apostrophe
    // Ukrainian may be written with (ʼ) and the accents Western text can
    // hold alone (ˆ ˇ ˘ ˙ ˚ ˛ ˜ ˝): a Windows-1251 "Л" or "К" starting a
    // word before "і", "є", "ї" or "ё" makes one ("ЛІ" is "˲"). After a
    // letter or a stray byte it is a UTF-8 word's, a byte of it lost.
    if (c >= 0x02B0 && c <= 0x02FF)
        return previous < 0x80 && c != 0x02BC && c != 0x02C6 && c != 0x02C7 && !(c >= 0x02D8 && c <= 0x02DD);
    return (c >= 0x0250 && c <= 0x02AF)     // IPA
           || (c >= 0x0370 && c <= 0x03FF)  // Greek
           || (c >= 0x0460 && c <= 0x048F)  // old Cyrillic
           || (c >= 0x0500 && c <= 0x1DFF)  // Armenian, Hebrew, Arabic, Indic, Thai, Georgian, Hangul Jamo...
           || (c >= 0x2800 && c <= 0x28FF)  // Braille
           || (c >= 0x2900 && c <= 0x2BFF && !(c >= 0x2B50 && c <= 0x2B59))  // arrows, math (stars aside)
           || (c >= 0x2C00 && c <= 0x2DDF)                                   // Glagolitic, Coptic, Tifinagh...
           || (c >= 0x2E80 && c <= 0xD7FF)                                   // CJK, Hangul, Yi
           || (c >= 0xE000 && c <= 0xFAFF)                                   // private use, CJK compatibility
           || (c >= 0xFB00 && c <= 0xFFEF);  // presentation forms, full and half width forms
}

inline  // Skips the leading run of ASCII bytes, eight at a time.
    const Byte*
    skipAscii(const Byte* p, const Byte* end)
{
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

// Bytes' upper-half bytes, and how many of them could continue a UTF-8
// character (10xxxxxx), counted eight at a time. Every character holds a
// continuing byte for each other byte it has, so that bytes with few
// continuing bytes for their upper-half bytes are mostly strays.
struct HighBytes {
    std::size_t high = 0;
    std::size_t continuing = 0;
};

inline HighBytes highBytesOf(const Byte* p, const Byte* end)
{
    constexpr std::uint64_t topBits = 0x8080808080808080ull;
    constexpr std::uint64_t lowBits = 0x0101010101010101ull;
    // The top bits of a word's bytes summed by a multiply into its top byte.
    const auto count = [&](std::uint64_t bits) { return static_cast<std::size_t>(((bits >> 7) * lowBits) >> 56); };
    HighBytes bytes;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        bytes.high += count(word & topBits);
        bytes.continuing += count(word & ~(word << 1) & topBits);
    }
    for (; p < end; ++p) {
        bytes.high += *p >= 0x80;
        bytes.continuing += (*p & 0xC0) == 0x80;
    }
    return bytes;
}

}  // namespace velquor::utf8
