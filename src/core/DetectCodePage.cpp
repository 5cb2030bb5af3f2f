// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/DetectCodePage.h"

#include "CodePageTables.h"
#include "CommonWords.h"
#include "LetterPairs.h"
#include "LinePages.h"
#include "LineSample.h"
#include "TranscodeInto.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace velquor {

namespace {

// At most this much of a list (the lines holding non-ASCII bytes) is judged.
constexpr std::size_t sampleLimit = std::size_t(256) << 10;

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
    Odd,    // control codes, rare symbols
    Box,    // box drawing: tables and frames, of runs of itself beside spaces
    Lower,  // a letter of the page's alphabet
    Upper,
    Caseless,  // an ASCII letter as the Western table sees it
    Foreign,   // an ASCII letter as a Cyrillic table sees it
};

// Where punctuation of running text stands against a word: before its
// first letter, after its last, or either.
enum Stands : std::uint8_t { nowhere = 0, beforeWord = 1, afterWord = 2, eitherSide = 3 };

struct Reading {
    Role role = Role::Edge;
    std::uint8_t symbol = 0;  // in the letter-pair table; 0: a word's edge
    Stands stands = nowhere;  // for a sign
};

using Readings = std::array<Reading, byteKinds>;

// All costs in the tables' units (quarter bits).
constexpr unsigned bits(unsigned n) { return n * letterPairs::unitsPerBit; }
constexpr unsigned signCost = bits(6);
constexpr unsigned oddCost = bits(32);
constexpr unsigned signInLatinWordCost = bits(32);
constexpr unsigned mixedScriptCost = bits(32);
constexpr unsigned capitalAfterSmallCost = bits(12);
// Box drawing draws lines of one sign ("════"), turns at a corner or a
// crossing and meets spaces; beside a letter it is a letter of another page.
constexpr unsigned boxRunCost = bits(1);
constexpr unsigned boxTurnCost = bits(10);
constexpr unsigned boxEdgeCost = bits(12);

// Quotes, guillemets and the no-break space stand against a word's letters
// ("«yes»", "„AUSFÜHREN“", "»Datei«", "l’archivio") as no other sign does: there
// they end the word, as ASCII punctuation would, where another sign beside
// a Latin letter is a letter of another page.
Stands standsOf(char16_t c)
{
    switch (c) {
    // clang-format off
    case 0x00A0:                                         // the no-break space French sets in « » and before : ; ! ?
    case 0x00AB: case 0x00BB: case 0x2039: case 0x203A:  // «» ‹›, and German's »« the other way
    case 0x2018: case 0x2019: case 0x201C:               // ‘ ’ “: opening in English, closing in German
        return eitherSide;
    case 0x201A: case 0x201E:                            // ‚ „
        return beforeWord;
    case 0x201D: case 0x2026:                            // ” …
        return afterWord;
    default:
        return nowhere;
        // clang-format on
    }
}

// KOI8's no-break space sits amid its box drawing, where Windows-1252 has
// "š": between two Latin letters ("Starše") it is that letter, no space.
Stands signStands(unsigned upperHalfIndex, char16_t c) { return upperHalfIndex == 0x9A - 0x80 ? nowhere : standsOf(c); }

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
        else if (c >= 0x2500 && c <= 0x259F)
            r = {Role::Box, 0};
        else if (western && (c == 0x00A1 || c == 0x00BF))
            r = {Role::Edge, 0};  // Spanish "¿" and "¡" open a sentence as a space would
        else if (isSign(c))
            r = {Role::Sign, 0, signStands(b, c)};
        else
            r = {Role::Odd, 0};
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

// Every reading the judge weighs, side by side: each Cyrillic page in each
// Cyrillic language, page by page, then the Western page. A line of a mixed
// list is judged on its own, a million times for a big pick: with the costs
// of a pair in every reading in one row, counting a line takes a row a pair,
// summed a vector at a time, where a table a reading took a look-up in each
// of 26 tables too big to stay in the cache together.
constexpr std::size_t cyrillicLanguages = letterPairs::cyrillic.size();
constexpr std::size_t westernLane = cyrillicCandidates.size() * cyrillicLanguages;
constexpr std::size_t lanes = 32;  // the readings, and room to sum them in whole vectors
static_assert(westernLane < lanes);

// The costs of one pair, or of one lone byte, in every reading: one cache line.
struct alignas(64) LaneCosts {
    std::array<std::uint16_t, lanes> lane{};
};

using LaneSums = std::array<std::uint32_t, lanes>;

