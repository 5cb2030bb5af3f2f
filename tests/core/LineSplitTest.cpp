// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferencePick.h"

#include <velquor/LineEnd.h>
#include <velquor/LineSplit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct SplitCase {
    const char* name;
    std::string raw;
    std::vector<std::string> lines;
};

const SplitCase splitCases[] = {
    {"empty file has no lines", "", {}},
    {"last line without terminator is kept", "a\r\nb", {"a", "b"}},
    {"final CR LF adds no empty line", "a\r\nb\r\n", {"a", "b"}},
    {"LF alone ends a line", "a\nb\n", {"a", "b"}},
    {"CR alone ends a line", "a\rb\r", {"a", "b"}},
    {"LF then CR gives an empty line between", "a\n\rb", {"a", "", "b"}},
    {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
    {"blank lines are kept", "\r\n\r\nx\r\n", {"", "", "x"}},
    {"only a terminator is one empty line", "\n", {""}},
    {"NUL ends the text", "a\r\nb\0c\r\nd"s, {"a", "b"}},
    {"NUL right after a line end", "a\n\0b"s, {"a"}},
    {"NUL first gives one empty line", "\0abc"s, {""}},
    {"byte order mark stays in the first line", "\xEF\xBB\xBFx\r\ny", {"\xEF\xBB\xBFx", "y"}},
    {"other control bytes are line content", "a\tb\x0B\x0C\x01\r\nz", {"a\tb\x0B\x0C\x01", "z"}},
    {"repeats are kept", "x\nx\nx", {"x", "x", "x"}},
};

TEST(LineSplit, FollowsTheSplittingRule)
{
    for (const SplitCase& c : splitCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string_view> got = velquor::splitLines(c.raw);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines);
        EXPECT_EQ(reference::splitLines(c.raw), c.lines) << "the reference itself is off";
    }
}

TEST(LineSplit, LineEndStylesLoadAlike)
{
    const auto crlf = velquor::splitLines("one\r\ntwo\r\n\r\nfour\r\n");
    EXPECT_EQ(velquor::splitLines("one\ntwo\n\nfour\n"), crlf);
    EXPECT_EQ(velquor::splitLines("one\rtwo\r\rfour\r"), crlf);
}

// The line end is looked for in spans that grow: one that falls just before,
// on or just after a span's edge, or far past the widest span, is found all
// the same, and CR LF stays one line end there.
TEST(LineEnd, FoundWhereverItFallsInALongLine)
{
    const struct {
        const char* name;
        std::string end;
        std::size_t past;  // how far past the line's content the next line starts
    } ends[] = {
        {"CR LF", "\r\n", 2},
        {"lone CR", "\r", 1},
        {"lone LF", "\n", 1},
        {"LF CR is two", "\n\r", 1},
    };
    const std::size_t lengths[] = {0, 1, 255, 256, 257, 767, 768, 769, 65535, 65536, 65537, 300000};
    for (const auto& e : ends) {
        for (const std::size_t length : lengths) {
            SCOPED_TRACE(std::string(e.name) + " after " + std::to_string(length) + " bytes");
            for (const std::size_t from : {std::size_t(0), length / 2}) {
                const std::string text = "ab\r" + std::string(length, 'x') + e.end + "next";
                EXPECT_EQ(velquor::findLineEnd(text, 3 + from), 3 + length);
                EXPECT_EQ(velquor::nextLineStart(text, 3 + from), 3 + length + e.past);
            }
            const std::string noEnd(length, 'x');
            EXPECT_EQ(velquor::findLineEnd(noEnd, 0), length);
            EXPECT_EQ(velquor::nextLineStart(noEnd, 0), length);
        }
    }
}

TEST(LineEnd, ACutNeverSplitsCrLf)
{
    // A cut asked for between CR and LF goes past the LF, not on to the next line.
    EXPECT_EQ(velquor::nextLineStart("a\r\nb\r\n", 2), 3u);
    EXPECT_EQ(velquor::nextLineStart("a\r\nb\r\n", 1), 3u);
    EXPECT_EQ(velquor::nextLineStart("a\r", 1), 2u);
}

TEST(LineSplit, ListsWhoseLinesEndInCrAloneSplitLikeAnyOther)
{
    std::string crOnly;
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i) {
        lines.push_back(std::string(static_cast<std::size_t>(i % 700), static_cast<char>('a' + i % 26)));
        crOnly += lines.back() + "\r";
    }
    const std::vector<std::string_view> got = velquor::splitLines(crOnly);
    EXPECT_TRUE(std::vector<std::string>(got.begin(), got.end()) == lines);
}

// Counted by blocks of bytes: a line end at any place in a block, a CR LF
// split between two blocks, the bytes past the last whole block, and more
// line ends in one place of the blocks than a byte counts, count as
// anywhere else.
TEST(LineSplit, LineEndsAreCountedWhereverTheyFall)
{
    const struct {
        const char* name;
        std::string text;
        std::size_t ends;
    } fixed[] = {
        {"empty text", "", 0},
        {"no line end", "abc", 0},
        {"CR LF is one", "a\r\nb", 1},
        {"CR CR LF is two", "a\r\r\nb", 2},
        {"LF CR is two", "a\n\rb", 2},
        {"CR last", "a\r", 1},
        {"only line ends", "\r\n\n\r\r", 4},
        // More line ends in one place of a block than a byte can count.
        {"ten thousand LFs", std::string(10000, '\n'), 10000},
        {"ten thousand CRs", std::string(10000, '\r'), 10000},
        {"five thousand CR LFs",
         [] {
             std::string text;
             for (int i = 0; i < 5000; ++i)
                 text += "\r\n";
             return text;
         }(),
         5000},
    };
    for (const auto& c : fixed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::countLineEnds(c.text), c.ends);
    }
    const struct {
        const char* name;
        const char* end;
        std::size_t count;
    } ends[] = {{"CR LF", "\r\n", 1}, {"CR", "\r", 1}, {"LF", "\n", 1}, {"LF CR", "\n\r", 2}};
    for (const auto& e : ends) {
        for (std::size_t length = 1; length <= 130; ++length) {
            SCOPED_TRACE(std::to_string(length) + " bytes, then " + e.name);
            const std::string line = std::string(length, 'x') + e.end;
            std::string text;
            while (text.size() < 1000)
                text += line;
            EXPECT_EQ(velquor::countLineEnds(text), text.size() / line.size() * e.count);
            EXPECT_EQ(velquor::countLineEnds(text + "tail"), text.size() / line.size() * e.count);
        }
    }
}

}  // namespace
