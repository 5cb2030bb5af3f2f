// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferencePick.h"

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
        EXPECT_EQ(velquor::countLines(c.raw), c.lines.size());
    }
}

TEST(LineSplit, LineEndStylesLoadAlike)
{
    const auto crlf = velquor::splitLines("one\r\ntwo\r\n\r\nfour\r\n");
    EXPECT_EQ(velquor::splitLines("one\ntwo\n\nfour\n"), crlf);
    EXPECT_EQ(velquor::splitLines("one\rtwo\r\rfour\r"), crlf);
}

}  // namespace
