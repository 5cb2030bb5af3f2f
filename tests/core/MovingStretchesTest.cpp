// SPDX-License-Identifier: GPL-3.0-or-later
#include <velquor/MovingStretches.h>
#include <velquor/PagedStretches.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using velquor::MovingStretches;
using velquor::TextStretch;
using MarkRun = MovingStretches::Run;

// The marks as a string, one letter a byte: '#' marked, '.' not.
std::string picture(const MovingStretches& marks, std::size_t length)
{
    std::string shown(length, '.');
    for (const TextStretch& s : marks.stretches()) {
        // A stretch that runs past the text fails here, and the loop below stops at the text's end
        // so that drawing it does not write outside the string.
        EXPECT_LE(s.start + s.length, length) << "a stretch past the text";
        for (std::size_t i = s.start; i < s.start + s.length && i < length; ++i)
            shown[i] = '#';
    }
    return shown;
}

// The reverse of picture(): "..##.#" gives a stretch of 2 at 2 and one of 1 at 5.
MovingStretches marksOf(const std::string& shown)
{
    std::vector<TextStretch> stretches;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '#')
            continue;
        // A mark right after the last stretch widens it, and any other starts a new one. The test
        // for empty must come first, because back() needs an element.
        if (!stretches.empty() && stretches.back().start + stretches.back().length == i)
            ++stretches.back().length;
        else
            stretches.push_back({i, 1});
    }
    MovingStretches marks;
    marks.append(0, stretches);
    return marks;
}

TEST(MovingStretches, EditsMoveWidenAndJoinStretches)
{
    const struct {
        const char* name;
        std::string before;
        bool insert;
        // Text is put in before this byte, or taken out from this byte on. With "..##.." and two
        // bytes put in at 1, the stretch at 2 moves to 4, which gives "....##..".
        std::size_t position;
        std::vector<MarkRun> runs;  // insert: the text put in; erase: one run, its length
        // Its length is also the length of the edited text, so picture() reports a stretch that
        // was left reaching past the new end.
        std::string after;
    } cases[] = {
        {"text put in before a stretch moves it", "..##..", true, 1, {{2, false}}, "....##.."},
        {"unmarked text put in a stretch splits it", "####", true, 2, {{1, false}}, "##.##"},
        {"marked text put at a stretch's end widens it", "##..", true, 2, {{2, true}}, "####.."},
        {"marked text put just before a stretch joins it", "..##", true, 2, {{1, true}}, "..###"},
        {"runs of both kinds put in at once", "....", true, 2, {{1, true}, {1, false}, {2, true}}, "..#.##.."},
        {"marked text at the very start", "..", true, 0, {{1, true}}, "#.."},
        {"marked text at the very end", "##", true, 2, {{1, false}, {1, true}}, "##.#"},
        {"taking out the text between two stretches joins them", "##..##", false, 2, {{2, false}}, "####"},
        {"taking out a whole stretch", "..##..", false, 2, {{2, false}}, "...."},
        {"taking out across a stretch's start", "..##", false, 1, {{2, false}}, ".#"},
        {"taking out across a stretch's end", "##..", false, 1, {{2, false}}, "#."},
        {"taking out inside a stretch", "#####", false, 1, {{3, false}}, "##"},
        {"taking out before a stretch moves it back", "...##.", false, 0, {{2, false}}, ".##."},
        {"taking out everything", ".##.#", false, 0, {{5, false}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovingStretches marks = marksOf(c.before);
        if (c.insert)
            marks.insert(c.position, c.runs);
        else
            marks.erase(c.position, c.runs.front().length);
        EXPECT_EQ(picture(marks, c.after.size()), c.after);
    }
}

TEST(MovingStretches, RunsAndMarksAreReadAnywhere)
{
    const MovingStretches marks = marksOf("..###.#..");
    EXPECT_EQ(marks.runsIn(0, 9), (std::vector<MarkRun>{{2, false}, {3, true}, {1, false}, {1, true}, {2, false}}));
    // The range covers bytes 3 to 6 and cuts into the stretch at 2, so the first run is 2 long,
    // not 3. The lengths of the runs add up to the 4 bytes asked for.
    EXPECT_EQ(marks.runsIn(3, 4), (std::vector<MarkRun>{{2, true}, {1, false}, {1, true}}));
    EXPECT_TRUE(marks.runsIn(4, 0).empty());
    EXPECT_FALSE(marks.marked(1));
    EXPECT_TRUE(marks.marked(2));
    // The stretch of 3 at 2 covers bytes 2 to 4; its end, 5, is no longer marked.
    EXPECT_FALSE(marks.marked(5));
    EXPECT_FALSE(marks.marked(100)) << "past the text nothing is marked";
}

// Many edits in a row, near each other and far apart, as typing, pasting
// and undoing make them: the pending move of one must not be lost or
// counted twice by the next. Checked against a mark kept byte by byte.
TEST(MovingStretches, LongRunsOfEditsMatchMarksKeptByteByByte)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::string model;
        for (int i = 0; i < 300; ++i)
            model += rng() % 3 ? '.' : '#';
        for (std::size_t i = 0; i + 1 < model.size(); ++i)
            if (rng() % 2)
                model[i + 1] = model[i];
        MovingStretches marks = marksOf(model);
        std::size_t cursor = model.size() / 2;
        for (int edit = 0; edit < 400; ++edit) {
            // Mostly near the last edit, sometimes anywhere.
            std::size_t at = rng() % 4 ? cursor + rng() % 5 : rng() % (model.size() + 1);
            at = std::min(at, model.size());
            if (rng() % 2 || model.empty()) {
                std::vector<MarkRun> runs;
                std::string text;
                // A paste of several lines, some of them empty, as well as typing.
                for (unsigned n = 1 + rng() % 4; n > 0; --n) {
                    const MarkRun run{rng() % 5, rng() % 2 == 0};
                    runs.push_back(run);
                    text += std::string(run.length, run.marked ? '#' : '.');
                }
                marks.insert(at, runs);
                model.insert(at, text);
                cursor = at + text.size();
            } else {
                const std::size_t length =
                    std::min<std::size_t>(1 + rng() % 6, model.size() - std::min(at, model.size()));
                marks.erase(at, length);
                model.erase(at, length);
                cursor = at;
            }
            ASSERT_EQ(picture(marks, model.size()), model) << "after edit " << edit;
            const std::size_t probe = model.empty() ? 0 : rng() % model.size();
            ASSERT_EQ(marks.marked(probe), !model.empty() && model[probe] == '#');
        }
    }
}

}  // namespace

