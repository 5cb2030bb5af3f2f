// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commonest words of Russian and Ukrainian running text: the pronouns,
// prepositions, conjunctions and particles every few words of it hold. The
// letter-pair tables, learnt from dictionaries that name each word once,
// know "чтобы" no better than a rare word; a line of one short word is
// often such a word.

#include <array>
#include <string_view>

namespace velquor {

// In lower case, two letters or more.
extern const std::array<std::u16string_view, 178> commonCyrillicWords;

}  // namespace velquor
