// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSpaceLimit.h"
#include "ChildProcess.h"
#include "TempDir.h"

#include <velquor/Errors.h>
#include <velquor/SourceText.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <filesystem>
#include <sys/stat.h>

namespace {

using velquor::SourceText;

std::string loadError(const std::string& path)
{
    try {
        SourceText::load(path);
    } catch (const velquor::Error& error) {
        return error.what();
    }
    return "(loaded)";
}

TEST(SourceText, LoadsEveryByteOfTheFile)
{
    TempDir dir;
    std::string all;
    for (int i = 255; i >= 0; --i)
        all += static_cast<char>(i);
    const SourceText source = SourceText::load(dir.write("all.txt", all));
    EXPECT_EQ(source.raw(), all);
    EXPECT_EQ(source.text(), all.substr(0, 255)) << "the text ends at the NUL";
}

TEST(SourceText, EmptyFileLoadsEmpty)
{
    TempDir dir;
    const SourceText source = SourceText::load(dir.write("empty.txt", ""));
    EXPECT_TRUE(source.raw().empty());
}

TEST(SourceText, IsASnapshotOfTheFileAsOpened)
{
    TempDir dir;
    const std::string path = dir.write("list.txt", "a.ru\r\nb.com\r\n");
    const SourceText source = SourceText::load(path);
    dir.write("list.txt", "changed");
    EXPECT_EQ(source.text(), "a.ru\r\nb.com\r\n");
    std::filesystem::remove(path);
    EXPECT_EQ(source.text(), "a.ru\r\nb.com\r\n");
}

TEST(SourceText, WhatCannotBeOpenedIsRefusedAtOnce)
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
        {"missing file", dir.file("missing.txt")}, {"folder", dir.path().string()}, {"FIFO with no writer", fifo},
        {"character device", "/dev/zero"},         {"dangling link", dangling},     {"empty path", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadError(c.path), "Cannot open file " + c.path);
    }
}

}  // namespace

namespace {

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

// Big enough to be read in many chunks on several threads at once.
TEST(SourceText, ABigFileIsReadWholeAndInOrder)
{
    TempDir dir;
    std::string bytes(std::size_t(50) << 20, '\0');
    std::mt19937_64 rng(5);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = rng();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    const std::string path = dir.write("big.txt", bytes);
    velquor::Progress progress;
    const velquor::SourceText loaded = velquor::SourceText::load(path, &progress);
    EXPECT_TRUE(loaded.raw() == bytes);
    EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
}

TEST(SourceText, ACancelledLoadStops)
{
    TempDir dir;
    const std::string path = dir.write("big.txt", std::string(std::size_t(40) << 20, 'x'));
    velquor::Progress progress;
    progress.cancel();
    EXPECT_THROW(velquor::SourceText::load(path, &progress), velquor::Cancelled);
}

}  // namespace
