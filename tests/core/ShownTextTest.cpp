// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemConverter.h"

#include <velquor/Cancelled.h>
#include <velquor/ShownText.h>
#include <velquor/WorkerHook.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace {

using velquor::CodePage;
using velquor::EditSource;
using velquor::PageStretch;
using velquor::Reading;
using velquor::ShownText;
using velquor::WorkerStep;

// Checks that a text shown as UTF-8 in an editor is written back as the list's own bytes, each
// part in the code page it was read in. Box stands for the editor: it keeps the text and the undo
// steps beside a ShownText and tells the model of an edit before making it, so positions always
// mean the text as it was. Most tests fill a Box from byte pieces, edit it, and compare written()
// with bytes made by the reference converter. The tests of converting ahead compare with a plain
// fill, and make threads fail through a hook whose static state is set anew for each case.
std::string in(std::string_view utf8, CodePage page) { return reference::convert(utf8, CodePage::Utf8, page).value(); }
std::string cp1251(std::string_view utf8) { return in(utf8, CodePage::Windows1251); }
std::string koi8r(std::string_view utf8) { return in(utf8, CodePage::Koi8R); }

// With true, each line is read on its own, as UTF-8 or as a legacy page. The page named here is
// not the only legacy one a line may get: KOI8-R lines are told apart under this reading too.
constexpr Reading byLine1251{CodePage::Windows1251, true};

// What the box does with the model, with a string for the editor's text and
// its undo: every edit is told to the model before it is made, as the
// editor tells it.
struct Box {
    // The model's stretches are positions in text, so the two must change together. An edit made
    // to only one of them would put every later stretch in the wrong place.
    ShownText shown;
    std::string text;
    // Holds the text put in or cut out, so that one record serves both ways: undoing a cut inserts
    // the same text that redoing it erases.
    struct Step {
        bool insert;
        std::size_t position;
        std::string text;
    };
    std::vector<Step> steps;
    // How many of steps are in effect. Those before it can be undone, those from it on redone:
    // after three edits and one undo it is 2, and steps[2] waits for redo.
    std::size_t done = 0;

    // Starts the model and the history anew, then puts the pieces in one after another on this
    // thread. Each piece is passed with the size of the text so far, which is the position it will
    // take.
    void fill(const std::vector<std::string>& pieces, Reading reading)
    {
        shown.start(reading);
        text.clear();
        steps.clear();
        done = 0;
        ShownText::Appender appender(shown);
        for (const std::string& piece : pieces)
            text += appender.text(piece, text.size());
    }
    // The same, the pieces converted ahead on workers while each is put in;
    // meanwhile is told how many were put in before it ran.
    void fillAhead(const std::vector<std::string>& pieces, Reading reading, std::size_t* meanwhileAfter = nullptr)
    {
        // Starts from the same empty state as fill(), so the result of the two can be compared
        // stretch by stretch.
        shown.start(reading);
        text.clear();
        steps.clear();
        done = 0;
        // The views point into pieces, which must stay unchanged until appendPieces() returns, as
        // workers read them meanwhile.
        const std::vector<std::string_view> views(pieces.begin(), pieces.end());
        std::size_t taken = 0;
        ShownText::Appender appender(shown);
        appender.appendPieces(
            views, 0,
            [&] {
                // Records the count at the moment the callback runs: 0 means that it ran before
                // any piece was put in.
                if (meanwhileAfter)
                    *meanwhileAfter = taken;
            },
            [&](std::size_t index, std::string_view piece) {
                // Workers may finish in any order, but the pieces must be handed over as 0, 1, 2
                // and so on, since each is simply added at the end of text.
                EXPECT_EQ(index, taken) << "out of order";
                ++taken;
                text += piece;
            });
        EXPECT_EQ(taken, pieces.size());
    }
    // Gives the model what it needs to choose a page: the position, the start of its line and the
    // size of the text, all in bytes.
    velquor::TextPlace place(std::size_t position) const
    {
        // The search starts one byte before the position, so a line end right at it belongs to
        // this line. In "ab\ncd", position 3 finds the \n at 2 and its line starts at 3, while
        // position 2 finds none and its line starts at 0. Position 0 is taken apart because
        // position - 1 would wrap round and search the whole text.
        const std::size_t lineEnd = position == 0 ? std::string::npos : text.rfind('\n', position - 1);
        return {position, lineEnd == std::string::npos ? 0 : lineEnd + 1, text.size()};
    }
    void insert(std::size_t position, const std::string& typed, EditSource source)
    {
        // place() has to be worked out from the text before the insertion; afterwards both the
        // size and the line starts could differ.
        shown.inserting(place(position), typed.size(), source);
        text.insert(position, typed);
    }
    void erase(std::size_t position, std::size_t length, EditSource source)
    {
        shown.deleting(position, length, source);
        text.erase(position, length);
    }
    // An edit by the user, recorded so that undo() can take it back. The inserts and erases made
    // by undo() and redo() do not come through here, or they would record themselves as new steps.
    void type(std::size_t position, const std::string& typed)
    {
        // A new edit ends what could be redone: the steps past done describe a text that no longer
        // comes about.
        steps.resize(done);
        steps.push_back({true, position, typed});
        ++done;
        insert(position, typed, EditSource::user);
    }
    void cut(std::size_t position, std::size_t length)
    {
        steps.resize(done);
        // The text must be copied before erase() removes it, as this record is the only place
        // undo() can get it from.
        steps.push_back({false, position, text.substr(position, length)});
        ++done;
        erase(position, length, EditSource::user);
    }
    void undo()
    {
        // A failed ASSERT returns from this function only, so the test calling it goes on with the
        // text unchanged.
        ASSERT_GT(done, 0U);
        // done is lowered first, since the last step in effect is at done - 1. The source passed
        // on is what lets the model give the text its old pages instead of the page typing would
        // get.
        const Step& step = steps[--done];
        if (step.insert)
            erase(step.position, step.text.size(), EditSource::undo);
        else
            insert(step.position, step.text, EditSource::undo);
    }
    void redo()
    {
        ASSERT_LT(done, steps.size());
        // The step at done is the first one undone; taking it and raising done is the exact
        // reverse of undo().
        const Step& step = steps[done++];
        if (step.insert)
            insert(step.position, step.text, EditSource::redo);
        else
            erase(step.position, step.text.size(), EditSource::redo);
    }
    CodePage pageAt(std::size_t position) const { return shown.typingPage(place(position)); }