// No pair, and no lone byte, costs this much in any reading: the costs of
// that many pairs fit the 16 bits of a lane.
constexpr unsigned pairCostLimit = 512;
constexpr unsigned pairsIn16Bits = 65535 / pairCostLimit;

// Eight readings side by side, summed in one instruction, in 16 and in 32 bits.
using EightLanes = std::uint16_t __attribute__((vector_size(16)));
using EightSums = std::uint32_t __attribute__((vector_size(32)));

// The costs of a sample's pairs in every reading, eight readings summed in
// one instruction: in 16 bits for the last few pairs, added to 32-bit sums
// before they could overflow. Held in registers while a line is counted:
// as four named vectors, where an array of them was cleared by a string
// store and kept in memory, a tenth of a short line's count.
class LaneTotals {
public:
    void add(const LaneCosts& costs)
    {
        recent0_ += group(costs, 0);
        recent1_ += group(costs, 1);
        recent2_ += group(costs, 2);
        recent3_ += group(costs, 3);
        if (++recentPairs_ == pairsIn16Bits)
            spill();
    }

    void add(const LaneSums& sums)
    {
        addSums(total0_, sums, 0);
        addSums(total1_, sums, 1);
        addSums(total2_, sums, 2);
        addSums(total3_, sums, 3);
    }

    // Puts the totals in sums.
    void store(LaneSums& sums)
    {
        spill();
        std::memcpy(sums.data(), &total0_, sizeof total0_);
        std::memcpy(sums.data() + 8, &total1_, sizeof total1_);
        std::memcpy(sums.data() + 16, &total2_, sizeof total2_);
        std::memcpy(sums.data() + 24, &total3_, sizeof total3_);
    }

private:
    static_assert(lanes == 32);

    static EightLanes group(const LaneCosts& costs, std::size_t i)
    {
        EightLanes eight;
        std::memcpy(&eight, costs.lane.data() + i * 8, sizeof eight);
        return eight;
    }

    static void addSums(EightSums& total, const LaneSums& sums, std::size_t i)
    {
        EightSums eight;
        std::memcpy(&eight, sums.data() + i * 8, sizeof eight);
        total += eight;
    }

    void spill()
    {
        total0_ += __builtin_convertvector(recent0_, EightSums);
        total1_ += __builtin_convertvector(recent1_, EightSums);
        total2_ += __builtin_convertvector(recent2_, EightSums);
        total3_ += __builtin_convertvector(recent3_, EightSums);
        recent0_ = recent1_ = recent2_ = recent3_ = EightLanes{};
        recentPairs_ = 0;
    }

    EightLanes recent0_{}, recent1_{}, recent2_{}, recent3_{};
    EightSums total0_{}, total1_{}, total2_{}, total3_{};
    unsigned recentPairs_ = 0;
};

// What the judge counts in a sample.
struct Tally {
    // The sample's cost in every reading. A sample is at most sampleLimit
    // bytes, each the first of one pair, no pair costing pairCostLimit: no sum
    // comes near 2^32. Left to the count to fill: zeroing it first would
    // cost a tenth of a line's judgement.
    LaneSums cost;
    std::uint64_t pairs = 0;      // adjacent pairs that hold an upper-half byte
    std::uint64_t highBytes = 0;  // upper-half bytes
};

// The cost of reading a pair of byte kinds with these readings, against one
// language's letter-pair table.
template <std::size_t size>
unsigned pairCostOf(unsigned first, unsigned second, const Readings& readings,
                    const std::array<std::uint8_t, size>& table, std::size_t symbols)
{
    const Reading& x = readings[first];
    const Reading& y = readings[second];
    unsigned pairCost = 0;
    const bool xAscii = x.role == Role::Foreign || x.role == Role::Caseless;
    const bool yAscii = y.role == Role::Foreign || y.role == Role::Caseless;
    const bool xSign = x.role == Role::Sign || x.role == Role::Odd;
    const bool ySign = y.role == Role::Sign || y.role == Role::Odd;
    if (x.role == Role::Box || y.role == Role::Box) {
        const Reading& other = x.role == Role::Box ? y : x;
        if (other.role == Role::Box)
            pairCost = first == second ? boxRunCost : boxTurnCost;
        else
            pairCost = other.symbol != 0 || other.role == Role::Foreign ? oddCost : boxEdgeCost;
    } else if ((xAscii && ySign) || (xSign && yAscii)) {
        // Against a Latin word, as ASCII punctuation is, it costs nothing in
        // any reading.
        const bool standsThere = xAscii ? (y.stands & afterWord) != 0 : (x.stands & beforeWord) != 0;
        pairCost = standsThere ? 0 : signInLatinWordCost;
    } else if (x.role == Role::Foreign || y.role == Role::Foreign) {
        if ((x.role == Role::Foreign && y.symbol) || (y.role == Role::Foreign && x.symbol))
            pairCost = mixedScriptCost;
    } else if (x.symbol || y.symbol) {
        pairCost = table[x.symbol * symbols + y.symbol];
        if (x.role == Role::Lower && y.role == Role::Upper)
            pairCost += capitalAfterSmallCost;
    }
    // Each byte's own cost, counted once: as the first of its pairs.
    if (first >= firstHigh)
        pairCost += x.role == Role::Sign ? signCost : x.role == Role::Odd ? oddCost : 0;
    return pairCost;
}

