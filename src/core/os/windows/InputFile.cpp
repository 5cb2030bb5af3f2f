// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/InputFile.h"

#include "WidePath.h"
#include "velquor/Errors.h"
#include "velquor/SystemFault.h"

#include <algorithm>
#include <windows.h>

namespace velquor::os {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

InputFile::InputFile(const std::string& path)
{
    // Shared for writing and deleting too: a list still open in the program
    // that wrote it opens, and may be renamed or removed while it is read.
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE file =
        ::CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || ::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        throw Error(messages::cannotOpenFile(path));
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

InputFile::~InputFile() { ::CloseHandle(handleOf(handle_)); }

std::size_t InputFile::readAt(char* into, std::size_t size, std::uint64_t offset) const
{
    std::size_t done = 0;
    while (done < size) {
        // The offset goes with each call, so threads reading other pieces
        // of the same handle do not move each other's place.
        OVERLAPPED at{};
        const std::uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t(1) << 30));
        DWORD got = 0;
        const int fault = detail::systemFault(SystemCall::read);
        if (fault)
            ::SetLastError(static_cast<DWORD>(fault));
        if (fault || !::ReadFile(handleOf(handle_), into + done, want, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            throw Error(messages::streamReadError);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

}  // namespace velquor::os
