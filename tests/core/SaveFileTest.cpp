// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileOutcomes.h"
#include "SystemCallFault.h"
#include "SystemErrors.h"
#include "TempDir.h"

#include <velquor/Cancelled.h>
#include <velquor/Errors.h>
#include <velquor/SaveFile.h>
#include <velquor/WorkerHook.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One path takes all four contents in turn, so the first case creates the file and the later three
// replace it. Listing the folder after each save also catches a working file left beside the
// result.
TEST(SaveFile, WritesExactlyTheBytes)
{
    TempDir dir;
    std::string every;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. The string gets a zero byte first, so contents cut at a terminator would come back
    // empty.
    for (int b = 0; b < 256; ++b)
        every += static_cast<char>(b);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"two picked lines", "a\r\nb\r\n"},
        {"nothing at all", ""},
        {"last line without a line end", "a\r\nlast"},
        {"every byte value", every},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.txt");
        velquor::saveFile(path, c.bytes);
        EXPECT_EQ(TempDir::read(path), c.bytes);
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
    }
}

// The name's letters reach the file system whole, however the system spells
// names (wide characters on Windows, whose ANSI calls would lose them).
TEST(SaveFile, ANameWithCyrillicLettersInAFolderOfThemSaves)
{
    TempDir dir;
    const fs::path folder = dir.path() / pathFromUtf8("Рассылки");
    fs::create_directory(folder);
    // The path goes back to UTF-8 text because saveFile takes a string, not a filesystem path.
    const std::string path = utf8Of(folder / pathFromUtf8("Рассылка клиентам.txt"));
    velquor::saveFile(path, "new\r\n");
    EXPECT_EQ(TempDir::read(path), "new\r\n");
    // The first save had no file to replace; this one does, so both ways through a save meet the
    // Cyrillic name.
    velquor::saveFile(path, "replaced\r\n");
    EXPECT_EQ(TempDir::read(path), "replaced\r\n");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"Рассылка клиентам.txt"});
}

TEST(SaveFile, RefusesWhatCannotBeCreatedAndLeavesEverythingAsItWas)
{
    TempDir dir;
    const std::string readOnly = dir.write("readonly.txt", "precious");
    // The folder stays writable, and POSIX lets a rename there replace even a read-only file. The
    // refusal must therefore come from the save looking at the target itself.
    fs::permissions(pathFromUtf8(readOnly), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(pathFromUtf8(dir.file("folder.txt")));

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"folder does not exist", dir.file("no such folder/out.txt")},
        {"folder with Cyrillic letters does not exist", dir.file("Нет такой папки/Рассылка.txt")},
        {"path is a folder", dir.file("folder.txt")},
        {"target is read-only", readOnly},
        {"empty path", ""},
    };
    // Listed once the read-only file and the folder exist, so both belong to the expected state.
    const std::vector<std::string> before = filesIn(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message repeats the path exactly as given; for the empty path it ends right after
        // "file ".
        EXPECT_EQ(saveError(c.path, "new bytes"), "Cannot create file " + c.path);
        EXPECT_EQ(filesIn(dir.path()), before);
    }
    EXPECT_EQ(TempDir::read(readOnly), "precious");
}

// The disk or the system failing a step of a save: the old file stays
// whole (or no file appears), the new one goes, and the user reads why.
TEST(SaveFile, ASystemCallThatFailsLeavesTheOldFileWholeAndNoTrace)
{
    using velquor::SystemCall;
    const struct {
        const char* name;
        SystemCall call;
        int error;
        int nth;
    } cases[] = {
        {"the write, the disk full", SystemCall::write, systemErrors::diskFull, 1},
        {"the wait for the disk", SystemCall::flush, systemErrors::diskFailed, 1},
        {"the close", SystemCall::close, systemErrors::diskFailed, 1},
    };
    for (const auto& c : cases) {
        // Each failing call runs twice: with an old file the folder must still list out.txt,
        // without one it must stay empty.
        for (const bool oldFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oldFile ? ", an old file" : ", a new file"));
            TempDir dir;
            const std::string path = oldFile ? dir.write("out.txt", "the old file") : dir.file("out.txt");
            const std::vector<std::string> before = filesIn(dir.path());
            // Set up after the old file and the listing, so it is aimed at the save alone. Being
            // declared last, it is also destroyed before the folder.
            const SystemCallFault fault(c.call, c.error, c.nth);
            EXPECT_EQ(saveError(path, "new lines\r\n"), "Stream write error");
            // Exactly one strike shows that the error read above came from the injected failure.
            EXPECT_EQ(fault.struck(), 1);
            EXPECT_EQ(filesIn(dir.path()), before);
            if (oldFile) {
                EXPECT_EQ(TempDir::read(path), "the old file");
            }
        }
    }
}

