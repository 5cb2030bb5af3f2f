// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferencePick.h"
#include "WholePick.h"

#include <velquor/LineSplit.h>
#include <velquor/Pick.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace std::string_literals;

// Checks the picking of lines that hold a fragment, searched both as one whole text and in parts
// on several threads. The two helpers cut the raw bytes at the first NUL before searching, while
// the reference gets them uncut and must stop there itself. A table of small cases fixes the rules
// and vets the reference, which then supplies the expected text for random and multi-megabyte
// input. The remaining tests cover extreme shapes, progress and cancelling.
std::string pick(std::string_view raw, std::string_view fragment)
{
    return std::string(pickWhole(velquor::textBeforeNul(raw), fragment).view());
}

// The parts of a pick on several threads, joined.
std::string pickInParts(std::string_view raw, std::string_view fragment, std::size_t threads,
                        velquor::Progress* progress = nullptr)
{
    // Joining adds nothing between parts, so each part must hold whole lines with their line ends,
    // and the parts must come in text order.
    std::string joined;
    for (const velquor::ByteBuffer& part :
         velquor::pickLineParts(velquor::textBeforeNul(raw), fragment, threads, progress))
        joined += part.view();
    return joined;
}

// The texts are std::string so that a NUL inside them survives. Picked lines end in CR LF whatever
// ended them in the raw text, even a last line without a line end.
struct PickCase {
    const char* name;
    std::string raw;
    std::string fragment;
    std::string picked;
};

// For example, "a.ru\rb\nc.ru\r\nd.ru" splits into a.ru, b, c.ru and d.ru; three of them hold
// ".ru", and each comes out with CR LF.
const PickCase pickCases[] = {
    {"case-sensitive, contiguous, in order", "xaby\r\nAB\r\nab\r\na b\r\n\r\n", "ab", "xaby\r\nab\r\n"},
    {"empty fragment picks nothing", "a\r\nb\r\n", "", ""},
    {"trailing blank of the fragment counts", "ru x\nrux\nru\n", "ru ", "ru x\r\n"},
    {"a repeated line is picked each time", "a.ru\nb\na.ru\na.ru\n", ".ru", "a.ru\r\na.ru\r\na.ru\r\n"},
    {"single line tested once", "only.ru", ".ru", "only.ru\r\n"},
    {"empty list picks nothing", "", ".ru", ""},
    {"fragment longer than every line", "ab\ncd\n", "abcd", ""},
    {"fragment is the whole line", "abc\nab\n", "abc", "abc\r\n"},
    {"hit at the very start and the very end", ".ru\nx\nz.ru", ".ru", ".ru\r\nz.ru\r\n"},
    {"several hits in one line give one line", "a.ru.ru.ru\nb", ".ru", "a.ru.ru.ru\r\n"},
    {"lone CR and lone LF end lines", "a.ru\rb\nc.ru\r\nd.ru", ".ru", "a.ru\r\nc.ru\r\nd.ru\r\n"},
    {"fragment with a line end picks nothing", "a\r\nb\r\n", "a\r\nb", ""},
    {"fragment with LF picks nothing", "a\nb\n", "\n", ""},
    {"fragment with CR picks nothing", "a\rb\r", "a\r", ""},
    {"fragment with NUL picks nothing", "a\0b"s, "\0"s, ""},
    {"nothing after NUL is picked", "a.ru\0b.ru\n"s, ".ru", "a.ru\r\n"},
    {"bytes are never folded or converted", "\xC0\xE1\r\n\xE0\xE1\r\n", "\xE0", "\xE0\xE1\r\n"},
    {"overlapping candidates", "aaab\naab\n", "aab", "aaab\r\naab\r\n"},
    {"blank lines never match", "\n\n\nx\n", "x", "x\r\n"},
};

TEST(Pick, NamedCases)
{
    for (const PickCase& c : pickCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pick(c.raw, c.fragment), c.picked);
        // The random test trusts the reference alone, so it has to pass the same table first.
        EXPECT_EQ(reference::pickLines(c.raw, c.fragment), c.picked) << "the reference itself is off";
    }
}

// Small alphabets make hits, near misses and line ends dense.
std::string randomBytes(std::mt19937& rng, std::size_t length, std::string_view alphabet)
{
    // Both ends of the range are included, hence the minus one; an empty alphabet would wrap round
    // to a huge index. A byte repeated in the alphabet is drawn more often: "aaaaab\n" gives an a
    // five times in seven.
    std::uniform_int_distribution<std::size_t> pickIndex(0, alphabet.size() - 1);
    std::string bytes(length, ' ');
    for (char& b : bytes)
        b = alphabet[pickIndex(rng)];
    return bytes;
}