struct Judge {
    // [first * byteKinds + second]: pairs of two ASCII bytes read the same in
    // every page and tell nothing; they cost nothing.
    std::vector<LaneCosts> pairs;
    // The cost of each upper-half byte standing alone among Latin words: a
    // Cyrillic letter there is a Latin accented letter in another page, as
    // one beside a Latin letter is.
    std::array<LaneCosts, 128> loneAmongLatin{};
    // What each upper-half byte is in each Cyrillic candidate's reading: its
    // letter's symbol in letterPairs::cyrillicLetters, 0 where it is none.
    std::array<std::array<std::uint8_t, 128>, cyrillicCandidates.size()> letterIn{};
    // commonCyrillicWords, each as its symbols packed by withLetter; sorted.
    std::vector<std::uint64_t> commonWords;
    // For each pair of symbols, the lengths of the common words that start
    // with it: bit n for n letters.
    std::array<std::uint16_t, letterPairs::cyrillicSymbols * letterPairs::cyrillicSymbols> commonLengths{};
    // For each pair of upper-half bytes, the readings some common word starts
    // with it in: bit i for cyrillicCandidates[i]. One look for a word, where
    // most words are names that start as no common word does.
    std::vector<std::uint8_t> commonStartsIn;
};

// A word of at most this many letters is looked up among the common words,
// packed into one number as its letters' symbols, six bits each.
constexpr std::size_t commonWordLetters = 10;
static_assert(commonWordLetters < 16);
static_assert(letterPairs::cyrillicSymbols <= 64);

constexpr std::uint64_t withLetter(std::uint64_t key, std::uint8_t symbol) { return key << 6U | symbol; }

const Judge& judge()
{
    static const Judge made = [] {
        Judge judge;
        judge.pairs.resize(std::size_t{byteKinds} * byteKinds);
        const auto fill = [&](std::size_t lane, const Readings& readings, const auto& table, std::size_t symbols) {
            for (unsigned first = 0; first < byteKinds; ++first)
                for (unsigned second = first < firstHigh ? firstHigh : 0; second < byteKinds; ++second)
                    judge.pairs[first * byteKinds + second].lane[lane] =
                        static_cast<std::uint16_t>(pairCostOf(first, second, readings, table, symbols));
            assert(std::all_of(judge.pairs.begin(), judge.pairs.end(),
                               [&](const LaneCosts& costs) { return costs.lane[lane] < pairCostLimit; }));
        };
        for (std::size_t page = 0; page < cyrillicCandidates.size(); ++page) {
            const Readings readings =
                readingsOf(*cyrillicCandidates[page].upperHalf, letterPairs::cyrillicLetters, cyrillicLower, false);
            for (std::size_t language = 0; language < cyrillicLanguages; ++language)
                fill(page * cyrillicLanguages + language, readings, *letterPairs::cyrillic[language],
                     letterPairs::cyrillicSymbols);
            for (unsigned b = 0; b < 128; ++b)
                judge.letterIn[page][b] = readings[firstHigh + b].symbol;
            for (unsigned b = 0; b < 128; ++b)
                if (readings[firstHigh + b].symbol != 0 || readings[firstHigh + b].role == Role::Box)
                    for (std::size_t language = 0; language < cyrillicLanguages; ++language)
                        judge.loneAmongLatin[b].lane[page * cyrillicLanguages + language] = mixedScriptCost;
        }
        fill(westernLane, readingsOf(tables::windows1252, letterPairs::westernLetters, westernLower, true),
             letterPairs::western, letterPairs::westernSymbols);
        for (const std::u16string_view word : commonCyrillicWords) {
            assert(word.size() >= 2 && word.size() <= commonWordLetters);
            std::uint64_t key = 0;
            for (const char16_t letter : word)
                key = withLetter(key, symbolOf(letter, letterPairs::cyrillicLetters));
            judge.commonWords.push_back(key);
            const unsigned start = symbolOf(word[0], letterPairs::cyrillicLetters) * letterPairs::cyrillicSymbols
                                   + symbolOf(word[1], letterPairs::cyrillicLetters);
            judge.commonLengths[start] |= static_cast<std::uint16_t>(1U << word.size());
        }
        std::sort(judge.commonWords.begin(), judge.commonWords.end());
        judge.commonStartsIn.resize(std::size_t{128} * 128);
        for (std::size_t page = 0; page < cyrillicCandidates.size(); ++page)
            for (unsigned first = 0; first < 128; ++first)
                for (unsigned second = 0; second < 128; ++second)
                    if (judge.commonLengths[judge.letterIn[page][first] * letterPairs::cyrillicSymbols
                                            + judge.letterIn[page][second]]
                        != 0)
                        judge.commonStartsIn[first * 128 + second] |= static_cast<std::uint8_t>(1U << page);
        return judge;
    }();
    return made;
}

