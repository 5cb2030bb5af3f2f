// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileOutcomes.h"
#include "SystemCallFault.h"
#include "SystemErrors.h"
#include "TempDir.h"

#include <velquor/Errors.h>
#include <velquor/SourceText.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

using velquor::SourceText;

// The bytes run from 255 down to 0, so the single NUL is the last of 256. raw() must return all
// 256, while text() must return the 255 in front of the NUL.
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

TEST(SourceText, ANameWithCyrillicLettersInAFolderOfThemLoads)
{
    // Both the folder and the file have Cyrillic names, so each part of the path has to survive
    // the way from UTF-8 to the system's own form.
    TempDir dir;
    const std::filesystem::path folder = dir.path() / pathFromUtf8("Рассылки");
    std::filesystem::create_directory(folder);
    const std::string path = TempDir::writeTo(utf8Of(folder / pathFromUtf8("Рассылка клиентам.txt")), "a.ru\r\n");
    EXPECT_EQ(SourceText::load(path).raw(), "a.ru\r\n");
}

TEST(SourceText, IsASnapshotOfTheFileAsOpened)
{
    TempDir dir;
    const std::string path = dir.write("list.txt", "a.ru\r\nb.com\r\n");
    const SourceText source = SourceText::load(path);
    // The file is first overwritten with shorter text and then removed, with a check after each
    // step: a loaded SourceText must not depend on what later happens to its file.
    dir.write("list.txt", "changed");
    EXPECT_EQ(source.text(), "a.ru\r\nb.com\r\n");
    std::filesystem::remove(pathFromUtf8(path));
    EXPECT_EQ(source.text(), "a.ru\r\nb.com\r\n");
}

TEST(SourceText, WhatCannotBeOpenedIsRefusedAtOnce)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing file", dir.file("missing.txt")},
        {"missing file with Cyrillic letters", dir.file("Нет такого списка.txt")},
        {"folder", utf8Of(dir.path())},
        {"empty path", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message repeats the path exactly as it was given, so for the empty path it ends
        // right after "file ".
        EXPECT_EQ(loadError(c.path), "Cannot open file " + c.path);
    }
}

}  // namespace

namespace {

// Big enough to be read in many chunks on several threads at once.
TEST(SourceText, ABigFileIsReadWholeAndInOrder)
{
    TempDir dir;
    // 50 MB is a multiple of 8, so the eight-byte steps below fill the whole string. Random words
    // make a chunk that is lost, repeated or misplaced show up, which one repeated byte would not.
    std::string bytes(std::size_t(50) << 20, '\0');
    std::mt19937_64 rng(5);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = rng();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    const std::string path = dir.write("big.txt", bytes);
    velquor::Progress progress;
    const velquor::SourceText loaded = velquor::SourceText::load(path, &progress);
    // EXPECT_TRUE on the comparison keeps a mismatch from printing two strings of 50 MB each.
    EXPECT_TRUE(loaded.raw() == bytes);
    EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
}

TEST(SourceText, AReadTheSystemFailsEndsInTheReadErrorAndLeavesTheFile)
{
    TempDir dir;
    // Two 16 MB stretches, read by two threads where there are two cores.
    const std::string bytes(std::size_t(20) << 20, 'x');
    const std::string path = dir.write("list.txt", bytes);
    const struct {
        const char* name;
        int error;
        // Which read is struck, counting from 1.
        int nth;
    } cases[] = {
        {"the disk failing at the first read", systemErrors::diskFailed, 1},
        {"another program's lock on the second stretch", systemErrors::lockedStretch, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the fault's life before the load after it, which must find
            // reads working again and the file unchanged.
            const SystemCallFault fault(velquor::SystemCall::read, c.error, c.nth);
            EXPECT_EQ(loadError(path), velquor::messages::streamReadError);
            EXPECT_EQ(fault.struck(), 1);
        }
        EXPECT_TRUE(SourceText::load(path).raw() == bytes);
    }
}

TEST(SourceText, ACancelledLoadStops)
{
    TempDir dir;
    const std::string path = dir.write("big.txt", std::string(std::size_t(40) << 20, 'x'));
    velquor::Progress progress;
    // Cancelling before the load starts makes the outcome independent of how fast the disk is.
    progress.cancel();
    EXPECT_THROW(velquor::SourceText::load(path, &progress), velquor::Cancelled);
}

}  // namespace