TEST(Pick, MatchesTheReferenceOnRandomInput)
{
    // The fixed seed lets a failing round be run again with the same input.
    std::mt19937 rng(20261215);
    // The s suffix keeps the closing NUL as part of the alphabet. The blank after \xE0 also ends
    // that escape, which would otherwise swallow the a.
    const std::string alphabets[] = {"ab\r\n", "abc.\r\n", "aaaaab\n", "ab\r", "xy.ru\r\n\0"s, "\x80\xFF\xE0 a\r\n\0"s};
    std::string all(256, ' ');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);

    for (int round = 0; round < 4000; ++round) {
        const std::string& alphabet = round % 7 == 6 ? all : alphabets[round % 6];
        // Now and then long texts and fragments, to cross the vector search's blocks.
        const bool longOne = round % 10 == 0;
        const std::string raw = randomBytes(rng, rng() % (longOne ? 3000 : 300), alphabet);
        std::string fragment;
        if (round % 3 == 0 && !raw.empty()) {
            // The start is below the size, so substr cannot throw, and a length past the end is
            // cut: start 8 and length 6 in 10 bytes give 2 bytes.
            const std::size_t from = rng() % raw.size();
            fragment = raw.substr(from, 1 + rng() % (longOne ? 80 : 6));  // often one that occurs, line ends and all
        } else {
            // Lengths run from 0 to 4, so the empty fragment comes up too.
            fragment = randomBytes(rng, rng() % 5, alphabet);
        }
        const std::string want = reference::pickLines(raw, fragment);
        ASSERT_EQ(pick(raw, fragment), want)
            << "round " << round << " fragment '" << fragment << "' over '" << raw << "'";
        const std::size_t threads = 1 + round % 4;
        ASSERT_EQ(pickInParts(raw, fragment, threads), want) << "round " << round << " in " << threads << " parts";
    }
}

}  // namespace

namespace {

TEST(Pick, HostileShapes)
{
    std::string hugeLine(100u << 20, 'x');
    // Four bytes replace four, so the length stays the same and the hit lies just before the end
    // of the line.
    hugeLine.replace(hugeLine.size() - 10, 4, ".ru!");
    std::string lineEndsOnly;
    // Every third pair is LF CR, which mixes lone line ends with CR LF pairs.
    for (int i = 0; i < 500000; ++i)
        lineEndsOnly += i % 3 ? "\r\n" : "\n\r";
    std::string longLine;
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
        longLine += static_cast<char>('a' + rng() % 26);
    // Bytes 5000 to 14999 of 20000, so the hit has text on both sides. With "!" added, which the
    // line never holds, only the last byte fails to match.
    const std::string longFragment = longLine.substr(5000, 10000);

    const struct {
        const char* name;
        std::string raw;
        std::string fragment;
        std::string picked;
    } cases[] = {
        {"one line of 100 MB holding the fragment", "a\r\n" + hugeLine + "\r\nb.ru", ".ru", hugeLine + "\r\nb.ru\r\n"},
        {"one line of 100 MB without it", hugeLine, ".com", ""},
        {"a file of only line ends", lineEndsOnly, "x", ""},
        {"a fragment of 10,000 bytes", "x\n" + longLine + "\ny\n" + longLine, longFragment,
         longLine + "\r\n" + longLine + "\r\n"},
        {"a fragment of 10,000 bytes that does not occur", longLine, longFragment + "!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain truth check, because EXPECT_EQ would print both texts on a failure, here up to
        // 100 MB each.
        EXPECT_TRUE(pick(c.raw, c.fragment) == c.picked);
        EXPECT_TRUE(pickInParts(c.raw, c.fragment, 3) == c.picked);
    }
}

// A list of several megabytes, searched a window at a time and in parts:
// hits that straddle every window and part boundary, lines that span them.
TEST(Pick, BigListsInPartsAndWindows)
{
    std::string list;
    std::mt19937 rng(3);
    while (list.size() < (std::size_t(13) << 20)) {
        std::string line(rng() % 3000, 'a');
        if (rng() % 5 == 0)
            line.replace(rng() % (line.size() + 1) / 2, 0, "@rare.");
        list += line + (rng() % 2 ? "\r\n" : "\n");
    }
    // Three of the six bytes fall on each side of 4, 8 and 12 MiB. This may overwrite a line end
    // and join two lines, so the expected text must be worked out afterwards.
    for (std::size_t boundary = std::size_t(4) << 20; boundary + 10 < list.size(); boundary += std::size_t(4) << 20)
        list.replace(boundary - 3, 6, "@rare.");
    const std::string want = reference::pickLines(list, "@rare.");
    EXPECT_EQ(pick(list, "@rare."), want);
    for (std::size_t threads : {1u, 2u, 5u}) {
        velquor::Progress progress;
        EXPECT_EQ(pickInParts(list, "@rare.", threads, &progress), want) << threads << " threads";
        EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
    }
}

TEST(Pick, ACancelledPickStops)
{
    const std::string list = std::string(std::size_t(20) << 20, 'x') + "\n.ru\n";
    velquor::Progress progress;
    // Cancelled before the search starts, so the outcome does not hang on timing.
    progress.cancel();
    EXPECT_THROW(pickInParts(list, ".ru", 2, &progress), velquor::Cancelled);
}

}  // namespace
