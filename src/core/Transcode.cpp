// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/Transcode.h"

#include "CodePageTables.h"
#include "PiecePipeline.h"
#include "TranscodeInto.h"
#include "Utf8.h"
#include "velquor/WorkerHook.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace velquor {

namespace {

using utf8::Byte;
using utf8::isContinuation;
using utf8::skipAscii;
using utf8::validCharacterLength;

bool isByteMark(char32_t c) { return c >= firstByteMark && c <= lastByteMark; }

// Characters the editor itself treats as undecodable bytes, and which its
// Delete would therefore take together with their neighbours.
bool isNoncharacter(char32_t c) { return (c & 0xFFFE) == 0xFFFE; }

// Length of the character at p when the box can hold it as it is, 0 when its
// bytes must be shown as byte marks.
std::size_t displayableLength(const Byte* p, const Byte* end)
{
    char32_t c = 0;
    const std::size_t length = validCharacterLength(p, end, c);
    return length != 0 && !isByteMark(c) && !isNoncharacter(c) ? length : 0;
}

std::size_t putUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

ByteBuffer allocate(std::size_t size)
{
    ByteBuffer buffer;
    buffer.reserve(size);
    return buffer;
}

ConvertedBytes utf8ToDisplay(std::string_view bytes)
{
    const auto* const begin = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = begin + bytes.size();
    const Byte* firstStray = begin;
    for (;;) {
        firstStray = skipAscii(firstStray, end);
        if (firstStray == end)
            return ConvertedBytes::unchanged(bytes);
        const std::size_t length = displayableLength(firstStray, end);
        if (length == 0)
            break;
        firstStray += length;
    }
    // Each stray byte grows into the three bytes of its mark.
    std::size_t strays = 0;
    for (const Byte* p = firstStray; p < end;) {
        const std::size_t length = displayableLength(p, end);
        strays += length == 0;
        p += length == 0 ? 1 : length;
    }
    ByteBuffer out = allocate(bytes.size() + 2 * strays);
    const auto prefix = static_cast<std::size_t>(firstStray - begin);
    out.append(bytes.data(), prefix);
    char* write = out.end();
    for (const Byte* p = firstStray; p < end;) {
        const std::size_t length = displayableLength(p, end);
        if (length == 0) {
            write += putUtf8(byteMarkFor(*p), write);
            ++p;
        } else {
            std::memcpy(write, p, length);
            write += length;
            p += length;
        }
    }
    out.commit(static_cast<std::size_t>(write - out.end()));
    return ConvertedBytes::converted(std::move(out));
}

ConvertedBytes utf8FromDisplay(std::string_view display)
{
    // A byte mark is EF 9E xx or EF 9F xx; nothing else starts with EF 9E/9F
    // and is shown as one character.
    const auto isMarkAt = [&](std::size_t i) {
        return i + 2 < display.size() && (static_cast<Byte>(display[i + 1]) & 0xFE) == 0x9E
               && isContinuation(static_cast<Byte>(display[i + 2]));
    };
    std::size_t first = display.find('\xEF');
    while (first != std::string_view::npos && !isMarkAt(first))
        first = display.find('\xEF', first + 1);
    if (first == std::string_view::npos)
        return ConvertedBytes::unchanged(display);

    ByteBuffer out = allocate(display.size());
    out.append(display.data(), first);
    char* write = out.end();
    for (std::size_t i = first; i < display.size();) {
        if (display[i] == '\xEF' && isMarkAt(i)) {
            const auto second = static_cast<Byte>(display[i + 1]);
            const auto third = static_cast<Byte>(display[i + 2]);
            *write++ = static_cast<char>(((second & 0x01) << 6 | (third & 0x3F)) | 0x80);
            i += 3;
        } else {
            *write++ = display[i++];
        }
    }
    out.commit(static_cast<std::size_t>(write - out.end()));
    return ConvertedBytes::converted(std::move(out));
}

// Each byte's UTF-8 form, and each BMP character's byte (0: none), for one
// single-byte code page. Built once, on first use.
struct SingleByteTables {
    // Its bytes first: a character is written as all four bytes in one
    // store, of which only its own length counts.
    struct Encoded {
        char bytes[3];
        std::uint8_t length;
    };
    static_assert(sizeof(Encoded) == 4);
    std::array<Encoded, 256> toUtf8{};
    // The two bytes of each character that takes two, as letters do; 0 for
    // the others. Written two bytes a letter, a run of letters is not held
    // up by looking up how far each went.
    std::array<std::uint16_t, 256> twoBytes{};
    std::array<Byte, 0x10000> fromCharacter{};