    // The text as the list's bytes, the same whichever way it is written.
    std::string written() const
    {
        // The bytes as a whole are the measure for the two other ways of writing below. They are
        // copied into a string while the result of bytes() still lives.
        std::string whole(shown.bytes(text).view());
        std::string inPieces;
        shown.writeBytes(text, [&](std::string_view piece) { inPieces += piece; });
        EXPECT_EQ(inPieces, whole) << "written in pieces, the bytes differ";
        std::string byWriter;
        // The writer tells with each piece how many bytes of text it was made from, which is not
        // the size of the piece: "Привет\r\n" is 14 bytes of UTF-8 text but 8 bytes in
        // Windows-1251. The sum must come to the whole text.
        std::size_t textBytes = 0;
        shown.writer(text)([&](std::string_view piece, std::size_t from) {
            byWriter += piece;
            textBytes += from;
        });
        EXPECT_EQ(byWriter, whole) << "the writer's bytes differ";
        EXPECT_EQ(textBytes, text.size()) << "the writer's pieces were not made from the whole text";
        return whole;
    }
};

// The byte position of the first match, so "\r\n" means the first line end of the text. A miss is
// only reported, not fatal: the caller then gets npos.
std::size_t at(const Box& box, std::string_view shownText)
{
    const std::size_t found = box.text.find(shownText);
    EXPECT_NE(found, std::string::npos) << shownText;
    return found;
}

