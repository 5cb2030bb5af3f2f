// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListGenerator.h"

#include <velquor/Transcode.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace bench {

namespace {

// A linear congruential generator with a fixed start. Each function that makes a list builds its
// own, so equal arguments give equal bytes. Adding, removing or reordering a draw changes
// everything generated after it.
class Random {
public:
    std::uint64_t next()
    {
        // Unsigned overflow is intended here: the product and sum wrap modulo 2 to the 64th.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short cycles, so only the top 31 bits are
        // handed out.
        return state_ >> 33;
    }
    // Gives 0 to n - 1. n must not be zero, and values past 31 bits are never reached.
    std::uint64_t below(std::uint64_t n) { return next() % n; }

private:
    std::uint64_t state_ = 0x5EEDu;
};

constexpr std::string_view domains[] = {
    "gmail.com", "yahoo.com", "hotmail.com", "outlook.com", "rumail.com",  "aol.com",
    "gmx.de",    "web.de",    "yandex.com",  "icloud.com",  "example.org", "bk.com",
    "list.net",  "orange.fr", "libero.it",   "free.fr",     "inbox.lv",    "ukr.net",
};
constexpr std::string_view ruDomains[] = {"mail.ru", "yandex.ru", "rambler.ru", "list.ru", "bk.ru", "inbox.ru"};
// The 26 letters must stay in front: writeLines draws the first character of an address from them
// alone, and digits and punctuation only after it.
constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789._-";
constexpr std::string_view surnames[] = {
    "Иванов",  "Смирнова", "Кузнецов", "Попова",  "Васильев", "Петрова",  "Соколов", "Михайлова",
    "Новиков", "Фёдорова", "Морозов",  "Волкова", "Алексеев", "Лебедева", "Семёнов", "Егорова",
};
constexpr std::string_view givenNames[] = {
    "Пётр", "Анна", "Сергей", "Мария", "Алексей", "Ольга", "Дмитрий", "Елена", "Юрий", "Жанна",
};
constexpr std::string_view patronymics[] = {
    "Иванович", "Сергеевна", "Петрович", "Алексеевна", "Дмитриевич", "Юрьевна",
};
constexpr std::string_view towns[] = {
    "Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург", "Казань", "Нижний Новгород", "Самара", "Омск",
};

}  // namespace