    explicit SingleByteTables(const std::array<char16_t, 128>& upper)
    {
        for (unsigned b = 0; b < 256; ++b) {
            const char32_t c = b < 0x80 ? b : upper[b - 0x80];
            toUtf8[b].length = static_cast<std::uint8_t>(putUtf8(c, toUtf8[b].bytes));
            if (toUtf8[b].length == 2)
                std::memcpy(&twoBytes[b], toUtf8[b].bytes, 2);
            fromCharacter[c] = static_cast<Byte>(b);
        }
    }

    // The byte for c, or nothing (NUL has no place in a line).
    std::optional<Byte> byteFor(char32_t c) const
    {
        if (c == 0 || c >= fromCharacter.size() || fromCharacter[c] == 0)
            return std::nullopt;
        return fromCharacter[c];
    }
};

template <const std::array<char16_t, 128>& upperHalf>
const SingleByteTables& tablesOf()
{
    static const SingleByteTables built(upperHalf);
    return built;
}

// Named page by page, so that a page added to the enum without its table
// is a compiler warning rather than another page's letters.
const SingleByteTables& singleByteTables(CodePage page)
{
    switch (page) {
    case CodePage::Windows1251: return tablesOf<tables::windows1251>();
    case CodePage::Koi8R: return tablesOf<tables::koi8r>();
    case CodePage::Koi8U: return tablesOf<tables::koi8u>();
    case CodePage::Dos866: return tablesOf<tables::dos866>();
    case CodePage::Iso8859_5: return tablesOf<tables::iso8859_5>();
    case CodePage::Windows1252: return tablesOf<tables::windows1252>();
    case CodePage::Utf8: break;
    }
    throw std::logic_error("UTF-8 is not a single-byte code page");
}

// How many bytes of UTF-8 the bytes of a single-byte code page make.
std::size_t singleByteDisplaySize(std::string_view bytes, const std::array<SingleByteTables::Encoded, 256>& toUtf8)
{
    std::size_t size = 0;
    for (const char b : bytes)
        size += toUtf8[static_cast<Byte>(b)].length;
    return size;
}

ConvertedBytes singleByteToDisplay(std::string_view bytes, CodePage page)
{
    const auto* const begin = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = begin + bytes.size();
    const Byte* const firstHigh = skipAscii(begin, end);
    if (firstHigh == end)
        return ConvertedBytes::unchanged(bytes);
    const auto& toUtf8 = singleByteTables(page).toUtf8;
    const std::size_t prefix = static_cast<std::size_t>(firstHigh - begin);
    const std::size_t size = prefix + singleByteDisplaySize(bytes.substr(prefix), toUtf8);
    // Three bytes of room past the text: every character is copied as four
    // bytes, of which only its own length counts.
    ByteBuffer out = allocate(size + 3);
    out.append(bytes.data(), prefix);
    char* write = out.end();
    for (const Byte* p = firstHigh; p < end; ++p) {
        const auto& encoded = toUtf8[*p];
        std::memcpy(write, &encoded, sizeof encoded);
        write += encoded.length;
    }
    out.commit(static_cast<std::size_t>(write - out.end()));
    return ConvertedBytes::converted(std::move(out));
}

// Encodes the UTF-8 text from p to end into out, which has room for as many
// bytes as the text (each character gives one byte, never more), and returns
// the end of what it wrote. A character the code page lacks becomes "?" and
// sets missing.
char* encodeSingleByte(const Byte* p, const Byte* end, char* out, const SingleByteTables& tables, bool& missing)
{
    const auto& fromCharacter = tables.fromCharacter;
    // Gathered here and told once: written through the reference, it was a
    // store to memory for every character, which could be the text's own.
    bool missed = false;
    const auto put = [&](char32_t c) {
        const Byte byte = fromCharacter[c < fromCharacter.size() ? c : 0];
        missed |= byte == 0;
        *out++ = static_cast<char>(byte ? byte : '?');
    };
    // Runs of ASCII and runs of two-byte characters (all of Cyrillic, most
    // of Latin) each in a tight loop of its own, so that the step stays
    // predictable; the last byte is never a two-byte character's lead.
    if (p == end)
        return out;
    const Byte* const last = end - 1;
    while (p < end) {
        while (p < end && *p < 0x80)
            *out++ = static_cast<char>(*p++);
        while (p < last && static_cast<Byte>(p[0] - 0xC2) <= 0xDF - 0xC2 && isContinuation(p[1])) {
            put((char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        }
        if (p == end || *p < 0x80
            || (p < last && static_cast<Byte>(p[0] - 0xC2) <= 0xDF - 0xC2 && isContinuation(p[1])))
            continue;
        // Anything else: a longer character, or a byte that is not text.
        char32_t c = 0;
        const std::size_t length = validCharacterLength(p, end, c);
        p += length ? length : 1;
        put(length ? c : 0);
    }
    missing |= missed;
    return out;
}

ConvertedBytes singleByteFromDisplay(std::string_view display, CodePage page)
{
    const auto* const begin = reinterpret_cast<const Byte*>(display.data());
    const Byte* const end = begin + display.size();
    const Byte* p = skipAscii(begin, end);
    if (p == end)
        return ConvertedBytes::unchanged(display);
    ByteBuffer out = allocate(display.size());
    const auto prefix = static_cast<std::size_t>(p - begin);
    out.append(display.data(), prefix);
    bool missing = false;
    const char* written = encodeSingleByte(p, end, out.end(), singleByteTables(page), missing);
    out.commit(static_cast<std::size_t>(written - out.end()));
    return ConvertedBytes::converted(std::move(out));
}

}  // namespace

ConvertedBytes ConvertedBytes::converted(ByteBuffer output)
{
    ConvertedBytes result(output.view());
    result.owned_ = std::move(output);
    return result;
}

ConvertedBytes bytesToDisplay(std::string_view bytes, CodePage page)
{
    return page == CodePage::Utf8 ? utf8ToDisplay(bytes) : singleByteToDisplay(bytes, page);
}

std::size_t displaySizeHint(std::string_view bytes, CodePage page)
{
    if (page == CodePage::Utf8)
        return bytes.size();
    return singleByteDisplaySize(bytes, singleByteTables(page).toUtf8);
}

ConvertedBytes displayToBytes(std::string_view display, CodePage page)
{
    return page == CodePage::Utf8 ? utf8FromDisplay(display) : singleByteFromDisplay(display, page);
}

std::optional<std::string> encodeStrict(std::string_view utf8, CodePage page)
{
    if (page == CodePage::Utf8)
        return std::string(utf8FromDisplay(utf8).view());
    std::string out(utf8.size(), '\0');
    const auto* p = reinterpret_cast<const Byte*>(utf8.data());
    bool missing = false;
    const char* written = encodeSingleByte(p, p + utf8.size(), out.data(), singleByteTables(page), missing);
    if (missing)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written - out.data()));
    return out;
}

