// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How likely each letter is to follow another in real words, learnt from
// dictionaries (scripts/make-letter-pairs.py makes LetterPairs.cpp).

#include <array>
#include <cstdint>

namespace velquor::letterPairs {

// The lower-case letters each table knows. Symbol 0 is a word's edge, the
// letter at index i is symbol i + 1.
extern const std::array<char16_t, 47> cyrillicLetters;
extern const std::array<char16_t, 61> westernLetters;

inline constexpr std::size_t cyrillicSymbols = cyrillicLetters.size() + 1;
inline constexpr std::size_t westernSymbols = westernLetters.size() + 1;

// cost[this * symbols + next]: -log2 P(next | this), in quarter bits.
using CyrillicCosts = std::array<std::uint8_t, cyrillicSymbols * cyrillicSymbols>;
using WesternCosts = std::array<std::uint8_t, westernSymbols * westernSymbols>;
inline constexpr unsigned unitsPerBit = 4;

// Russian, Ukrainian, Belarusian, Bulgarian, Serbian.
extern const std::array<const CyrillicCosts*, 5> cyrillic;
// German, French, Spanish, Italian and Portuguese together.
extern const WesternCosts western;

}  // namespace velquor::letterPairs