constexpr std::array<std::uint8_t, 256> byteKinds256 = [] {
    std::array<std::uint8_t, 256> kinds{};
    for (unsigned b = 0; b < 256; ++b)
        kinds[b] = static_cast<std::uint8_t>(byteKindOf(static_cast<unsigned char>(b)));
    return kinds;
}();

// Counts the pairs of sample that hold an upper-half byte, going from one
// such byte to the next: the ASCII between them makes no pair worth
// counting, and is most of a line of a list. False, and a part of the count,
// where an upper-half byte stands alone as a word, which tallyWords counts by
// the words around it.
bool tallyPairs(std::string_view sample, Tally& tally)
{
    const Judge& costs = judge();
    LaneTotals totals;
    const auto* const begin = reinterpret_cast<const utf8::Byte*>(sample.data());
    const auto* const end = begin + sample.size();
    const auto kindAt = [&](const utf8::Byte* at) { return at < begin || at >= end ? asciiEdge : byteKinds256[*at]; };
    for (const utf8::Byte* p = utf8::skipAscii(begin, end); p < end; p = utf8::skipAscii(p + 1, end)) {
        const unsigned kind = byteKinds256[*p];
        const unsigned before = kindAt(p - 1);
        const unsigned after = kindAt(p + 1);
        if (before == asciiEdge && after == asciiEdge)
            return false;
        // A pair of two upper-half bytes is counted at its first.
        if (before < firstHigh)
            totals.add(costs.pairs[before * byteKinds + kind]);
        totals.add(costs.pairs[kind * byteKinds + after]);
        tally.pairs += 1 + (before < firstHigh);
        ++tally.highBytes;
    }
    totals.store(tally.cost);
    return true;
}

// Counts sample: each pair that holds an upper-half byte, and each
// upper-half byte that stands alone as a word on a line whose other words
// are Latin ("non \xE8 stata" is Italian "è", not the Russian "и" among
// English words).
Tally tallyWords(std::string_view sample)
{
    const Judge& costs = judge();
    Tally tally;
    LaneTotals totals;
    // The lone bytes of the line being counted, and whether there are any.
    LaneSums lone{};
    bool anyLone = false;
    unsigned previous = asciiEdge;
    // The words of the line so far: a word is a run of ASCII letters and
    // upper-half bytes.
    std::size_t wordAscii = 0;
    std::size_t wordHigh = 0;
    unsigned char wordHighByte = 0;
    bool latinWord = false;
    bool highWord = false;
    const auto addPair = [&](unsigned first, unsigned second) {
        if (first < firstHigh && second < firstHigh)
            return;
        totals.add(costs.pairs[first * byteKinds + second]);
        ++tally.pairs;
    };
    const auto endWord = [&] {
        if (wordHigh == 0 && wordAscii >= 2) {
            latinWord = true;
        } else if (wordAscii == 0 && wordHigh >= 2) {
            highWord = true;
        } else if (wordAscii == 0 && wordHigh == 1) {
            const LaneCosts& alone = costs.loneAmongLatin[wordHighByte - 0x80];
            for (std::size_t i = 0; i < lanes; ++i)
                lone[i] += alone.lane[i];
            anyLone = true;
        }
        wordAscii = wordHigh = 0;
    };
    const auto endLine = [&] {
        endWord();
        if (anyLone) {
            if (latinWord && !highWord)
                totals.add(lone);
            lone = {};
            anyLone = false;
        }
        latinWord = highWord = false;
    };
    for (const char c : sample) {
        const auto b = static_cast<unsigned char>(c);
        const unsigned kind = byteKinds256[b];
        addPair(previous, kind);
        previous = kind;
        if (b == '\n' || b == '\r') {
            endLine();
        } else if (kind == asciiEdge) {
            endWord();
        } else if (b >= 0x80) {
            ++tally.highBytes;
            ++wordHigh;
            wordHighByte = b;
        } else {
            ++wordAscii;
        }
    }
    endLine();
    addPair(previous, asciiEdge);
    totals.store(tally.cost);
    return tally;
}