void displayToBytesInPieces(std::string_view display, CodePage page, const PieceSink& sink)
{
    displayToBytesInPieces(display, page, [&](std::string_view piece, std::size_t) { sink(piece); });
}

void displayToBytesInPieces(std::string_view display, CodePage page, const TextPieceSink& sink)
{
    // In pieces that stay in the cache while they are written: no fresh
    // memory the size of the whole box, and a long write that can tell how
    // far it has come. A piece starts where a character does, so that a
    // byte mark is never cut in two.
    constexpr std::size_t pieceSize = std::size_t(1) << 20;
    const auto* const begin = reinterpret_cast<const Byte*>(display.data());
    const Byte* const end = begin + display.size();
    const auto pieceStart = [&](std::size_t index) {
        const Byte* start = begin + std::min(display.size(), index * pieceSize);
        // A character has three continuation bytes at most; past that they
        // are stray bytes, each encoded alone, and any of them can start a piece.
        for (int skipped = 0; skipped < 3 && start < end && start > begin && isContinuation(*start); ++skipped)
            ++start;
        return start;
    };
    const std::size_t count = (display.size() + pieceSize - 1) / pieceSize;
    if (page == CodePage::Utf8) {
        // Most pieces need no conversion and are handed on as they stand.
        for (std::size_t index = 0; index < count; ++index) {
            detail::atWorkerStep(WorkerStep::StartingWork);
            const Byte* const from = pieceStart(index);
            const auto length = static_cast<std::size_t>(pieceStart(index + 1) - from);
            const std::string_view text(reinterpret_cast<const char*>(from), length);
            sink(utf8FromDisplay(text).view(), length);
        }
        return;
    }
    // Encoded on every core; none grows, each character giving one byte.
    if (display.size() <= pieceSize) {
        sink(singleByteFromDisplay(display, page).view(), display.size());
        return;
    }
    const SingleByteTables& tables = singleByteTables(page);
    runPiecePipeline(
        count, pieceSize + 4,
        [&](std::size_t index, char* into) {
            bool missing = false;
            const char* written = encodeSingleByte(pieceStart(index), pieceStart(index + 1), into, tables, missing);
            return static_cast<std::size_t>(written - into);
        },
        [&](std::size_t index, std::string_view piece) {
            sink(piece, static_cast<std::size_t>(pieceStart(index + 1) - pieceStart(index)));
        });
}

