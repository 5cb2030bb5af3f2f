// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Deterministic mailing lists for measuring: e-mail-like addresses over a mix
// of domains (about one in nine in ".ru", one in about ten thousand in a rare
// domain), line ends mostly CR LF, some LF, a few lone CR.

#include <velquor/CodePage.h>

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

// A fragment that occurs in about one line in ten thousand.
inline constexpr const char* rareFragment = "@rare-mailhost.";

// Writes `lines` lines to path; the same count always gives the same bytes.
void writeList(const std::string& path, std::uint64_t lines);

// The list of writeList with a Russian name before the address on every
// ninth line, as in lists merged from address books, in UTF-8 or a
// single-byte code page.
void writeNamedList(const std::string& path, std::uint64_t lines, velquor::CodePage page);
// The same with each name in the page pageOfName gives its index, as in a
// list merged from sources in several pages.
void writeNamedList(const std::string& path, std::uint64_t lines,
                    const std::function<velquor::CodePage(std::size_t)>& pageOfName);

// A list of about `bytes` bytes in which every line holds "@mail.ru".
void writeAllRuList(const std::string& path, std::uint64_t bytes);

// A pick of Russian names with addresses, "Фамилия Имя <address>" and CR LF,
// in UTF-8.
std::string russianNamesPick(std::uint64_t lines);

// The same with a surname of its own on every line, made of syllables by
// the line's number ("Бавемор Анна <address>"): a pick whose letters never
// repeat, for what judging each line costs when nothing can be remembered.
std::string russianDistinctNamesPick(std::uint64_t lines);

// A pick of full Russian names with addresses and towns, "Фамилия Имя
// Отчество <address>; город" and CR LF, in UTF-8: each line wider than the
// box, so that every line wraps.
std::string russianTownsPick(std::uint64_t lines);

}  // namespace bench