// What tallyWords counts, at most sampleLimit bytes of sample; byPairs:
// whether the pairs around its upper-half bytes were all it took, its words
// apart.
Tally tallyOf(std::string_view sample, bool& byPairs)
{
    sample = sample.substr(0, std::min(sample.size(), sampleLimit));
    Tally pairs;
    byPairs = tallyPairs(sample, pairs);
    return byPairs ? pairs : tallyWords(sample);
}

Tally tallyOf(std::string_view sample)
{
    bool byPairs = false;
    return tallyOf(sample, byPairs);
}

// The cost of a Cyrillic page's reading: in its likeliest language.
std::uint64_t cyrillicCost(const Tally& tally, std::size_t page)
{
    const auto* const first = tally.cost.begin() + page * cyrillicLanguages;
    return *std::min_element(first, first + cyrillicLanguages);
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// A list goes to another page than the preferred one only when that page
// reads better by this much.
constexpr unsigned cyrillicDoubt = bits(3);
constexpr unsigned westernDoubt = bits(6);
// Real words cost 4 to 6 bits a letter pair in the right page.
constexpr unsigned noWordsCost = bits(12);
constexpr unsigned wordsCost = bits(8);

// A cost in each reading: the Cyrillic candidates', then Windows-1252's.
using ReadingCosts = std::array<unsigned, cyrillicCandidates.size() + 1>;

// What a word in the commonest words of the language is worth against a
// reading where it is none. Short lines are where letter pairs decide
// least, and many are one such word: "чтобы" in Windows-1251 reads as
// KOI8-R "ВРНАШ", whose pairs a Bulgarian word could hold.
constexpr unsigned commonWordWorth = bits(8);

// Whether a word of a reading could be a common word: whether some common
// word of its length starts with its first two letters (a look at one bit,
// where most of a list's words are names that no common word is like).
bool mayBeCommonWord(const Judge& judged, std::uint8_t first, std::uint8_t second, std::size_t letters)
{
    return (judged.commonLengths[first * letterPairs::cyrillicSymbols + second] >> letters & 1U) != 0;
}

// For each reading, what the word costs where it is no common word and is
// one in another reading.
void addCommonWordCosts(const utf8::Byte* word, std::size_t letters, const Judge& judged, ReadingCosts& costs)
{
    const unsigned startsIn = judged.commonStartsIn[(word[0] - 0x80) * 128U + (word[1] - 0x80)];
    if (startsIn == 0)
        return;
    unsigned common = 0;  // bit i: a common word in cyrillicCandidates[i]'s reading
    for (std::size_t i = 0; i < cyrillicCandidates.size(); ++i) {
        if ((startsIn >> i & 1U) == 0)
            continue;
        const auto& letterIn = judged.letterIn[i];
        if (!mayBeCommonWord(judged, letterIn[word[0] - 0x80], letterIn[word[1] - 0x80], letters))
            continue;
        std::uint64_t key = 0;
        for (std::size_t at = 0; at < letters; ++at)
            key = withLetter(key, letterIn[word[at] - 0x80]);
        if (std::binary_search(judged.commonWords.begin(), judged.commonWords.end(), key))
            common |= 1U << i;
    }
    if (common != 0)
        for (std::size_t i = 0; i < costs.size(); ++i)
            costs[i] += (common >> i & 1U) != 0 ? 0 : commonWordWorth;
}

// For each reading, what line's words of two to commonWordLetters upper-half
// bytes cost where they are no common word and are one in another reading.
ReadingCosts commonWordCosts(std::string_view line, const Judge& judged)
{
    ReadingCosts costs{};
    const auto* const begin = reinterpret_cast<const utf8::Byte*>(line.data());
    const auto* const end = begin + line.size();
    for (const utf8::Byte* word = utf8::skipAscii(begin, end); word < end;) {
        const utf8::Byte* past = word + 1;
        while (past < end && *past >= 0x80)
            ++past;
        const auto letters = static_cast<std::size_t>(past - word);
        if (letters >= 2 && letters <= commonWordLetters)
            addCommonWordCosts(word, letters, judged, costs);
        word = utf8::skipAscii(past, end);
    }
    return costs;
}

struct Guess {
    CodePage page;
    bool words;    // whether the lines read as words in it
    bool letters;  // whether they read as letters at all in some page
};

// Whether the tallied lines read as words in page.
bool wordsIn(const Tally& tally, CodePage page)
{
    const std::uint64_t bound = tally.pairs * wordsCost;
    if (page == CodePage::Windows1252)
        return tally.cost[westernLane] <= bound;
    for (std::size_t i = 0; i < cyrillicCandidates.size(); ++i)
        if (cyrillicCandidates[i].page == page)
            return cyrillicCost(tally, i) <= bound;
    return false;
}

// Each reading's cost: each Cyrillic candidate's in its likeliest language,
// then Windows-1252's.
constexpr std::size_t westernReading = cyrillicCandidates.size();
using ReadingTotals = std::array<std::uint64_t, westernReading + 1>;

ReadingTotals readingTotalsOf(const Tally& tally)
{
    ReadingTotals totals{};
    for (std::size_t i = 0; i < westernReading; ++i)
        totals[i] = cyrillicCost(tally, i);
    totals[westernReading] = tally.cost[westernLane];
    return totals;
}

// preferred: the page that wins among Cyrillic pages that read about as
// well as each other, as on the user's system (Windows-1251 when none).
Guess guessOf(const Tally& tally, const ReadingTotals& totals, std::optional<CodePage> preferred,
              const ReadingCosts& extra = {})
{
    std::array<std::uint64_t, cyrillicCandidates.size()> costs{};
    for (std::size_t i = 0; i < cyrillicCandidates.size(); ++i)
        costs[i] = totals[i] + extra[i];
    const std::uint64_t best = *std::min_element(costs.begin(), costs.end());
    const auto inDoubt = [&](std::size_t i) { return costs[i] <= plus(best, cyrillicDoubt); };
    std::size_t chosen = 0;
    while (!inDoubt(chosen))
        ++chosen;
    for (std::size_t i = 0; i < cyrillicCandidates.size(); ++i)
        if (preferred == cyrillicCandidates[i].page && inDoubt(i))
            chosen = i;
    // Latin letters only when they plainly read better than any Cyrillic,
    // and Cyrillic ones, where Western is preferred, only when they plainly
    // read better than Latin. Words are judged by what their pairs cost: an
    // accented letter among Latin ones stands in two pairs, a Cyrillic
    // word's letters in about one each.
    const std::uint64_t western = totals[westernReading] + extra[westernReading];
    const bool westernWins =
        preferred == CodePage::Windows1252 ? western <= plus(best, westernDoubt) : western + westernDoubt < best;
    if (westernWins)
        return {CodePage::Windows1252, western <= tally.pairs * wordsCost, true};
    // Bytes that make no words in any page (stray bytes, binary) say nothing
    // of the page: the system's, or the commonest one.
    const std::uint64_t letters = *std::min_element(totals.begin(), totals.begin() + westernReading);
    if (letters > tally.highBytes * noWordsCost)
        return {preferred.value_or(CodePage::Windows1251), false, false};
    return {cyrillicCandidates[chosen].page, letters <= tally.pairs * wordsCost, true};
}

Guess guessOf(const Tally& tally, std::optional<CodePage> preferred)
{
    return guessOf(tally, readingTotalsOf(tally), preferred);
}

// guessOf for one line, its common words counted (commonWordCosts).
Guess guessByWords(std::string_view line, const Tally& tally, CodePage prior)
{
    const ReadingCosts extra = commonWordCosts(line, judge());
    if (extra == ReadingCosts{})
        return guessOf(tally, prior);
    return guessOf(tally, readingTotalsOf(tally), prior, extra);
}

Guess guessLegacy(std::string_view lines, std::optional<CodePage> preferred)
{
    return guessOf(tallyOf(lines), preferred);
}
// How a line reads as UTF-8.
struct Utf8Line {
    std::size_t characters = 0;  // well-formed multi-byte characters
    std::size_t strays = 0;      // bytes that are part of none
    bool foreign = false;        // holds a character no list holds
    // A stray byte or two (a character cut short, a byte from another list)
    // leave a UTF-8 line many more characters than strays, even a short one
    // ("Жуков Илья" with one stray is nine characters to one); a line in a
    // single-byte page makes a character only where a letter happens to
    // meet a sign, and has a stray for nearly every letter.
    [[nodiscard]] bool valid() const { return strays * 2 <= characters; }
    [[nodiscard]] bool byChance() const { return foreign; }
};

// whetherOnly: stops as soon as the line cannot be UTF-8, where the counts
// need not be right, only valid().
Utf8Line utf8LineOf(std::string_view line, bool whetherOnly = false)
{
    Utf8Line census;
    const auto* const begin = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = begin + line.size();
    // Each character still to come takes two of the upper-half bytes left.
    std::size_t highLeft = 0;
    if (whetherOnly) {
        // Every character holds a continuing byte and at most four bytes, so
        // a line of few continuing bytes among many upper-half bytes has too
        // many strays to be UTF-8 (strays * 2 > characters, as valid() has
        // it): as a Cyrillic line in Windows-1251 or KOI8-R does, its letters
        // all from 0xC0 on, told without going through its characters.
        const utf8::HighBytes bytes = utf8::highBytesOf(begin, end);
        const std::size_t mostCharacters = std::min(bytes.continuing, bytes.high / 2);
        if (2 * bytes.high > 9 * mostCharacters) {
            census.strays = bytes.high;
            return census;
        }
        highLeft = bytes.high;
    }
    char32_t previous = 0;
    for (const auto* p = begin; p < end;) {
        const auto* const high = utf8::skipAscii(p, end);
        if (high == end)
            break;
        if (high > p)
            previous = high[-1];
        p = high;
        char32_t character = 0;
        const std::size_t length = utf8::validCharacterLength(p, end, character);
        if (length > 1) {
            ++census.characters;
            census.foreign = census.foreign || utf8::isForeignToLists(character, previous);
        }
        census.strays += length == 0;
        previous = length > 1 ? character : 0xFFFD;
        p += std::max<std::size_t>(length, 1);
        if (whetherOnly) {
            highLeft -= std::max<std::size_t>(length, 1);
            if (census.strays * 2 > census.characters + highLeft / 2) {
                census.strays += highLeft;
                break;
            }
            continue;
        }
        // A line in a single-byte page is told after a byte or two; its
        // other upper-half bytes are strays as well.
        if (census.strays * 2 > census.characters + static_cast<std::size_t>(end - p) / 2) {
            census.strays += static_cast<std::size_t>(std::count_if(p, end, [](unsigned char b) { return b >= 0x80; }));
            break;
        }
    }
    return census;
}

bool isLetter(char32_t c) { return (c >= 0x400 && c <= 0x4FF) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7); }