bool canEncode(char32_t character, CodePage page)
{
    if (page == CodePage::Utf8)
        return character != 0 && !isNoncharacter(character);
    return (character > 0 && character < 0x80) || singleByteTables(page).byteFor(character).has_value();
}

namespace detail {

bool readsAsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = p + bytes.size();
    std::size_t characters = 0;
    std::size_t strays = 0;
    for (p = skipAscii(p, end); p < end; p = skipAscii(p, end)) {
        char32_t c = 0;
        const std::size_t length = validCharacterLength(p, end, c);
        characters += length != 0;
        strays += length == 0;
        p += length ? length : 1;
        // Decided once the characters still possible (two bytes each at
        // least) could not make up for the strays: a line in a single-byte
        // page is told after a byte or two.
        if (strays * 10 > characters + static_cast<std::size_t>(end - p) / 2)
            return false;
    }
    return strays * 10 <= characters;
}

std::size_t strayCount(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = p + bytes.size();
    std::size_t strays = 0;
    for (p = skipAscii(p, end); p < end; p = skipAscii(p, end)) {
        const std::size_t length = displayableLength(p, end);
        strays += length == 0;
        p += length ? length : 1;
    }
    return strays;
}

const char* skipShownAsIs(const char* from, const char* to)
{
    const auto* p = reinterpret_cast<const Byte*>(from);
    const auto* const end = reinterpret_cast<const Byte*>(to);
    while (p < end) {
        p = skipAscii(p, end);
        // Latin letters with accents (U+0080 to U+023F) and the Cyrillic of
        // today's languages (U+0400 to U+045F), nearly all of a list's
        // characters, in a tight loop of their own: by lead byte, how many
        // of the continuation bytes (from 0x80 on) make such a character.
        static constexpr std::array<Byte, 32> plainSeconds = {0,  0,  64, 64, 64, 64, 64, 64, 64, 0, 0, 0, 0, 0, 0, 0,
                                                              64, 32, 0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0};
        while (end - p >= 2 && (p[0] & 0xE0) == 0xC0 && static_cast<Byte>(p[1] - 0x80) < plainSeconds[p[0] & 0x1F])
            p += 2;
        if (p == end || *p < 0x80)
            continue;
        // A character no list holds may be a line in a single-byte page that
        // is UTF-8 only by chance: its line needs a look of its own.
        char32_t c = 0;
        const std::size_t length = validCharacterLength(p, end, c);
        if (length == 0 || isByteMark(c) || isNoncharacter(c) || utf8::isForeignToLists(c, 0))
            break;
        p += length;
    }
    return reinterpret_cast<const char*>(p);
}

