// SPDX-License-Identifier: GPL-3.0-or-later
// What a load meets only on POSIX systems: pipes, devices and symbolic links
// among the files, permissions, and limits set in a child process.
#include "AddressSpaceLimit.h"
#include "ChildProcess.h"
#include "FileOutcomes.h"
#include "SystemCallFault.h"
#include "TempDir.h"

#include <velquor/Errors.h>
#include <velquor/SourceText.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using velquor::SourceText;

TEST(SourceText, AnInterruptedReadIsMadeAgain)
{
    // A signal arriving while the read waits for the disk.
    TempDir dir;
    const std::string path = dir.write("list.txt", "first.ru\nsecond.ru\n");
    const SystemCallFault fault(velquor::SystemCall::read, EINTR);
    EXPECT_TRUE(SourceText::load(path).raw() == "first.ru\nsecond.ru\n");
    EXPECT_EQ(fault.struck(), 1);
}

TEST(SourceText, PipesDevicesAndDanglingLinksAreRefusedAtOnce)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = dir.file("dangling.txt");
    std::filesystem::create_symlink(dir.file("nowhere.txt"), dangling);

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"FIFO with no writer", fifo},
        {"character device", "/dev/zero"},
        {"dangling link", dangling},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadError(c.path), "Cannot open file " + c.path);
    }
}

// A list bigger than the memory the process may have: the load must refuse it
// cleanly. Run in a child so that the address-space limit stays there.
TEST(SourceText, AFileTooBigForMemoryIsOutOfMemory)
{
    TempDir dir;
    const std::string path = dir.file("huge.txt");
    {
        std::ofstream(path, std::ios::binary).put('x');
        std::filesystem::resize_file(path, 8ull << 30);  // sparse: takes no disk
    }
    const std::string said = inChild([&] {
        const AddressSpaceLimit limit(1ull << 30);
        return loadError(path);
    });
    EXPECT_EQ(said, "Out of memory");
}

TEST(SourceText, AFileTheUserMayNotReadIsRefused)
{
    TempDir dir;
    const std::string path = dir.write("secret.txt", "a.ru\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    const std::string said = inChild([&] {
        if (!becomeOrdinaryUser())
            return std::string("(could not drop privileges)");
        return loadError(path);
    });
    EXPECT_EQ(said, "Cannot open file " + path);
}

}  // namespace