// Whether most of a line's non-ASCII bytes are letters in page (three in
// four), and two at least when atLeastTwo.
bool mostlyLetters(std::string_view line, CodePage page, bool atLeastTwo)
{
    std::size_t letters = 0;
    std::size_t others = 0;
    for (const char c : line)
        if (static_cast<unsigned char>(c) >= 0x80)
            (isLetter(detail::characterOf(static_cast<unsigned char>(c), page)) ? letters : others) += 1;
    return (!atLeastTwo || letters >= 2) && letters >= 3 * others;
}

// How many of lines (one a line) read as words in page: two or more of
// their non-ASCII bytes, and most of them, are letters there. Stray bytes
// rarely are, and a lone byte says little of a page.
std::size_t linesOfLetters(std::string_view lines, CodePage page)
{
    std::size_t count = 0;
    for (std::size_t at = 0, end = 0; (end = lines.find('\n', at)) != std::string_view::npos; at = end + 1)
        count += mostlyLetters(lines.substr(at, end - at), page, true);
    return count;
}

// Whether the lines (one a line) are not all in page: a real share of them
// (one in twenty, and two at least), each judged on its own with page
// preferred in doubt, read as words in another page and as none in page.
// Looks at the first lines only: a merge of sources shows in any stretch
// of it.
bool morePagesThanOne(std::string_view lines, CodePage page)
{
    constexpr std::size_t linesLooked = 2000;
    std::size_t looked = 0;
    std::size_t others = 0;
    for (std::size_t at = 0; at < lines.size() && looked < linesLooked; ++looked) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        const std::string_view line = lines.substr(at, end - at);
        const Tally tally = tallyOf(line);
        const Guess guess = guessOf(tally, page);
        others += guess.words && guess.page != page && !wordsIn(tally, page);
        at = end + 1;
    }
    return others >= 2 && others * 20 >= looked;
}

}  // namespace