char32_t characterOf(unsigned char b, CodePage page)
{
    const auto& encoded = singleByteTables(page).toUtf8[b];
    char32_t c = 0;
    validCharacterLength(reinterpret_cast<const Byte*>(encoded.bytes),
                         reinterpret_cast<const Byte*>(encoded.bytes) + encoded.length, c);
    return c;
}

char* toDisplayInto(std::string_view bytes, CodePage page, char* out)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const Byte* const end = p + bytes.size();
    const auto copyAscii = [&] {
        const Byte* const high = skipAscii(p, end);
        std::memcpy(out, p, static_cast<std::size_t>(high - p));
        out += high - p;
        p = high;
    };
    if (page == CodePage::Utf8) {
        for (copyAscii(); p < end; copyAscii()) {
            const std::size_t length = displayableLength(p, end);
            if (length == 0) {
                out += putUtf8(byteMarkFor(*p++), out);
            } else {
                std::memcpy(out, p, length);
                out += length;
                p += length;
            }
        }
        return out;
    }
    // A list's lines are mostly ASCII around a few words of letters: the
    // ASCII goes eight bytes at a time, all eight written whatever they
    // hold, as the room for three bytes of each byte left allows.
    static_assert(std::endian::native == std::endian::little);
    const SingleByteTables& tables = singleByteTables(page);
    const auto& toUtf8 = tables.toUtf8;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        std::memcpy(out, &word, 8);
        const std::uint64_t high = word & 0x8080808080808080ull;
        const auto ascii = static_cast<std::size_t>(high ? std::countr_zero(high) / 8 : 8);
        out += ascii;
        p += ascii;
        for (; p < end && *p >= 0x80; ++p) {
            if (const std::uint16_t two = tables.twoBytes[*p]) {
                std::memcpy(out, &two, 2);
                out += 2;
                continue;
            }
            const auto& encoded = toUtf8[*p];
            std::memcpy(out, &encoded, sizeof encoded);
            out += encoded.length;
        }
    }
    for (; p < end; ++p) {
        const auto& encoded = toUtf8[*p];
        std::memcpy(out, &encoded, sizeof encoded);
        out += encoded.length;
    }
    return out;
}

char* fromDisplayInto(std::string_view display, CodePage page, char* out)
{
    const auto* p = reinterpret_cast<const Byte*>(display.data());
    const Byte* const end = p + display.size();
    if (page != CodePage::Utf8) {
        bool missing = false;
        return encodeSingleByte(p, end, out, singleByteTables(page), missing);
    }
    // A byte mark is EF 9E xx or EF 9F xx, as in utf8FromDisplay.
    while (p < end) {
        const Byte* const mark = static_cast<const Byte*>(std::memchr(p, 0xEF, static_cast<std::size_t>(end - p)));
        const Byte* const stop = mark ? mark : end;
        std::memcpy(out, p, static_cast<std::size_t>(stop - p));
        out += stop - p;
        p = stop;
        if (p == end)
            break;
        if (end - p >= 3 && (p[1] & 0xFE) == 0x9E && isContinuation(p[2])) {
            *out++ = static_cast<char>(((p[1] & 0x01) << 6 | (p[2] & 0x3F)) | 0x80);
            p += 3;
        } else {
            *out++ = static_cast<char>(*p++);
        }
    }
    return out;
}

}  // namespace detail

}  // namespace velquor
