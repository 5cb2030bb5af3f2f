// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/NewFile.h"

#include "WidePath.h"

#include <cstdio>
#include <random>
#include <windows.h>

namespace velquor::os {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const auto noHandle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 || (slash == 2 && path[1] == ':') ? slash + 1 : slash);
}

}  // namespace

// Links on Windows need rights few users have, and ReplaceFileW replaces the
// file itself: a path is taken as it is.
std::string resolveLinks(const std::string& path) { return path; }

Target examineTarget(const std::string& target)
{
    const std::wstring path = widePath(target);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Target::absent;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))
        return Target::refused;
    // The user may not write it, or another program holds it open without
    // letting others write or delete it: the replacement, which removes the
    // old file, would fail at the very end.
    const HANDLE probe =
        ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return Target::refused;
    ::CloseHandle(probe);
    return Target::replaceable;
}

NewFile::NewFile(const std::string& target) : handle_(noHandle)
{
    std::random_device seed;
    std::mt19937_64 names(static_cast<std::uint64_t>(seed()) << 32 ^ seed());
    std::string folder = folderOf(target);
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '\\';
    for (int attempt = 0; attempt < 100 && handle_ == noHandle; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".velquor-save-%012llx",
                      static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFull));
        path_ = folder + name;
        const HANDLE file = ::CreateFileW(widePath(path_).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            handle_ = reinterpret_cast<std::intptr_t>(file);
        else if (::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
}

NewFile::~NewFile()
{
    if (handle_ != noHandle)
        ::CloseHandle(handleOf(handle_));
    if (!kept_ && !path_.empty())
        ::DeleteFileW(widePath(path_).c_str());
}

bool NewFile::created() const { return handle_ != noHandle; }

bool NewFile::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t(1) << 30));
        DWORD wrote = 0;
        if (!::WriteFile(handleOf(handle_), bytes.data(), want, &wrote, nullptr) || wrote == 0)
            return false;
        bytes.remove_prefix(wrote);
    }
    return true;
}

// Windows has no call that sends a stretch of a file to the disk alone.
NewFile::Sent NewFile::sendToDisk(std::uint64_t, std::uint64_t, bool) { return Sent::notHere; }

bool NewFile::sync() { return ::FlushFileBuffers(handleOf(handle_)) != 0; }

bool NewFile::close()
{
    const HANDLE file = handleOf(handle_);
    handle_ = noHandle;
    return ::CloseHandle(file) != 0;
}

bool NewFile::replace(const std::string& target)
{
    if (handle_ != noHandle && !close())
        return false;
    const std::wstring from = widePath(path_);
    const std::wstring to = widePath(target);
    // ReplaceFileW keeps the old file's attributes, owner and permissions.
    if (::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES)
        kept_ =
            ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    else
        kept_ = ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    return kept_;
}

// MoveFileExW waits for the move with MOVEFILE_WRITE_THROUGH, and
// ReplaceFileW's rename is the file system's own journal's business.
void keepReplacement(const std::string&) {}

}  // namespace velquor::os
