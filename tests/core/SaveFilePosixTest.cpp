// SPDX-License-Identifier: GPL-3.0-or-later
// What a save does with the POSIX file system's own means: modes and the
// umask, owners, symbolic links, and limits set in a child process.
#include "ChildProcess.h"
#include "FileOutcomes.h"
#include "SystemCallFault.h"
#include "TempDir.h"

#include <velquor/Errors.h>
#include <velquor/SaveFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(SaveFile, ReplacesAnExistingFileAndKeepsItsPermissions)
{
    TempDir dir;
    const std::string path = dir.write("out.txt", "old contents that are longer");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    velquor::saveFile(path, "new");
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The new file is never open to more people than the old one, not even
// while the save writes it (looked at as the save writes its first bytes),
// nor where the file system refuses to set its mode.
TEST(SaveFile, TheNewFileIsAsPrivateAsTheOldOneFromItsCreation)
{
    const struct {
        const char* name;
        fs::perms old;
    } cases[] = {
        {"private", fs::perms::owner_read | fs::perms::owner_write},
        {"group may read", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        static std::string folder;
        static fs::perms whileWriting;
        folder = dir.path().string();
        whileWriting = fs::perms::unknown;
        const std::string path = dir.write("out.txt", "the old file");
        fs::permissions(path, c.old);
        const mode_t before = ::umask(0);  // a umask that would let everybody in
        {
            const SystemCallFault look(velquor::SystemCall::write, 0, 1, 1, [] {
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.path().filename().string().starts_with(".velquor-save-"))
                        whileWriting = entry.status().permissions();
            });
            velquor::saveFile(path, "new");
            EXPECT_EQ(look.struck(), 1);
        }
        EXPECT_EQ(whileWriting, c.old);
        EXPECT_EQ(fs::status(path).permissions(), c.old);
        EXPECT_EQ(TempDir::read(path), "new");
        {
            const SystemCallFault refused(velquor::SystemCall::setMode, EPERM);
            velquor::saveFile(path, "newer");
            EXPECT_EQ(refused.struck(), 1);
        }
        ::umask(before);
        EXPECT_EQ(fs::status(path).permissions(), c.old);
        EXPECT_EQ(TempDir::read(path), "newer");
    }
}

// The rename refused (by a file system that will not, or a folder made
// read-only meanwhile): the old file stays, the new one goes.
TEST(SaveFile, ARefusedRenameLeavesTheOldFileAndNoTrace)
{
    TempDir dir;
    const std::string path = dir.write("out.txt", "the old file");
    const SystemCallFault fault(velquor::SystemCall::replace, EACCES);
    EXPECT_EQ(saveError(path, "new"), "Cannot create file " + path);
    EXPECT_EQ(fault.struck(), 1);
    EXPECT_EQ(TempDir::read(path), "the old file");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(SaveFile, ANewFileGetsTheModeTheUsersUmaskAllows)
{
    const struct {
        const char* name;
        mode_t umask;
        fs::perms expected;
    } cases[] = {
        {"group may read", 027, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
        {"private", 077, fs::perms::owner_read | fs::perms::owner_write},
        {"shared", 002,
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write
             | fs::perms::others_read},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".txt");
        const mode_t before = ::umask(c.umask);
        velquor::saveFile(path, "bytes");
        ::umask(before);
        EXPECT_EQ(fs::status(path).permissions(), c.expected);
    }
}

TEST(SaveFile, SavingThroughALinkReplacesTheFileItNames)
{
    TempDir dir;
    const std::string real = dir.write("real.txt", "old");
    const std::string link = dir.file("link.txt");
    fs::create_symlink("real.txt", link);
    velquor::saveFile(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(TempDir::read(real), "new");
}

TEST(SaveFile, LinksInACircleAreRefusedAndLeaveEverythingAsItWas)
{
    TempDir dir;
    fs::create_symlink("loop-b.txt", dir.file("loop-a.txt"));
    fs::create_symlink("loop-a.txt", dir.file("loop-b.txt"));
    const std::vector<std::string> before = filesIn(dir.path());
    EXPECT_EQ(saveError(dir.file("loop-a.txt"), "new bytes"), "Cannot create file " + dir.file("loop-a.txt"));
    EXPECT_EQ(filesIn(dir.path()), before);
}

TEST(SaveFile, AFolderTheUserCannotWriteIsRefused)
{
    TempDir dir;
    const fs::path folder = dir.path() / "locked";
    fs::create_directory(folder);
    const std::string old = (folder / "out.txt").string();
    TempDir::writeTo(old, "old");  // written before the folder is locked
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);

    const std::string said = inChild([&] {
        if (!becomeOrdinaryUser())
            return std::string("(could not drop privileges)");
        return saveError(old, "new") + "|" + saveError((folder / "fresh.txt").string(), "new");
    });
    EXPECT_EQ(said, "Cannot create file " + old + "|Cannot create file " + (folder / "fresh.txt").string());
    EXPECT_EQ(TempDir::read(old), "old");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"out.txt"});
}

TEST(SaveFile, AFileInASharedFolderIsReplacedOnlyByWhoMayWriteIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing files to other users takes root";
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread looks users up meanwhile
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t user = nobody->pw_uid;
    const gid_t usersGroup = nobody->pw_gid;
    const uid_t other = 1;  // anyone but the user and root
    TempDir dir;
    // Everyone may create and rename here, and no sticky bit keeps the rename
    // from another user's file: only the save's own check stands in its way.
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);

    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool byRoot;
        bool saved;
        uid_t ownerAfter;  // only root may hand the new file to the old one's owner
    } cases[] = {
        {"another user's file the user may only read", other, other, 0644, false, false, other},
        {"another user's file the user's group may write", other, usersGroup, 0664, false, true, user},
        {"the user's own file", user, usersGroup, 0644, false, true, user},
        {"root replaces another user's file", user, usersGroup, 0644, true, true, user},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempDir::writeTo((shared / c.name).string(), "old");
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const std::string said = c.byRoot ? saveError(path, "new") : inChild([&] {
            if (!becomeOrdinaryUser())
                return std::string("(could not drop privileges)");
            return saveError(path, "new");
        });
        EXPECT_EQ(said, c.saved ? "(saved)" : "Cannot create file " + path);
        EXPECT_EQ(TempDir::read(path), c.saved ? "new" : "old");
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.ownerAfter);
        names.emplace_back(c.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(filesIn(shared), names);
    }
}

TEST(SaveFile, AFolderTheUserMayWriteButNotReadTakesTheSave)
{
    // Its flush after the rename cannot open it; the file is saved all the same.
    TempDir dir;
    const fs::path folder = dir.path() / "drop box";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write
                                | fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string path = (folder / "out.txt").string();

    const std::string said = inChild([&] {
        if (!becomeOrdinaryUser())
            return std::string("(could not drop privileges)");
        return saveError(path, "new");
    });
    EXPECT_EQ(said, "(saved)");
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"out.txt"});
}

TEST(SaveFile, AShortWriteLeavesTheOldFileAndNoTrace)
{
    TempDir dir;
    const std::string path = dir.write("out.txt", "the old file");
    const std::string said = inChild([&] {
        // A file size limit makes the write stop short just as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return saveError(path, std::string(1 << 20, 'x'));
    });
    EXPECT_EQ(said, "Stream write error");
    EXPECT_EQ(TempDir::read(path), "the old file");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

}  // namespace
