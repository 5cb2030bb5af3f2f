// SPDX-License-Identifier: GPL-3.0-or-later
// What Windows does differently with files: other programs' share modes,
// the read-only attribute, paths past MAX_PATH, a full disk.
#include "FileOutcomes.h"
#include "SystemErrors.h"
#include "TempDir.h"
#include "UnderWine.h"

#include "os/InputFile.h"

#include <velquor/Errors.h>
#include <velquor/SaveFile.h>
#include <velquor/SourceText.h>
#include <velquor/SystemFault.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// Another program's handle on a file, open as that program opened it.
class OtherProgram {
public:
    OtherProgram(const std::string& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(pathFromUtf8(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~OtherProgram() { close(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (holds())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(SourceText, AListAnotherProgramHoldsOpenLoadsUnlessItLetsNobodyIn)
{
    const struct {
        const char* name;
        DWORD access;
        DWORD share;
        bool loads;
    } cases[] = {
        {"a writer that lets others only read", GENERIC_WRITE, FILE_SHARE_READ, true},
        {"a writer that lets others read and write", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"a writer that lets others do anything", GENERIC_WRITE | DELETE, shareAll, true},
        {"a reader that lets others only read", GENERIC_READ, FILE_SHARE_READ, true},
        {"a program that lets nobody in", GENERIC_READ, 0, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("list.txt", "a.ru\r\nb.com\r\n");
        const OtherProgram other(path, c.access, c.share);
        ASSERT_TRUE(other.holds());
        if (c.loads)
            EXPECT_EQ(velquor::SourceText::load(path).raw(), "a.ru\r\nb.com\r\n");
        else
            EXPECT_EQ(loadError(path), "Cannot open file " + path);
    }
}

// The list stays readable while another program renames or removes it: the
// handle is shared for deleting.
TEST(SourceText, AnOpenListMayBeRenamedOrRemovedMeanwhile)
{
    TempDir dir;
    const std::string path = dir.write("list.txt", "a.ru\r\nb.com\r\n");
    const velquor::os::InputFile renamed(path);
    ASSERT_TRUE(::MoveFileW(pathFromUtf8(path).c_str(), pathFromUtf8(dir.file("moved.txt")).c_str()));
    const velquor::os::InputFile removed(dir.file("moved.txt"));
    ASSERT_TRUE(::DeleteFileW(pathFromUtf8(dir.file("moved.txt")).c_str()));
    for (const velquor::os::InputFile* file : {&renamed, &removed}) {
        std::string read(13, '\0');
        EXPECT_EQ(file->readAt(read.data(), read.size(), 0), 13U);
        EXPECT_EQ(read, "a.ru\r\nb.com\r\n");
    }
}

// What a save makes of a target another program holds open. Replacing it
// needs both writing and deleting shared; where that is refused, the old file
// is kept whole and the user hears so before or instead of any loss.
TEST(SaveFile, ATargetAnotherProgramHoldsOpenIsReplacedOnlyWhereItsShareModeAllows)
{
    const struct {
        const char* name;
        DWORD access;
        DWORD share;
        bool saved;
    } cases[] = {
        {"a reader that lets others do anything", GENERIC_READ, shareAll, true},
        {"a reader that lets others read and write, not delete", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         false},
        {"a reader that lets others only read", GENERIC_READ, FILE_SHARE_READ, false},
        {"a writer that lets nobody in", GENERIC_WRITE, 0, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("out.txt", "the old file");
        OtherProgram other(path, c.access, c.share);
        ASSERT_TRUE(other.holds());
        EXPECT_EQ(saveError(path, "new"), c.saved ? "(saved)" : "Cannot create file " + path);
        other.close();
        EXPECT_EQ(TempDir::read(path), c.saved ? "new" : "the old file");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
    }
}

// How ReplaceFileW and MoveFileExW fail in the test below: the first
// replaceFails replaces fail with replaceError (every one, at -1), the first
// moveFails moves fail; before the first failing replace, the files are left
// as the system documents for it.
struct ReplaceFailure {
    static inline int replaceError = 0;
    static inline int replaceFails = 0;
    static inline int moveFails = 0;
    static inline std::function<void()> before;

    static int strike(velquor::SystemCall call)
    {
        if (call == velquor::SystemCall::replace && replaceFails != 0) {
            if (before)
                std::exchange(before, nullptr)();
            if (replaceFails > 0)
                --replaceFails;
            return replaceError;
        }
        if (call == velquor::SystemCall::move && moveFails != 0) {
            if (moveFails > 0)
                --moveFails;
            return systemErrors::accessDenied;
        }
        return 0;
    }
};

// The temporary file a save writes in folder, and the backup name of the
// old file beside it.
std::pair<fs::path, fs::path> saveFilesIn(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::wstring name = entry.path().filename().wstring();
        if (name.starts_with(L".velquor-save-"))
            return {entry.path(), folder / name.replace(0, 14, L".velquor-old-")};
    }
    return {};
}

// Each of ReplaceFileW's documented failures, with the files as the system
// leaves them: the save ends with the old file in place or the new one, a
// failure said as such, and no file left but one the error names.
TEST(SaveFile, AReplaceThatFailsNeverLosesBothFiles)
{
    enum class Ends { saved, oldKept, newKeptAside };
    enum class Files { asTheyWere, oldAtBackupName, oldGone };
    const struct {
        const char* name;
        int error;
        int fails;  // -1: every time
        Files files;
        int moveFails;
        Ends ends;
    } cases[] = {
        {"a sharing violation for a moment (a virus scanner)", ERROR_SHARING_VIOLATION, 2, Files::asTheyWere, 0,
         Ends::saved},
        {"a sharing violation that lasts: moved over the old file", ERROR_SHARING_VIOLATION, -1, Files::asTheyWere, 0,
         Ends::saved},
        {"refused, and the move over it too", ERROR_ACCESS_DENIED, -1, Files::asTheyWere, -1, Ends::oldKept},
        {"the old file could not be removed, for a moment", ERROR_UNABLE_TO_REMOVE_REPLACED, 1, Files::asTheyWere, 0,
         Ends::saved},
        {"the new file could not be renamed", ERROR_UNABLE_TO_MOVE_REPLACEMENT, -1, Files::asTheyWere, 0, Ends::saved},
        {"the old file at the backup name, the new one not moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1,
         Files::oldAtBackupName, 0, Ends::saved},
        {"the old file at the backup name, the new one unable to move", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1,
         Files::oldAtBackupName, -1, Ends::oldKept},
        {"the old file gone, the new one unable to move", ERROR_UNABLE_TO_MOVE_REPLACEMENT, 1, Files::oldGone, -1,
         Ends::newKeptAside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("out.txt", "the old file");
        const fs::path folder = dir.path();
        ReplaceFailure::replaceError = c.error;
        ReplaceFailure::replaceFails = c.fails;
        ReplaceFailure::moveFails = c.moveFails;
        ReplaceFailure::before = [&] {
            const auto [temporary, backup] = saveFilesIn(folder);
            if (c.files == Files::oldAtBackupName)
                fs::rename(pathFromUtf8(path), backup);
            else if (c.files == Files::oldGone)
                fs::remove(pathFromUtf8(path));
        };
        velquor::setSystemFault(&ReplaceFailure::strike);
        const std::string said = saveError(path, "new");
        velquor::setSystemFault(nullptr);
        switch (c.ends) {
        case Ends::saved:
            EXPECT_EQ(said, "(saved)");
            EXPECT_EQ(TempDir::read(path), "new");
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{"out.txt"});
            break;
        case Ends::oldKept:
            EXPECT_EQ(said, "Cannot create file " + path);
            EXPECT_EQ(TempDir::read(path), "the old file");
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{"out.txt"});
            break;
        case Ends::newKeptAside: {
            const std::string lead = "Cannot create file " + path + ". The old file is gone; the saved lines are in ";
            ASSERT_TRUE(said.starts_with(lead)) << said;
            const std::string kept = said.substr(lead.size());
            EXPECT_EQ(TempDir::read(kept), "new");
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{utf8Of(pathFromUtf8(kept).filename())});
            break;
        }
        }
    }
}

// The read-only attribute refuses a save as a mode without write permission
// does on Linux.
TEST(SaveFile, TheReadOnlyAttributeIsRefused)
{
    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY},
        {"read-only and hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(std::string(c.name) + ".txt", "precious");
        const std::wstring wide = pathFromUtf8(path).wstring();
        ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), c.attributes));
        const std::vector<std::string> before = filesIn(dir.path());
        EXPECT_EQ(saveError(path, "new"), "Cannot create file " + path);
        EXPECT_EQ(TempDir::read(path), "precious");
        EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & c.attributes, c.attributes);
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

TEST(SaveFile, ReplacingKeepsTheTargetsAttributes)
{
    if (underWine())
        GTEST_SKIP() << "wine's ReplaceFileW does not carry the replaced file's attributes over";
    TempDir dir;
    const std::string path = dir.write("hidden.txt", "old");
    const std::wstring wide = pathFromUtf8(path).wstring();
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    velquor::saveFile(path, "new");
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
}

// A Windows program cannot make a disk full, nor limit its own file sizes;
// under wine, a file size limit set around wine (scripts/wine-run.sh, when
// VELQUOR_FILE_SIZE_LIMIT names it in bytes) stops the write short as a full
// disk does, and CTest runs this test so.
TEST(SaveFile, AFullDiskLeavesTheOldFileAndNoTrace)
{
    const char* limit = std::getenv("VELQUOR_FILE_SIZE_LIMIT");
    if (!limit || std::strtoull(limit, nullptr, 10) == 0)
        GTEST_SKIP() << "needs a disk that fills up: under wine, VELQUOR_FILE_SIZE_LIMIT for scripts/wine-run.sh";
    const std::size_t room = std::strtoull(limit, nullptr, 10);
    TempDir dir;
    const std::string path = dir.write("out.txt", "the old file");
    EXPECT_EQ(saveError(path, std::string(room + (std::size_t(1) << 20), 'x')), "Stream write error");
    EXPECT_EQ(TempDir::read(path), "the old file");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
    // And a new file the disk has no room for is not made at all.
    const std::string fresh = dir.file("fresh.txt");
    EXPECT_EQ(saveError(fresh, std::string(room + 1, 'x')), "Stream write error");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

// Past MAX_PATH (260 characters) only the "\\?\" form of a path works
// without the system's long path setting, which the user may not have.
TEST(SaveFile, APathLongerThan260CharactersSavesAndLoads)
{
    TempDir dir;
    std::wstring folder = L"\\\\?\\" + dir.path().wstring();
    std::string path = utf8Of(dir.path());
    for (int level = 0; path.size() < 300; ++level) {
        const std::string name = "папка-" + std::string(40, static_cast<char>('a' + level));
        folder += L"\\" + pathFromUtf8(name).wstring();
        path += "\\" + name;
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << path;
    }
    path += "\\Рассылка клиентам.txt";
    ASSERT_GT(pathFromUtf8(path).wstring().size(), 260U);

    velquor::saveFile(path, "new\r\n");
    EXPECT_EQ(velquor::SourceText::load(path).raw(), "new\r\n");
    velquor::saveFile(path, "replaced\r\n");
    EXPECT_EQ(velquor::SourceText::load(path).raw(), "replaced\r\n");
    EXPECT_EQ(loadError(path + ".missing"), "Cannot open file " + path + ".missing");
    ASSERT_TRUE(::DeleteFileW((folder + L"\\" + pathFromUtf8("Рассылка клиентам.txt").wstring()).c_str()));
}

}  // namespace
