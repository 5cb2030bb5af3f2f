// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/DetectCodePage.h"

#include "CodePageTables.h"
#include "LetterPairs.h"
#include "LineSample.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velquor {

namespace {

// At most this much (the lines holding non-ASCII bytes) goes to the judge.
constexpr std::size_t sampleLimit = std::size_t(256) << 10;

std::string sampleOf(std::string_view text)
{
    std::string sample;
    sample.reserve(sampleLimit + detail::longestSampledLine + 1);
    detail::sampleLinesWithHighBytes(text, sampleLimit, [&](std::string_view line) {
        sample.append(line);
        sample += '\n';
    });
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

// The judge: each candidate code page reads the sample's bytes as letters,
// and the page whose letters make the likeliest words of a language wins.
// Letter pairs are compared case-folded, so that ALL CAPS reads as well as
// lower case; a capital right after a small letter ("иВАНОВ", the mark of
// KOI8-R read as Windows-1251) costs extra, as do a Cyrillic and a Latin
// letter side by side and signs no list holds (box drawing, control codes).

// A sample's bytes as the judge counts them: the 26 Latin letters of ASCII
// case-folded, every other ASCII byte as one word edge, the upper half as is.
constexpr unsigned asciiEdge = 26;
constexpr unsigned firstHigh = 27;
constexpr unsigned byteKinds = firstHigh + 128;

constexpr unsigned byteKindOf(unsigned char b)
{
    if (b >= 0x80)
        return firstHigh + (b - 0x80);
    if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')
        return unsigned((b | 0x20) - 'a');
    return asciiEdge;
}

// What a byte is in one code page.
enum class Role : std::uint8_t {
    Edge,   // space, digit, ASCII punctuation: ends a word, costs nothing
    Sign,   // punctuation a list may hold («», №, dashes, quotes)
    Odd,    // box drawing, control codes, rare symbols
    Lower,  // a letter of the page's alphabet
    Upper,
    Caseless,  // an ASCII letter as the Western table sees it
    Foreign,   // an ASCII letter as a Cyrillic table sees it
};

struct Reading {
    Role role = Role::Edge;
    std::uint8_t symbol = 0;  // in the letter-pair table; 0: a word's edge
};

using Readings = std::array<Reading, byteKinds>;

// All costs in the tables' units (quarter bits).
constexpr unsigned bits(unsigned n) { return n * letterPairs::unitsPerBit; }
constexpr unsigned signCost = bits(6);
constexpr unsigned oddCost = bits(32);
constexpr unsigned signInLatinWordCost = bits(12);
constexpr unsigned mixedScriptCost = bits(32);
constexpr unsigned capitalAfterSmallCost = bits(12);

bool isSign(char16_t c)
{
    switch (c) {
    // clang-format off
    case 0x00A0: case 0x00AB: case 0x00BB: case 0x00AD: case 0x00B0: case 0x00B7: case 0x00A7: case 0x00A9:
    case 0x00AE: case 0x00B1: case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201A: case 0x201C:
    case 0x201D: case 0x201E: case 0x2022: case 0x2026: case 0x20AC: case 0x2116: case 0x2122:
        return true;
    default:
        return false;
        // clang-format on
    }
}

char16_t cyrillicLower(char16_t c)
{
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c == 0x0490)
        return 0x0491;
    return c;
}

char16_t westernLower(char16_t c)
{
    if ((c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return c + 0x20;
    if (c == 0x0152 || c == 0x0160 || c == 0x017D)
        return c + 1;
    if (c == 0x0178)
        return 0x00FF;
    return c;
}

template <std::size_t n>
std::uint8_t symbolOf(char16_t lower, const std::array<char16_t, n>& letters)
{
    const auto at = std::find(letters.begin(), letters.end(), lower);
    return at == letters.end() ? 0 : static_cast<std::uint8_t>(at - letters.begin() + 1);
}

template <std::size_t n>
Readings readingsOf(const std::array<char16_t, 128>& upperHalf, const std::array<char16_t, n>& letters,
                    char16_t (*lower)(char16_t), bool western)
{
    Readings readings;
    for (unsigned k = 0; k < asciiEdge; ++k)
        readings[k] =
            western ? Reading{Role::Caseless, symbolOf(char16_t('a' + k), letters)} : Reading{Role::Foreign, 0};
    readings[asciiEdge] = {Role::Edge, 0};
    for (unsigned b = 0; b < 128; ++b) {
        const char16_t c = upperHalf[b];
        const char16_t small = lower(c);
        const std::uint8_t symbol = symbolOf(small, letters);
        Reading& r = readings[firstHigh + b];
        if (symbol != 0)
            r = {small == c ? Role::Lower : Role::Upper, symbol};
        else
            r = {isSign(c) ? Role::Sign : Role::Odd, 0};
    }
    return readings;
}

struct Candidate {
    CodePage page;
    const std::array<char16_t, 128>* upperHalf;
};

// In the order of preference when two read equally well.
constexpr std::array<Candidate, 5> cyrillicCandidates = {{
    {CodePage::Windows1251, &tables::windows1251},
    {CodePage::Koi8R, &tables::koi8r},
    {CodePage::Koi8U, &tables::koi8u},
    {CodePage::Dos866, &tables::dos866},
    {CodePage::Iso8859_5, &tables::iso8859_5},
}};

// A pair of byte kinds next to each other, and how often.
struct Pair {
    std::uint8_t first;
    std::uint8_t second;
    std::uint32_t count;
};

// The adjacent pairs of the sample that hold an upper-half byte (pairs of
// ASCII bytes read the same in every code page and tell nothing).
std::vector<Pair> pairsOf(std::string_view sample)
{
    std::vector<std::uint32_t> counts(std::size_t{byteKinds} * byteKinds, 0);
    unsigned previous = asciiEdge;
    for (const char c : sample) {
        const unsigned kind = byteKindOf(static_cast<unsigned char>(c));
        ++counts[previous * byteKinds + kind];
        previous = kind;
    }
    ++counts[previous * byteKinds + asciiEdge];
    std::vector<Pair> pairs;
    for (unsigned first = 0; first < byteKinds; ++first)
        for (unsigned second = first < firstHigh ? firstHigh : 0; second < byteKinds; ++second)
            if (const std::uint32_t n = counts[first * byteKinds + second])
                pairs.push_back({static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second), n});
    return pairs;
}

// The cost of reading the pairs with these readings, against one language's
// letter-pair table.
template <std::size_t size>
std::uint64_t costOf(const std::vector<Pair>& pairs, const Readings& readings,
                     const std::array<std::uint8_t, size>& table, std::size_t symbols)
{
    std::uint64_t cost = 0;
    for (const Pair& pair : pairs) {
        const Reading& x = readings[pair.first];
        const Reading& y = readings[pair.second];
        unsigned pairCost = 0;
        const bool xAscii = x.role == Role::Foreign || x.role == Role::Caseless;
        const bool yAscii = y.role == Role::Foreign || y.role == Role::Caseless;
        const bool xSign = x.role == Role::Sign || x.role == Role::Odd;
        const bool ySign = y.role == Role::Sign || y.role == Role::Odd;
        if ((xAscii && ySign) || (xSign && yAscii)) {
            pairCost = signInLatinWordCost;
        } else if (x.role == Role::Foreign || y.role == Role::Foreign) {
            if ((x.role == Role::Foreign && y.symbol) || (y.role == Role::Foreign && x.symbol))
                pairCost = mixedScriptCost;
        } else if (x.symbol || y.symbol) {
            pairCost = table[x.symbol * symbols + y.symbol];
            if (x.role == Role::Lower && y.role == Role::Upper)
                pairCost += capitalAfterSmallCost;
        }
        // Each byte's own cost, counted once: as the first of its pairs.
        if (pair.first >= firstHigh)
            pairCost += x.role == Role::Sign ? signCost : x.role == Role::Odd ? oddCost : 0;
        cost += std::uint64_t(pairCost) * pair.count;
    }
    return cost;
}

// A list goes to another page than the preferred one only when that page
// reads better by this much.
constexpr unsigned cyrillicDoubt = bits(3);
constexpr unsigned westernDoubt = bits(6);
// Real words cost 4 to 6 bits a byte in the right page.
constexpr unsigned noWordsCost = bits(12);

}  // namespace

CodePage guessLegacyCodePage(std::string_view lines)
{
    static const auto cyrillicReadings = [] {
        std::array<Readings, cyrillicCandidates.size()> readings;
        for (std::size_t i = 0; i < cyrillicCandidates.size(); ++i)
            readings[i] =
                readingsOf(*cyrillicCandidates[i].upperHalf, letterPairs::cyrillicLetters, cyrillicLower, false);
        return readings;
    }();
    static const Readings westernReadings =
        readingsOf(tables::windows1252, letterPairs::westernLetters, westernLower, true);

    const std::vector<Pair> pairs = pairsOf(lines.substr(0, std::min(lines.size(), sampleLimit)));
    std::array<std::uint64_t, cyrillicCandidates.size()> costs{};
    for (std::size_t i = 0; i < cyrillicCandidates.size(); ++i) {
        costs[i] = UINT64_MAX;
        for (const letterPairs::CyrillicCosts* language : letterPairs::cyrillic)
            costs[i] = std::min(costs[i], costOf(pairs, cyrillicReadings[i], *language, letterPairs::cyrillicSymbols));
    }
    const std::uint64_t best = *std::min_element(costs.begin(), costs.end());
    std::size_t chosen = 0;
    while (costs[chosen] > best + cyrillicDoubt)
        ++chosen;
    // Latin letters only when they plainly read better than any Cyrillic.
    const std::uint64_t western = costOf(pairs, westernReadings, letterPairs::western, letterPairs::westernSymbols);
    if (western + westernDoubt < best)
        return CodePage::Windows1252;
    // Bytes that make no words in any page (stray bytes, binary) say nothing
    // of the page: the commonest one.
    std::uint64_t highBytes = 0;
    for (const Pair& pair : pairs)
        highBytes += pair.first >= firstHigh ? pair.count : 0;
    if (best > highBytes * noWordsCost)
        return CodePage::Windows1251;
    return cyrillicCandidates[chosen].page;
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
