// SPDX-License-Identifier: GPL-3.0-or-later
// The tests that need what only POSIX systems have, shown as skipped on
// Windows with the reason, so that a run there says what it did not check.
// Windows' own ways are checked in WindowsFilesTest.cpp.

#include <gtest/gtest.h>

namespace {

struct PosixOnly {
    const char* suite;
    const char* name;
    const char* reason;
};

// Suite and name are plain strings that must be kept equal to those of the real tests by hand.
const PosixOnly posixOnly[] = {
    {"SaveFile", "ReplacesAnExistingFileAndKeepsItsPermissions",
     "POSIX mode bits; Windows' attributes: SaveFile.ReplacingKeepsTheTargetsAttributes"},
    {"SaveFile", "ANewFileGetsTheModeTheUsersUmaskAllows", "Windows has no umask"},
    {"SaveFile", "TheNewFileIsAsPrivateAsTheOldOneFromItsCreation", "POSIX mode bits and the umask"},
    {"SaveFile", "ARefusedRenameLeavesTheOldFileAndNoTrace",
     "rename; Windows' own: SaveFile.AReplaceThatFailsNeverLosesBothFiles"},
    {"SaveFile", "SavingThroughALinkReplacesTheFileItNames", "symbolic links need a privilege on Windows"},
    {"SaveFile", "LinksInACircleAreRefusedAndLeaveEverythingAsItWas", "symbolic links need a privilege on Windows"},
    {"SaveFile", "AFolderTheUserCannotWriteIsRefused", "needs fork and setuid"},
    {"SaveFile", "AFileInASharedFolderIsReplacedOnlyByWhoMayWriteIt", "needs root, chown and fork"},
    {"SaveFile", "AFolderTheUserMayWriteButNotReadTakesTheSave", "needs fork and setuid"},
    {"SaveFile", "AShortWriteLeavesTheOldFileAndNoTrace",
     "needs fork and RLIMIT_FSIZE; Windows' own: SaveFile.AFullDiskLeavesTheOldFileAndNoTrace"},
    {"SourceText", "AnInterruptedReadIsMadeAgain", "EINTR: Windows' reads are not interrupted by signals"},
    {"SourceText", "PipesDevicesAndDanglingLinksAreRefusedAtOnce", "FIFOs, /dev and symbolic links"},
    {"SourceText", "AFileTooBigForMemoryIsOutOfMemory", "needs fork and RLIMIT_AS"},
    {"SourceText", "AFileTheUserMayNotReadIsRefused", "needs fork and setuid"},
};

class SkippedHere : public testing::Test {
public:
    // Keeps only the pointer, so the text must outlive the test; the table's string literals do.
    explicit SkippedHere(const char* reason) : reason_(reason) {}
    void TestBody() override { GTEST_SKIP() << "POSIX only: " << reason_; }

private:
    const char* reason_;
};

// The variable exists so that its initializer runs at start-up.
const bool registered = [] {
    for (const PosixOnly& test : posixOnly) {
        // The factory runs after this loop has ended, so it captures the reason by value. Its
        // return type is testing::Test because GoogleTest wants one fixture class per suite, and
        // plain TEST cases in the same suite use that one.
        testing::RegisterTest(test.suite, test.name, nullptr, nullptr, __FILE__, __LINE__,
                              [reason = test.reason]() -> testing::Test* { return new SkippedHere(reason); });
    }
    return true;
}();

}  // namespace