// A box filled piece by piece gets each piece's stretches sorted out by page
// where the piece was converted: they join where they touch, within a piece
// and across two, in the same page only.
TEST(PagedStretches, PiecesPutAtTheEndJoinWhereTheyTouchInOnePage)
{
    using velquor::CodePage;
    using velquor::PageStretch;
    const CodePage w = CodePage::Windows1251;
    const CodePage k = CodePage::Koi8R;
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, std::vector<PageStretch>>> pieces;  // offset, stretches
        // Starts are counted from the beginning of the box, so a piece's offset is added to its
        // own. With a stretch of 8 at 2, the piece at 10 brings one at 10 + 0, just where the
        // first ends: in the same page they become 12 bytes at 2. Its other stretch lands at 10 +
        // 6 = 16.
        std::vector<PageStretch> expected;
    } cases[] = {
        {"two pages side by side stay two", {{0, {{0, 5, w}, {5, 5, k}}}}, {{0, 5, w}, {5, 5, k}}},
        {"touching in one page within a piece", {{0, {{0, 5, w}, {5, 5, w}, {12, 3, w}}}}, {{0, 10, w}, {12, 3, w}}},
        {"touching across pieces", {{0, {{2, 8, w}}}, {10, {{0, 4, w}, {6, 2, k}}}}, {{2, 12, w}, {16, 2, k}}},
        {"across pieces in other pages", {{0, {{2, 8, w}}}, {10, {{0, 4, k}}}}, {{2, 8, w}, {10, 4, k}}},
        {"a piece with none, and empty stretches",
         {{0, {{0, 3, k}}}, {3, {}}, {3, {{0, 0, w}, {1, 2, k}}}},
         {{0, 3, k}, {4, 2, k}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velquor::PagedStretches box;
        velquor::PieceStretches piece;  // reused, as a fill reuses it
        for (const auto& [offset, stretches] : c.pieces) {
            // assign() must replace what the piece held before; stretches left from the last piece
            // would turn up again at the new offset.
            piece.assign(stretches);
            box.append(offset, piece);
        }
        EXPECT_EQ(box.stretches(), c.expected);
    }
}

// A paste put in piece by piece gives each piece the pages its bytes had in
// the copy: a run cut anywhere, a piece over several runs, a piece past them.
TEST(RunCutter, EachPieceGetsThePagesOfItsOwnBytes)
{
    using velquor::CodePage;
    using velquor::PageRun;
    const CodePage w = CodePage::Windows1251;
    const CodePage u = CodePage::Utf8;
    const struct {
        const char* name;
        std::vector<PageRun> runs;
        std::vector<std::size_t> pieces;
        std::vector<std::vector<PageRun>> expected;
    } cases[] = {
        {"pieces along the runs", {{4, w}, {6, u}}, {4, 6}, {{{4, w}}, {{6, u}}}},
        {"a run cut in three", {{9, w}}, {2, 3, 4}, {{{2, w}}, {{3, w}}, {{4, w}}}},
        {"a piece over several runs",
         {{2, w}, {3, u}, {4, w}},
         {1, 7, 1},
         {{{1, w}}, {{1, w}, {3, u}, {3, w}}, {{1, w}}}},
        {"a piece past the runs' end", {{3, w}}, {2, 5, 1}, {{{2, w}}, {{1, w}}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velquor::RunCutter cutter(c.runs);
        std::vector<std::vector<PageRun>> cut;
        for (const std::size_t length : c.pieces)
            cut.push_back(cutter.next(length));
        EXPECT_EQ(cut, c.expected);
    }
}