TEST(ShownText, FilledTextIsWrittenBackByteForByte)
{
    const std::string legacy = cp1251("Привет, мир") + "\r\n";
    const std::string utf8 = "Здравствуй\r\n";
    // In the first case FF and C3 are no valid UTF-8 where they stand, while EF 9E 80 is, for
    // U+F780. That is the same private range as U+F7C8, which a stray C8 is shown as, so a real
    // character there must not be mistaken for a mark and written as one byte.
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        Reading reading;
    } cases[] = {
        {"UTF-8 with stray bytes and a character shown as marks", {"ok \xFF\xC3\r\n", "\xEF\x9E\x80 private\r\n"}, {}},
        {"Windows-1251", {legacy, legacy}, {CodePage::Windows1251, false}},
        {"KOI8-R in one piece, no last line end", {in("Съешь ещё\r\nэтих", CodePage::Koi8R)}, {CodePage::Koi8R, false}},
        {"line by line, pieces of both kinds", {legacy + utf8, utf8, legacy}, byLine1251},
        {"line by line, a stray byte in a UTF-8 line", {"caf\xC3\xA9 \xFF\r\n" + legacy}, byLine1251},
        {"line by line, KOI8-R lines", {in("Съешь\r\n", CodePage::Koi8R) + utf8}, {CodePage::Koi8R, true}},
        {"line by line, nothing", {}, byLine1251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        box.fill(c.pieces, c.reading);
        std::string list;
        std::size_t hint = 0;
        for (const std::string& piece : c.pieces) {
            list += piece;
            // The hint is summed piece by piece, as a caller making room ahead of a fill would do
            // it.
            hint += velquor::shownSizeHint(piece, c.reading);
        }
        EXPECT_EQ(box.written(), list);
        // Too small a hint costs only another allocation, so in UTF-8 it may fall short: a stray
        // byte becomes a mark of three bytes. For the other readings it must be exact: "Привет,
        // мир\r\n" is 13 bytes in Windows-1251 and 22 in the text, nine letters growing to two
        // bytes each.
        EXPECT_LE(hint, box.text.size()) << "the room made is more than the text";
        if (c.reading.codePage != CodePage::Utf8) {
            EXPECT_EQ(hint, box.text.size()) << "the room made is not the text's size";
        }
        EXPECT_EQ(box.shown.reading(), c.reading);
    }
}

// A list's lines cut into pieces of a line or two: more pieces than the
// workers that convert them, so that pieces are converted ahead while others
// are put in, and come back in an order of their own.
std::vector<std::string> inPiecesOf(const std::vector<std::string>& lines, std::size_t linesEach)
{
    std::vector<std::string> pieces;
    // linesEach must be at least 1, or the loop would not advance. The last piece takes what is
    // left: five lines by two give pieces of two, two and one.
    for (std::size_t i = 0; i < lines.size(); i += linesEach) {
        pieces.emplace_back();
        for (std::size_t j = i; j < std::min(lines.size(), i + linesEach); ++j)
            pieces.back() += lines[j];
    }
    return pieces;
}

std::string joined(const std::vector<std::string>& pieces)
{
    std::string all;
    for (const std::string& piece : pieces)
        all += piece;
    return all;
}

// Lines of UTF-8, Windows-1251 and KOI8-R in turn, a few of each page in a row.
std::vector<std::string> linesOfThreePages()
{
    std::vector<std::string> lines;
    const char* const names[] = {"Иванов Иван", "Петров Пётр", "Сидоров Сидор", "Ёлкина Ольга"};
    for (int i = 0; i < 40; ++i) {
        const std::string line = std::string(names[i % 4]) + " user" + std::to_string(i) + "@mail.ru\r\n";
        switch ((i / 3) % 3) {
        case 0: lines.push_back(line); break;
        case 1: lines.push_back(cp1251(line)); break;
        default: lines.push_back(koi8r(line)); break;
        }
    }
    return lines;
}