namespace {

// The lines of writeList; when names are given, every ninth line carries one
// of them before its address, "Фамилия Имя <address>".
void writeLines(const std::string& path, std::uint64_t lines, const std::vector<std::string>& names)
{
    // Binary mode keeps the mixed line ends as written; text mode on Windows would turn each LF
    // into CR LF.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    Random random;
    std::string chunk;
    chunk.reserve(1 << 20);
    for (std::uint64_t i = 0; i < lines; ++i) {
        const bool named = !names.empty() && i % 9 == 4;
        if (named)
            chunk += names[(i / 9) % names.size()] + " <";
        const std::uint64_t nameLength = 5 + random.below(10);
        for (std::uint64_t c = 0; c < nameLength; ++c)
            chunk += letters[random.below(c == 0 ? 26 : letters.size())];
        chunk += '@';
        // The second draw happens only when the first is not zero, so the one in nine for the
        // Russian domains is a share of the lines left over.
        if (random.below(10000) == 0) {
            chunk += "rare-mailhost.com";
        } else if (random.below(9) == 0) {
            chunk += ruDomains[random.below(std::size(ruDomains))];
        } else {
            chunk += domains[random.below(std::size(domains))];
        }
        if (named)
            chunk += '>';
        const std::uint64_t end = random.below(100);
        // Of the hundred values, 0 to 89 give CR LF, 90 to 97 LF, and 98 and 99 a lone CR. No line
        // begins with LF, so a lone CR never joins the next line into a CR LF.
        chunk += end < 90 ? "\r\n" : end < 98 ? "\n" : "\r";
        // The longest line is well under 128 bytes, so flushing this early keeps the chunk within
        // its reserved megabyte.
        if (chunk.size() > (1 << 20) - 128) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    if (std::fclose(out) != 0)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

void writeList(const std::string& path, std::uint64_t lines) { writeLines(path, lines, {}); }

void writeNamedList(const std::string& path, std::uint64_t lines, velquor::CodePage page)
{
    writeNamedList(path, lines, [page](std::size_t) { return page; });
}

void writeNamedList(const std::string& path, std::uint64_t lines,
                    const std::function<velquor::CodePage(std::size_t)>& pageOfName)
{
    std::vector<std::string> names;
    // A name's index is ten times its surname's place plus its given name's, as names.size() is
    // read before the push: "Смирнова Анна" is 11.
    for (const std::string_view surname : surnames)
        for (const std::string_view given : givenNames)
            names.push_back(
                *velquor::encodeStrict(std::string(surname) + ' ' + std::string(given), pageOfName(names.size())));
    writeLines(path, lines, names);
}

void writeAllRuList(const std::string& path, std::uint64_t bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    std::string chunk;
    std::uint64_t written = 0;
    // Only flushed chunks count towards written, so the file ends on a whole chunk and can pass
    // the asked size by up to one. Asking for 1 byte gives slightly over a megabyte, asking for 0
    // an empty file.
    for (std::uint64_t i = 0; written < bytes; ++i) {
        chunk += "user" + std::to_string(i) + "@mail.ru\r\n";
        if (chunk.size() > (1 << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            written += chunk.size();
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    if (std::fclose(out) != 0)
        throw std::runtime_error("cannot write " + path);
}

namespace {

// "Фамилия Имя <userN@domain>" in UTF-8, with a patronymic after the given
// name when asked, and whatever tail follows the address.
void appendPerson(std::string& pick, Random& random, std::uint64_t i, bool patronymic, std::string_view tail)
{
    // The caller's generator is advanced by three draws, or four with a patronymic. Names may
    // repeat between lines, but the line number keeps each address distinct.
    pick += surnames[random.below(std::size(surnames))];
    pick += ' ';
    pick += givenNames[random.below(std::size(givenNames))];
    if (patronymic) {
        pick += ' ';
        pick += patronymics[random.below(std::size(patronymics))];
    }
    pick += " <user" + std::to_string(i) + '@' + std::string(ruDomains[random.below(std::size(ruDomains))]) + '>';
    pick += tail;
}

}  // namespace

std::string russianNamesPick(std::uint64_t lines)
{
    Random random;
    std::string pick;
    for (std::uint64_t i = 0; i < lines; ++i)
        appendPerson(pick, random, i, false, "\r\n");
    return pick;
}

std::string russianDistinctNamesPick(std::uint64_t lines)
{
    constexpr std::string_view syllables[] = {
        "ба", "ве", "го", "да", "ле",  "ми",  "но",  "ро",  "са",  "ти",
        "фе", "ха", "че", "шу", "кор", "лав", "мур", "пет", "сок", "тар",
    };
    constexpr std::string_view capitals[] = {"Б", "В", "Г", "Д", "Л", "М", "Н", "Р", "С", "Т"};
    constexpr std::string_view endings[] = {"ов", "ева", "ин", "ская"};
    Random random;
    std::string pick;
    for (std::uint64_t i = 0; i < lines; ++i) {
        // Ten capitals, then twenty syllables for each further digit: a
        // million names and more, each once.
        std::uint64_t n = i;
        pick += capitals[n % std::size(capitals)];
        n /= std::size(capitals);
        do {
            pick += syllables[n % std::size(syllables)];
            n /= std::size(syllables);
        } while (n > 0);
        pick += endings[random.below(std::size(endings))];
        pick += ' ';
        pick += givenNames[random.below(std::size(givenNames))];
        pick +=
            " <user" + std::to_string(i) + '@' + std::string(ruDomains[random.below(std::size(ruDomains))]) + ">\r\n";
    }
    return pick;
}

std::string russianTownsPick(std::uint64_t lines)
{
    Random random;
    std::string pick;
    for (std::uint64_t i = 0; i < lines; ++i) {
        // The town is drawn from the same generator, right after the person's draws.
        appendPerson(pick, random, i, true, "; ");
        pick += towns[random.below(std::size(towns))];
        pick += "\r\n";
    }
    return pick;
}

}  // namespace bench