CodePage guessLegacyCodePage(std::string_view lines, std::optional<CodePage> preferred)
{
    return guessLegacy(lines, preferred).page;
}

CodePage guessLegacyCodePage(std::string_view lines) { return guessLegacyCodePage(lines, systemCyrillicPage()); }

detail::LineJudgement detail::judgeLine(std::string_view line, CodePage prior)
{
    const Utf8Line census = utf8LineOf(line, true);
    if (census.valid() && !census.byChance())
        return {CodePage::Utf8, true};
    bool pairsOnly = false;
    const Tally tally = tallyOf(line, pairsOnly);
    // A line past the sample is judged by its start alone.
    const bool byPairs = pairsOnly && line.size() <= sampleLimit;
    const Guess guess = guessByWords(line.substr(0, std::min(line.size(), sampleLimit)), tally, prior);
    if (guess.words)
        return {guess.page, byPairs};
    // A word with a byte its page leaves unassigned ("Ива\x98н") is still
    // that page's word: most of its bytes are letters there, as few of
    // random bytes are.
    return {guess.letters && mostlyLetters(line, guess.page, false) ? guess.page : CodePage::Utf8, byPairs};
}

CodePage linePage(std::string_view line, CodePage prior) { return detail::judgeLine(line, prior).page; }

bool readsAsUtf8Line(std::string_view line)
{
    const Utf8Line census = utf8LineOf(line);
    if (!census.valid())
        return false;
    if (!census.byChance())
        return true;
    std::string asLines(line);
    asLines += '\n';
    return !guessLegacy(asLines, systemCyrillicPage()).words;
}