TEST(ShownText, PiecesConvertedAheadComeInInOrderWithTheirStretches)
{
    const std::vector<std::string> lines = linesOfThreePages();
    const std::vector<std::string> legacyLines(lines.begin() + 3, lines.begin() + 9);
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        Reading reading;
    } cases[] = {
        {"line by line, three pages, a line a piece", inPiecesOf(lines, 1), byLine1251},
        {"line by line, three pages, pieces cut inside runs of a page", inPiecesOf(lines, 2), byLine1251},
        {"line by line, legacy lines only", inPiecesOf(legacyLines, 1), byLine1251},
        {"line by line, one piece", {joined(lines)}, byLine1251},
        {"line by line, nothing", {}, byLine1251},
        {"Windows-1251",
         inPiecesOf({cp1251("Привет\r\n"), "ascii\r\n", cp1251("мир")}, 1),
         {CodePage::Windows1251, false}},
        {"UTF-8 with a stray byte in one piece", {"ok\r\n", "caf\xC3\xA9 \xFF\r\n", "Здравствуй\r\n"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box whole;
        // The same bytes filled as one piece on this thread give the expected text and stretches.
        whole.fill({joined(c.pieces)}, c.reading);
        Box box;
        // Not 0 to begin with, so that the 0 expected below also proves that the callback ran.
        std::size_t meanwhileAfter = 1;
        box.fillAhead(c.pieces, c.reading, &meanwhileAfter);
        EXPECT_EQ(meanwhileAfter, 0U) << "room is made before the first piece goes in";
        EXPECT_EQ(box.text, whole.text);
        // A run of one page cut between pieces must come out as a single stretch, as it does when
        // read whole.
        EXPECT_EQ(box.shown.stretches(), whole.shown.stretches());
        EXPECT_EQ(box.written(), joined(c.pieces));
    }
}

// Fails the nth time work on threads reaches step, as WorkerFault does, with
// failure; and counts the steps reached once the caller has its failure,
// which no worker may reach then.
struct StrikeOnce {
    // The state is static because the hook is installed as a plain function, which can carry none
    // of its own.
    static inline WorkerStep step = WorkerStep::StartingWork;
    // Atomic, as several workers may reach the step at once and must count down without losing a
    // turn.
    static inline std::atomic<int> left{0};
    static inline std::function<void()> failure;
    static inline std::atomic<bool> returned{false};
    static inline std::atomic<int> stepsAfterReturn{0};
    static void hook(WorkerStep reached)
    {
        if (returned.load())
            ++stepsAfterReturn;
        // fetch_sub gives the value before the subtraction, so exactly one call sees 1. From 2,
        // the first call gets 2 and passes, the second gets 1 and fails, and later ones get 0 and
        // below. Other steps do not count, as the comparison before it stops them.
        if (reached == step && left.fetch_sub(1) == 1)
            failure();
    }
};

TEST(ShownText, AFailureOrStopWhileConvertingAheadIsThrownWithNoWorkerLeft)
{
    const std::vector<std::string> lines = linesOfThreePages();
    const std::vector<std::string> pieces = inPiecesOf(lines, 1);
    const std::vector<std::string_view> views(pieces.begin(), pieces.end());
    // An empty function, standing for "throws nothing". Calling it would itself throw
    // bad_function_call, so the cases keep it from being reached or it is tested first.
    const std::function<void()> never;
    const std::function<void()> oom = [] { throw std::bad_alloc(); };
    const std::function<void()> stop = [] { throw velquor::Cancelled(); };
    // The error std::thread gives when the system can start no more threads, unlike bad_alloc,
    // which has to reach the caller.
    const std::function<void()> noThread = [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    // With one line to a piece there are 40 pieces, so this is the step of the last conversion.
    const int last = static_cast<int>(pieces.size());
    const WorkerStep work = WorkerStep::StartingWork;
    const WorkerStep start = WorkerStep::StartingThread;
    const struct {
        const char* name;
        WorkerStep step;
        int nth;  // of the steps, the one where hookThrows; 0: none
        std::function<void()> hookThrows;
        int takeAt;  // the piece whose take throws takeThrows; -1: none
        std::function<void()> takeThrows;
        std::function<void()> meanwhileThrows;
        const char* thrown;
    } cases[] = {
        {"converting the second piece", work, 2, oom, -1, never, never, "bad_alloc"},
        {"converting the last piece", work, last, oom, -1, never, never, "bad_alloc"},
        {"starting the first worker", start, 1, oom, -1, never, never, "bad_alloc"},
        // Not a failure: this thread makes every piece itself.
        {"no thread to be had", start, 1, noThread, -1, never, never, "nothing"},
        {"putting in the second piece", work, 0, never, 1, oom, never, "bad_alloc"},
        {"a stop between pieces", work, 0, never, 3, stop, never, "stop"},
        {"a stop before the first piece", work, 0, never, 0, stop, never, "stop"},
        {"making room meanwhile", work, 0, never, -1, never, oom, "bad_alloc"},
        // The fourth step is a later piece's than the second: the stop comes first.
        {"a stop before a later piece fails", work, 4, oom, 1, stop, never, "stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        box.shown.start(byLine1251);
        std::size_t taken = 0;
        // All of this is set before the hook is installed and before any worker starts, as step
        // and failure are plain variables the workers read.
        StrikeOnce::step = c.step;
        StrikeOnce::left = c.nth;
        StrikeOnce::failure = c.hookThrows;
        StrikeOnce::returned = false;
        StrikeOnce::stepsAfterReturn = 0;
        if (c.nth > 0)
            velquor::setWorkerHook(&StrikeOnce::hook);
        std::string thrown = "nothing";
        try {
            // The appender lives inside the try, so it is already destroyed when the stretches are
            // looked at below.
            ShownText::Appender appender(box.shown);
            appender.appendPieces(
                views, 0,
                [&] {
                    if (c.meanwhileThrows)
                        c.meanwhileThrows();
                },
                [&](std::size_t index, std::string_view text) {
                    // Throws before the piece is added or counted, so the pieces put in are those
                    // before takeAt: with 3, pieces 0, 1 and 2 are in and taken is 3.
                    if (static_cast<int>(index) == c.takeAt)
                        c.takeThrows();
                    box.text += text;
                    ++taken;
                });
        } catch (const std::bad_alloc&) {
            thrown = "bad_alloc";
        } catch (const std::system_error&) {
            thrown = "system_error";
        } catch (const velquor::Cancelled&) {
            thrown = "stop";
        }
        // Set while the hook is still in place, so that a worker still at work would be counted.
        StrikeOnce::returned = true;
        velquor::setWorkerHook(nullptr);
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(StrikeOnce::stepsAfterReturn.load(), 0) << "a worker still ran";
        if (std::string_view(c.thrown) == "nothing") {
            EXPECT_EQ(taken, pieces.size());
        } else {
            // A failure must leave at least one piece out, even when it strikes at the last
            // conversion.
            EXPECT_LT(taken, pieces.size());
        }
        if (c.takeAt >= 0) {
            EXPECT_EQ(taken, static_cast<std::size_t>(c.takeAt));
        }
        // What was put in before it is marked as far as it went.
        std::string putIn;
        for (std::size_t i = 0; i < taken; ++i)
            putIn += pieces[i];
        // A plain fill with just the pieces that went in shows what text and stretches the
        // broken-off one must have left.
        Box before;
        before.fill({putIn}, byLine1251);
        EXPECT_EQ(box.text, before.text);
        EXPECT_EQ(box.shown.stretches(), before.shown.stretches());
        // Nothing is left over that would change the next fill.
        box.fillAhead(pieces, byLine1251);
        EXPECT_EQ(box.written(), joined(pieces));
    }
}

TEST(ShownText, EachStretchCarriesItsPage)
{
    Box box;
    box.fill({cp1251("Привет\r\n") + "Здравствуй\r\n" + cp1251("Пока\r\n")}, byLine1251);
    // A stretch is a position, a length and a page, and UTF-8 text has none. Here the first covers
    // bytes 0 to 14, the 22 bytes of "Здравствуй\r\n" have no entry, and the second starts at 36
    // and is 10 long.
    const std::vector<PageStretch> expected = {
        {0, at(box, "Здравствуй"), CodePage::Windows1251},
        {at(box, "Пока"), box.text.size() - at(box, "Пока"), CodePage::Windows1251},
    };
    EXPECT_EQ(box.shown.stretches(), expected);

    // Read in one page, the whole text is in it, with no stretch to follow.
    box.fill({cp1251("Привет\r\n")}, {CodePage::Windows1251, false});
    box.type(0, "ж");
    EXPECT_TRUE(box.shown.stretches().empty());
    EXPECT_EQ(box.written(), cp1251("жПривет\r\n"));
}

TEST(ShownText, EditsKeepEachPartsPage)
{
    const std::string legacy = cp1251("Привет\r\n");
    const std::string utf8 = "Здравствуй\r\n";
    const struct {
        const char* name;
        std::vector<std::string> list;
        // The edit looks up its positions when it runs, in the text as filled; the cases
        // themselves hold no offsets.
        std::function<void(Box&)> edit;
        std::string written;
    } cases[] = {
        {"joining a legacy line and a UTF-8 line keeps both pages",
         {legacy + utf8},
         [](Box& box) { box.cut(at(box, "\r\n"), 2); },
         cp1251("Привет") + "Здравствуй\r\n"},
        {"joining a UTF-8 line and a legacy line keeps both pages",
         {utf8 + legacy},
         [](Box& box) { box.cut(at(box, "\r\n"), 2); },
         "Здравствуй" + cp1251("Привет\r\n")},
        {"a cut across both pages joins what is left of each",
         {legacy + utf8},
         [](Box& box) { box.cut(at(box, "ет"), at(box, "вуй") - at(box, "ет")); },
         cp1251("Прив") + "вуй\r\n"},
        {"typed at the end of a legacy line goes in its page",
         {legacy + utf8},
         [](Box& box) { box.type(at(box, "\r\n"), "ё"); },
         cp1251("Приветё\r\n") + utf8},
        {"typed at the start of a UTF-8 line after a legacy line is UTF-8",
         {legacy + utf8},
         [](Box& box) { box.type(at(box, "Здр"), "ё"); },
         legacy + "ё" + utf8},
        {"typed at the start of a legacy line after a UTF-8 line is legacy",
         {utf8 + legacy},
         [](Box& box) { box.type(at(box, "При"), "ё"); },
         utf8 + cp1251("ёПривет\r\n")},
        {"typed at the join of two lines takes the page of the text before it",
         {legacy + utf8},
         [](Box& box) {
             // Once the line end is gone, "Здр" no longer starts a line, so the text typed before
             // it follows the legacy text on its left.
             box.cut(at(box, "\r\n"), 2);
             box.type(at(box, "Здр"), "ё");
         },
         cp1251("Приветё") + "Здравствуй\r\n"},
        {"a line typed after the last line end takes the last line's page",
         {utf8 + legacy},
         [](Box& box) { box.type(box.text.size(), "ё"); },
         utf8 + cp1251("Привет\r\nё")},
        {"typed into a UTF-8 line with a stray byte is UTF-8: the line is UTF-8 with one mark",
         {legacy + "Жуков Илья <yu98\xC8@inbox.ru>\r\n"},
         [](Box& box) {
             // Makes sure that the stray byte is shown as one mark and the name before it as
             // UTF-8; otherwise the expected bytes could come out right for another reason.
             EXPECT_NE(box.text.find("Жуков Илья <yu98\uF7C8@inbox.ru>"), std::string::npos) << box.text;
             box.type(at(box, ">\r\n") + 1, "ж");
         },
         legacy + "Жуков Илья <yu98\xC8@inbox.ru>ж\r\n"},
        {"joining a Windows-1251 line and a KOI8-R line keeps both pages",
         {legacy + koi8r("Сидоров Пётр Ильич\r\n")},
         [](Box& box) { box.cut(at(box, "\r\n"), 2); },
         cp1251("Привет") + koi8r("Сидоров Пётр Ильич\r\n")},
        {"typed into a KOI8-R line among Windows-1251 lines goes in KOI8-R",
         {legacy + koi8r("Сидоров Пётр Ильич\r\n") + legacy},
         [](Box& box) { box.type(at(box, "Ильич") + std::string("Ильич").size(), "ёж"); },
         legacy + koi8r("Сидоров Пётр Ильичёж\r\n") + legacy},
        {"a legacy line typed again below a UTF-8 line is UTF-8: only undo gives text its old page",
         {legacy + utf8},
         [](Box& box) {
             // The cut leaves only the UTF-8 line, whose page the text typed at the end takes.
             // That the same words were just cut out in Windows-1251 must not matter.
             box.cut(0, at(box, "Здр"));
             box.type(box.text.size(), "Привет\r\n");
         },
         utf8 + "Привет\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        box.fill(c.list, byLine1251);
        c.edit(box);
        EXPECT_EQ(box.written(), c.written);
    }
}

TEST(ShownText, UndoAndRedoGiveTextItsPagesBack)
{
    const std::string list =
        cp1251("Привет\r\n") + "Здравствуй\r\n" + koi8r("Сидоров Пётр Ильич\r\n") + cp1251("Пока\r\n");
    const struct {
        const char* name;
        std::function<void(Box&)> edit;
    } cases[] = {
        {"a cut across lines of three pages",
         [](Box& box) { box.cut(at(box, "ет"), at(box, "Пётр") - at(box, "ет")); }},
        {"a joined line split again", [](Box& box) { box.cut(at(box, "\r\n"), 2); }},
        {"a cut across three lines", [](Box& box) { box.cut(at(box, "ет"), at(box, "ка") - at(box, "ет")); }},
        {"a legacy line cut where UTF-8 follows", [](Box& box) { box.cut(0, at(box, "Здр")); }},
        {"typing over a selection across both pages",
         [](Box& box) {
             // Kept from before the cut, which removes "ет" but does not move the place where it
             // began.
             const std::size_t from = at(box, "ет");
             box.cut(from, at(box, "вуй") - from);
             box.type(from, "ёж");
         }},
        {"several edits in a row",
         [](Box& box) {
             // Three edits whose undo must go backwards: the joins and the insertion at the start
             // shift the positions of what follows, so each step fits only the text the one before
             // it left.
             box.cut(at(box, "\r\nПока"), 2);
             box.type(0, "ё");
             box.cut(at(box, "\r\nЗдр"), 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        box.fill({list}, byLine1251);
        c.edit(box);
        // The bytes after the edit are taken from the model itself, as only their return after
        // redo matters here.
        const std::string edited = box.written();
        const std::size_t edits = box.done;
        for (std::size_t i = 0; i < edits; ++i)
            box.undo();
        EXPECT_EQ(box.written(), list) << "undone";
        for (std::size_t i = 0; i < edits; ++i)
            box.redo();
        EXPECT_EQ(box.written(), edited) << "redone";
        // The second round shows that redo also noted the pages of what it cut, not only the first
        // edit.
        for (std::size_t i = 0; i < edits; ++i)
            box.undo();
        EXPECT_EQ(box.written(), list) << "undone again";
    }
}

TEST(ShownText, AnUndoOfAnEditItNeverSawTakesThePageOfItsLine)
{
    // A text just filled has no history: an undo told now (not expected,
    // the editor's undo starts anew with the fill) puts its text in as
    // typed text goes in, and the history starts anew.
    Box box;
    box.fill({"Здравствуй\r\n" + cp1251("Привет\r\n")}, byLine1251);
    // Goes to insert() directly, since undo() would refuse with no step recorded. Inside "Привет"
    // the letter gets Windows-1251, and the one at position 0 gets UTF-8 from its line.
    box.insert(at(box, "вет"), "ё", EditSource::undo);
    box.insert(0, "ё", EditSource::redo);
    EXPECT_EQ(box.written(), "ёЗдравствуй\r\n" + cp1251("Приёвет\r\n"));
}

TEST(ShownText, TypingPageAtStretchEdges)
{
    const std::string list = cp1251("Привет\r\n") + "Здравствуй\r\n" + cp1251("Пока");
    Box box;
    box.fill({list}, byLine1251);
    const CodePage legacy = CodePage::Windows1251;
    const CodePage utf8 = CodePage::Utf8;
    // The positions are looked up while the table is built, so the box must be filled before it.
    const struct {
        const char* name;
        std::size_t position;
        CodePage page;
    } cases[] = {
        {"the text's start", 0, legacy},
        {"inside a legacy line", at(box, "вет"), legacy},
        {"before a legacy line's line end", at(box, "\r\nЗдр"), legacy},
        {"the start of a UTF-8 line after a legacy line", at(box, "Здр"), utf8},
        {"inside a UTF-8 line", at(box, "вуй"), utf8},
        {"before a UTF-8 line's line end", at(box, "\r\nПок"), utf8},
        {"the start of a legacy line after a UTF-8 line", at(box, "Пок"), legacy},
        {"the text's end, inside a line", box.text.size(), legacy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.pageAt(c.position), c.page);
    }

    box.fill({cp1251("Привет\r\n") + "Здравствуй\r\n"}, byLine1251);
    EXPECT_EQ(box.pageAt(box.text.size()), utf8) << "after the last line end: the last line's page";
    box.fill({"Здравствуй\r\n" + cp1251("Привет\r\n")}, byLine1251);
    EXPECT_EQ(box.pageAt(box.text.size()), legacy) << "after the last line end: the last line's page";
    // With no line to go by, the page is UTF-8, though the reading names Windows-1251.
    box.fill({}, byLine1251);
    EXPECT_EQ(box.pageAt(0), utf8) << "an empty text";
    box.fill({in("Здравствуй\r\n", CodePage::Koi8R)}, {CodePage::Koi8R, false});
    EXPECT_EQ(box.pageAt(at(box, "вуй")), CodePage::Koi8R) << "read in one page";
}

TEST(ShownText, KeptTextComesBackWithItsReadingPagesAndHistory)
{
    const std::string list = cp1251("Привет\r\n") + "Здравствуй\r\n";
    Box box;
    box.fill({list}, byLine1251);
    // Leaves one line in two pages and one step of history, so that both have something to lose in
    // the switch.
    box.cut(at(box, "\r\n"), 2);
    const std::string edited = box.written();
    const std::vector<PageStretch> stretches = box.shown.stretches();

    // A switch to another reading that fails gives the old text back.
    ShownText::Kept kept = box.shown.keep();
    EXPECT_TRUE(box.shown.stretches().empty()) << "kept, the stretches are taken out";
    // Stands for the switch that then fails. The box's own text and steps are not touched, so the
    // positions in what was kept still fit them.
    box.shown.start({CodePage::Koi8R, false});
    EXPECT_EQ(box.shown.lastLegacyPage(), CodePage::Koi8R);
    box.shown.restore(std::move(kept));

    EXPECT_EQ(box.shown.reading(), byLine1251);
    EXPECT_EQ(box.shown.lastLegacyPage(), CodePage::Windows1251);
    EXPECT_EQ(box.shown.stretches(), stretches);
    EXPECT_EQ(box.written(), edited);
    // Needs both halves: the box's step for the text and the model's history for its pages.
    box.undo();
    EXPECT_EQ(box.written(), list) << "the history came back too";
}

TEST(ShownText, TheLastLegacyPageIsTheOneShownLast)
{
    ShownText shown;
    EXPECT_EQ(shown.lastLegacyPage(), CodePage::Windows1251) << "the commonest one first";
    shown.start({CodePage::Koi8R, false});
    // A reading in UTF-8 is no legacy page and leaves the last one standing.
    shown.start({CodePage::Utf8, false});
    EXPECT_EQ(shown.lastLegacyPage(), CodePage::Koi8R);
    shown.start({CodePage::Dos866, true});
    EXPECT_EQ(shown.lastLegacyPage(), CodePage::Dos866);
}

TEST(ShownText, AWriterKeepsWhatItWritesWhileTheModelChanges)
{
    // A save runs on another thread while the box goes on: the writer must
    // not read the stretches the box's edits move meanwhile.
    Box box;
    box.fill({cp1251("Привет\r\n") + "Здравствуй\r\n"}, byLine1251);
    // A copy of its own, because the cut below changes box.text. What is tested is that the writer
    // does not depend on the model's stretches either.
    const std::string text = box.text;
    const auto write = box.shown.writer(text);
    box.cut(0, at(box, "Здр"));
    box.shown.start({CodePage::Koi8R, false});
    std::string written;
    write([&](std::string_view piece, std::size_t) { written += piece; });
    EXPECT_EQ(written, cp1251("Привет\r\n") + "Здравствуй\r\n");
}

TEST(ShownText, ASwitchReadsTheOldBytesInPiecesCutBetweenLines)
{
    // In the first case the second write brings the size to 6, so a piece goes out; the 4 bytes
    // left go out at the end. In the second, "abcdef" is past the size of 2 but has no line end,
    // so it waits for the "g\n". A CR last in a write cannot be judged until the next byte comes.
    const struct {
        const char* name;
        std::vector<std::string> written;
        std::size_t pieceSize;
        std::vector<std::string> pieces;
    } cases[] = {
        {"small writes gathered up to the piece size", {"a\r\n", "b\r\n", "c\r\n", "d"}, 6, {"a\r\nb\r\n", "c\r\nd"}},
        {"a long line waits for its line end", {"abc", "def", "g\nh", "i\n"}, 2, {"abcdefg\n", "hi\n"}},
        {"a CR at a write's end waits for its LF", {"ab\r", "\ncd"}, 3, {"ab\r\n", "cd"}},
        {"a CR followed by another line is a line end", {"ab\rc", "d"}, 2, {"ab\r", "cd"}},
        {"nothing written", {}, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Plays the part of a model's writer: each write is passed on with the size of the text it
        // came from, here its own size.
        const auto write = [&](const velquor::TextPieceSink& sink) {
            for (const std::string& piece : c.written)
                sink(piece, piece.size());
        };
        std::vector<std::string> pieces;
        std::size_t lastDone = 0;
        std::size_t steps = 0;
        velquor::piecesBetweenLines(
            write, c.pieceSize,
            [&](std::string_view piece, std::size_t done) {
                pieces.emplace_back(piece);
                // The amount done may stay the same between two pieces but must not go back, or
                // progress shown from it would jump.
                EXPECT_GE(done, lastDone);
                lastDone = done;
            },
            [&](std::size_t) { ++steps; });
        EXPECT_EQ(pieces, c.pieces);
        // The step callback runs once for each write, not for each piece: four writes in the first
        // case, though only two pieces come out.
        EXPECT_EQ(steps, c.written.size());
    }
}

}  // namespace
