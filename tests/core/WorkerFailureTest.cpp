// SPDX-License-Identifier: GPL-3.0-or-later
// Memory running out on a worker thread, or while the workers are started:
// the failure reaches the caller once every thread has ended, never ending
// the process, and leaves the session, its list and a saved file as they were.

#include "TempDir.h"
#include "WorkerFault.h"

#include <velquor/ListSession.h>
#include <velquor/MixedLines.h>
#include <velquor/Pick.h>
#include <velquor/Transcode.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>

namespace {

using velquor::CodePage;
using velquor::WorkerStep;

// Appends the parts in order, so a result split into several buffers can be compared with a plain
// string; the overload below does the same for picked lines.
std::string joined(const std::vector<velquor::ByteBuffer>& parts)
{
    std::string all;
    for (const velquor::ByteBuffer& part : parts)
        all += part.view();
    return all;
}

std::string joined(const velquor::PickedLines& picked)
{
    std::string all;
    for (const std::string_view part : picked.parts())
        all += part;
    return all;
}

// Lines of Cyrillic names, every eighth at .ru, until size bytes: in
// Windows-1251, or (utf8) as the box shows them.
std::string names(std::size_t size, bool utf8 = false)
{
    // The ten letters take one byte each in Windows-1251 and two in UTF-8, so the name with its
    // two spaces is 12 bytes in one form and 22 in the other.
    const std::string name = utf8 ? "Иванов Иван " : "\xC8\xE2\xE0\xED\xEE\xE2 \xC8\xE2\xE0\xED ";
    std::string lines;
    // The size is checked before each line is added, so the text ends on a whole line and may run
    // past size by less than one line.
    for (int i = 0; lines.size() < size; ++i)
        lines += name + "user" + std::to_string(i) + (i % 8 == 0 ? "@mail.ru\r\n" : "@mail.com\r\n");
    return lines;
}

// Work big enough for every thread it may have.
const std::string& bigList()
{
    // Built on the first call and kept until the program ends, so the cases and both tests share
    // one list of at least 17 MiB.
    static const std::string list = names(std::size_t(17) << 20);
    return list;
}
const std::string& bigDisplay()
{
    static const std::string display = names(std::size_t(4) << 20, true);
    return display;
}

// Runs a writer that hands out its output piece by piece, and returns the pieces joined in the
// order the sink received them.
std::string encoded(const std::function<void(const velquor::PieceSink&)>& write)
{
    std::string bytes;
    write([&](std::string_view piece) { bytes += piece; });
    return bytes;
}

TEST(WorkerFailure, ReachesTheCallerAfterEveryThreadHasEnded)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: no worker thread to fail";
    const std::string& display = bigDisplay();
    const std::string ruFragment = ".ru";
    // One stretch from offset 0 to the end: the whole display counts as Windows-1251.
    const std::vector<velquor::PageStretch> allLegacy{{0, display.size(), CodePage::Windows1251}};
    // Here nth counts from one and counts occurrences of the step: StartingThread with 2 lets one
    // start succeed and fails the next. The lambdas hold references to the locals above, which
    // must outlive the table.
    const struct {
        const char* name;
        WorkerStep step;
        int nth;
        std::function<std::string()> run;
    } cases[] = {
        {"a search thread's job", WorkerStep::StartingWork, 3,
         [&] { return joined(velquor::pickLineParts(bigList(), ruFragment, 4)); }},
        {"starting the third search thread, two running", WorkerStep::StartingThread, 2,
         [&] { return joined(velquor::pickLineParts(bigList(), ruFragment, 4)); }},
        {"encoding a piece", WorkerStep::StartingWork, 2,
         [&] {
             return encoded([&](const velquor::PieceSink& sink) {
                 velquor::displayToBytesInPieces(display, CodePage::Windows1251, sink);
             });
         }},
        {"starting the second encoding thread, one running", WorkerStep::StartingThread, 2,
         [&] {
             return encoded([&](const velquor::PieceSink& sink) {
                 velquor::displayToBytesInPieces(display, CodePage::Windows1251, sink);
             });
         }},
        {"encoding a piece of a box read line by line", WorkerStep::StartingWork, 2,
         [&] {
             return encoded(
                 [&](const velquor::PieceSink& sink) { velquor::mixedFromDisplay(display, allLegacy, sink); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result without a fault is taken first, as the measure for the run after the failure.
        const std::string whole = c.run();
        {
            // The fault lives only in this block, so the comparison below runs without it.
            const WorkerFault fault(c.step, c.nth);
            // An exception that left a thread's own function would end the process through
            // std::terminate; catching it here shows it was carried over to the calling thread.
            EXPECT_THROW(c.run(), std::bad_alloc);
            // Shows that the planted failure took place, so a bad_alloc from elsewhere cannot pass
            // for it.
            EXPECT_TRUE(fault.struck());
        }
        // Nothing is left over that would change the next run.
        EXPECT_EQ(c.run(), whole);
    }
}

TEST(WorkerFailure, LeavesTheSessionItsListAndTheSavedFileAsTheyWere)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: no worker thread to fail";
    TempDir dir;
    velquor::ListSession session;
    // A small list that the failing opens must not displace: open is evaluated before replace is
    // called, so when it throws, replace never runs.
    session.replace(velquor::ListSession::open(dir.write("kept.txt", "kept@mail.ru\r\nother@mail.com\r\n")));
    const std::string big = dir.write("big.txt", bigList());
    const std::string saved = dir.write("saved.txt", "earlier result");
    const std::string& display = bigDisplay();
    const auto saveDisplay = [&] {
        velquor::ListSession::save(saved, [&](const velquor::TextPieceSink& sink) {
            velquor::displayToBytesInPieces(display, CodePage::Windows1251, sink);
        });
    };
    velquor::ListSession bigSession;
    bigSession.replace(velquor::ListSession::open(big));
    const velquor::PickJob bigPick = bigSession.pick(".ru");
    // The first thread start fails, as there may be no second on this
    // machine; of the jobs and pieces, the second.
    const struct {
        const char* name;
        WorkerStep step;
        int nth;
        std::function<void()> run;
    } cases[] = {
        {"open: a reading thread", WorkerStep::StartingWork, 2,
         [&] { session.replace(velquor::ListSession::open(big)); }},
        {"open: starting a reading thread", WorkerStep::StartingThread, 1,
         [&] { session.replace(velquor::ListSession::open(big)); }},
        {"pick: a search thread", WorkerStep::StartingWork, 2, [&] { bigPick.run(); }},
        {"pick: starting a search thread", WorkerStep::StartingThread, 1, [&] { bigPick.run(); }},
        {"save: encoding", WorkerStep::StartingWork, 2, saveDisplay},
        {"save: starting an encoding thread", WorkerStep::StartingThread, 1, saveDisplay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const WorkerFault fault(c.step, c.nth);
            EXPECT_THROW(c.run(), std::bad_alloc);
            EXPECT_TRUE(fault.struck());
        }
        // Of the two lines in kept.txt only the first contains .ru, so any trace of the big list
        // would show here.
        EXPECT_EQ(joined(session.pick(".ru").run()), "kept@mail.ru\r\n");
        EXPECT_EQ(TempDir::read(saved), "earlier result");
        // The three are kept.txt, big.txt and saved.txt; a partly written file left by a failed
        // save would make a fourth.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << "a file left behind";
    }
}

}  // namespace