CodePageJudgement judgeCodePage(std::string_view text)
{
    const std::optional<CodePage> preferred = systemCyrillicPage();
    if (text.starts_with("\xEF\xBB\xBF"))
        return {CodePage::Utf8, std::nullopt};
    // The sampled lines by how they read: UTF-8, UTF-8 only by chance, not
    // UTF-8; and over the UTF-8 ones, their characters and stray bytes.
    std::size_t utf8Lines = 0;
    std::size_t otherLines = 0;
    std::size_t characters = 0;
    std::size_t strays = 0;
    std::string other;
    std::string byChance;
    std::size_t byChanceLines = 0;
    std::size_t byChanceCharacters = 0;
    detail::sampleLinesWithHighBytes(text, sampleLimit, [&](std::string_view line) {
        const Utf8Line census = utf8LineOf(line);
        if (census.valid() && census.byChance()) {
            ++byChanceLines;
            byChanceCharacters += census.characters;
            byChance.append(line);
            byChance += '\n';
            return;
        }
        characters += census.characters;
        strays += census.strays;
        if (census.valid()) {
            ++utf8Lines;
        } else {
            ++otherLines;
            other.append(line);
            other += '\n';
        }
    });
    // Lines that are UTF-8 by chance go with the lines of a single-byte page
    // when they read as words in one, as "чоктав" in DOS 866 does; a list of
    // Chinese names stays UTF-8.
    if (byChanceLines > 0) {
        if (guessLegacy(byChance, preferred).words) {
            otherLines += byChanceLines;
            strays += byChanceCharacters * 2;
            other.insert(0, byChance);
        } else {
            utf8Lines += byChanceLines;
            characters += byChanceCharacters;
        }
    }
    if (otherLines == 0)
        return {CodePage::Utf8, std::nullopt};
    const CodePage legacy = guessLegacy(other, preferred).page;
    // A few stray bytes do not make a UTF-8 list something else.
    const CodePage page = strays * 10 <= characters ? CodePage::Utf8 : legacy;
    // Read line by line when UTF-8 lines meet lines that read as letters in
    // a single-byte page, whatever the share of either: one line in
    // Windows-1251 among UTF-8 lines is read as Windows-1251. Stray bytes in
    // UTF-8 lines are no such lines, and the lines that read as no words
    // stay byte marks line by line too (linePage).
    if (utf8Lines > 0 && linesOfLetters(other, legacy) > 0)
        return {page, legacy};
    // Lines of several single-byte pages and none in UTF-8: line by line
    // when a second page reads a real share of them better.
    if (utf8Lines == 0 && morePagesThanOne(other, legacy))
        return {page, legacy};
    return {page, std::nullopt};
}

CodePage detectCodePage(std::string_view text) { return judgeCodePage(text).page; }

}  // namespace velquor
