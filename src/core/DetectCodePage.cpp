// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/DetectCodePage.h"

#include "Utf8.h"

#include <uchardet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace velquor {

namespace {

// A list up to this size is read whole; a bigger one in evenly spread
// windows of the same total size.
constexpr std::size_t wholeListLimit = std::size_t(8) << 20;
constexpr std::size_t windowCount = 128;
constexpr std::size_t windowSize = wholeListLimit / windowCount;
// At most this much (the lines holding non-ASCII bytes) goes to the judge.
constexpr std::size_t sampleLimit = std::size_t(1) << 20;
// How far a sampled line reaches on either side of its first non-ASCII byte.
constexpr std::size_t reachBack = 256;
constexpr std::size_t reachForward = 4096;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Appends to sample the lines of window that hold non-ASCII bytes.
void sampleWindow(std::string_view text, std::size_t from, std::size_t to, std::string& sample)
{
    std::size_t at = from;
    while (at < to && sample.size() < sampleLimit) {
        const auto high = std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(at),
                                           text.begin() + static_cast<std::ptrdiff_t>(to), isAscii);
        if (high == text.begin() + static_cast<std::ptrdiff_t>(to))
            return;
        const auto hit = static_cast<std::size_t>(high - text.begin());
        std::size_t start = hit;
        while (start > 0 && hit - start < reachBack && !isLineEnd(text[start - 1]))
            --start;
        while (start < hit && utf8::isContinuation(static_cast<utf8::Byte>(text[start])))
            ++start;
        std::size_t end = hit;
        while (end < text.size() && end - hit < reachForward && !isLineEnd(text[end]))
            ++end;
        sample.append(text.substr(start, end - start));
        sample += '\n';
        at = end;
    }
}

std::string sampleOf(std::string_view text)
{
    std::string sample;
    if (text.size() <= wholeListLimit) {
        sampleWindow(text, 0, text.size(), sample);
        return sample;
    }
    for (std::size_t i = 0; i < windowCount; ++i) {
        const std::size_t from = (text.size() - windowSize) / (windowCount - 1) * i;
        sampleWindow(text, from, from + windowSize, sample);
    }
    return sample;
}

// Counts well-formed multi-byte UTF-8 characters and bytes that are not part
// of one.
struct Utf8Census {
    std::size_t characters = 0;
    std::size_t strays = 0;
};

Utf8Census utf8Census(std::string_view sample)
{
    Utf8Census census;
    const auto* p = reinterpret_cast<const unsigned char*>(sample.data());
    const auto* const end = p + sample.size();
    while (p < end) {
        char32_t character = 0;
        const std::size_t length = utf8::validCharacterLength(p, end, character);
        if (length > 1)
            ++census.characters;
        census.strays += length == 0;
        p += std::max<std::size_t>(length, 1);
    }
    return census;
}

bool names(const std::string& charset, const char* part) { return charset.find(part) != std::string::npos; }

}  // namespace

CodePage guessLegacyCodePage(std::string_view sample)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> judge(uchardet_new(),
                                                                                          uchardet_delete);
    if (!judge)
        return CodePage::Windows1251;
    uchardet_handle_data(judge.get(), sample.data(), sample.size());
    uchardet_data_end(judge.get());
    const std::string charset = uchardet_get_charset(judge.get());
    if (names(charset, "KOI8"))
        return CodePage::Koi8R;
    if (names(charset, "866"))
        return CodePage::Dos866;
    if (names(charset, "8859-5"))
        return CodePage::Iso8859_5;
    // The rarer Cyrillic code pages are closest to Windows-1251; a list the
    // judge cannot place is most likely in the code page this kind of list
    // was made in.
    // The judge may still say UTF-8 of lines our own count has found not to
    // be UTF-8; it then knows nothing better than the commonest page.
    if (charset.empty() || charset == "UTF-8" || names(charset, "1251") || names(charset, "CYRILLIC") || names(charset, "855"))
        return CodePage::Windows1251;
    return CodePage::Windows1252;
}

CodePage detectCodePage(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return CodePage::Utf8;
    const std::string sample = sampleOf(text);
    const Utf8Census census = utf8Census(sample);
    // A few stray bytes do not make a UTF-8 list something else; text in a
    // single-byte code page forms a valid UTF-8 character only by chance.
    if (census.strays * 10 <= census.characters)
        return CodePage::Utf8;
    return guessLegacyCodePage(sample);
}

}  // namespace velquor