TEST(SaveFile, AProducerThatStopsOrFailsLeavesTheOldFileAndNoTrace)
{
    TempDir dir;
    const std::string path = dir.write("out.txt", "the old file");
    // The sink has already taken a piece when the exception leaves, so the save must drop a partly
    // filled new file and let the exception through with its type.
    const auto stopAfterOnePiece = [](const velquor::PieceSink& sink) {
        sink("half of it");
        throw velquor::Cancelled();
    };
    EXPECT_THROW(velquor::saveFile(path, stopAfterOnePiece), velquor::Cancelled);
    EXPECT_EQ(TempDir::read(path), "the old file");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});

    const auto failAfterOnePiece = [](const velquor::PieceSink& sink) {
        sink("half of it");
        throw velquor::Error(velquor::messages::outOfMemory);
    };
    EXPECT_THROW(velquor::saveFile(path, failAfterOnePiece), velquor::Error);
    EXPECT_EQ(TempDir::read(path), "the old file");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

// Here the producer returns normally and only the progress object carries the stop. The save has
// to look at it again after the last piece and before the old file is replaced.
TEST(SaveFile, AStopAskedForOnceEveryByteIsHandedOnStillLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.write("out.txt", "the old file");
    velquor::Progress progress;
    // Esc pressed while the disk flushes the last bytes.
    const auto stoppedAfterTheLastPiece = [&](const velquor::PieceSink& sink) {
        sink("all of it");
        progress.cancel();
    };
    EXPECT_THROW(velquor::saveFile(path, stoppedAfterTheLastPiece, &progress), velquor::Cancelled);
    EXPECT_EQ(TempDir::read(path), "the old file");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

// The save's progress, stopped by the hook as the disk is to take the
// second stretch of a big file.
velquor::Progress* savesProgress = nullptr;
std::atomic<int> stretchesWritten{0};
// fetch_add gives the count before adding: the first stretch sees 0 and passes, the second sees 1
// and cancels. Later stretches are still counted but do not cancel again; other steps leave the
// count alone.
void stopAtTheSecondStretch(velquor::WorkerStep step)
{
    if (step == velquor::WorkerStep::StretchWritten && stretchesWritten.fetch_add(1) == 1)
        savesProgress->cancel();
}

TEST(SaveFile, AStopAskedForWhileTheDiskTakesABigFileEndsTheSaveThere)
{
    TempDir dir;
    const std::string path = dir.write("out.txt", "the old file");
    velquor::Progress progress;
    const std::string piece(std::size_t(1) << 20, 'x');
    const std::size_t pieces = 200;
    progress.start(pieces * piece.size());
    // Kept outside the producer so it can be read after the throw. A piece counts only once the
    // sink has returned.
    std::size_t handed = 0;
    const auto produce = [&](const velquor::PieceSink& sink) {
        for (; handed < pieces; ++handed)
            sink(piece);
    };
    // The pointer and the count are set before the hook goes in, because the hook uses both.
    savesProgress = &progress;
    stretchesWritten = 0;
    velquor::setWorkerHook(&stopAtTheSecondStretch);
    EXPECT_THROW(velquor::saveFile(path, produce, &progress), velquor::Cancelled);
    // Removed while progress is still alive, since savesProgress keeps pointing at it.
    velquor::setWorkerHook(nullptr);
    EXPECT_EQ(TempDir::read(path), "the old file");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
    // Stopped with the disk, not once every byte had been written and flushed.
    EXPECT_GE(stretchesWritten.load(), 2);
    // Fewer than 100 of the 200 one-megabyte pieces may go in, so the stop has to reach the
    // producer through the sink instead of waiting for it to finish.
    EXPECT_LT(handed, pieces / 2);
    EXPECT_LT(progress.fraction(), 0.5);
}

}  // namespace
