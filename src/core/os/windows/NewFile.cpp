// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/NewFile.h"

#include "WidePath.h"

#include "velquor/SystemFault.h"

#include <cstdio>
#include <random>
#include <windows.h>

namespace velquor::os {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const auto noHandle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

// Whether a test makes call fail: the last error set as the system would set it.
bool faulted(SystemCall call)
{
    if (const int error = detail::systemFault(call)) {
        ::SetLastError(static_cast<DWORD>(error));
        return true;
    }
    return false;
}

bool exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The old file goes to backup on the way, so that no failure halfway can
// take it away: without a backup name, ReplaceFileW may fail with the old
// file deleted and the new one not in its place (ERROR_UNABLE_TO_MOVE_REPLACEMENT).
bool replaceFile(const std::wstring& target, const std::wstring& replacement, const std::wstring& backup)
{
    return !faulted(SystemCall::replace)
           && ::ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                             nullptr, nullptr)
                  != 0;
}

bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags)
{
    return !faulted(SystemCall::move) && ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

// What another program causes for a moment, mostly a virus scanner or the
// search indexer opening the fresh file: worth a few more tries. Each leaves
// both files under their own names.
bool passing(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED
           || error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// Where a replace that failed with the old file gone from the target's name
// leaves the files.
enum class HalfDone {
    newInPlace,    // the new file took the name
    oldBack,       // the old one came back from the backup
    newLeftAside,  // neither: the new file stays under its own name
};

// The old file has left the target's name: to the backup name (as
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves it), or altogether. The new file
// takes the name; failing that, the old one comes back from the backup;
// failing that too, the new file is left where it is, never deleted.
HalfDone finishHalfDone(const std::wstring& replacement, const std::wstring& target, const std::wstring& backup)
{
    if (moveFile(replacement, target, 0)) {
        ::DeleteFileW(backup.c_str());
        return HalfDone::newInPlace;
    }
    if (exists(backup) && ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0)
        return HalfDone::oldBack;
    return HalfDone::newLeftAside;
}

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
        if (faulted(SystemCall::write))
            return false;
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

bool NewFile::sync() { return !faulted(SystemCall::flush) && ::FlushFileBuffers(handleOf(handle_)) != 0; }

bool NewFile::close()
{
    const HANDLE file = handleOf(handle_);
    handle_ = noHandle;
    const bool failed = faulted(SystemCall::close);
    return ::CloseHandle(file) != 0 && !failed;
}

bool NewFile::replace(const std::string& target)
{
    if (handle_ != noHandle && !close())
        return false;
    const std::wstring from = widePath(path_);
    const std::wstring to = widePath(target);
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        kept_ = moveFile(from, to, 0);
        return kept_;
    }
    std::string backupName = path_;
    backupName.replace(backupName.rfind("-save-"), 6, "-old-");
    const std::wstring backup = widePath(backupName);
    // ReplaceFileW keeps the old file's attributes, owner and permissions.
    for (int attempt = 0;; ++attempt) {
        if (replaceFile(to, from, backup)) {
            kept_ = true;
            ::DeleteFileW(backup.c_str());
            return true;
        }
        const DWORD error = ::GetLastError();
        if (!exists(to)) {
            const HalfDone done = finishHalfDone(from, to, backup);
            kept_ = done != HalfDone::oldBack;  // in place, or the only copy of the lines
            if (done == HalfDone::newLeftAside)
                keptAt_ = path_;
            return done == HalfDone::newInPlace;
        }
        if (!passing(error) || attempt == 4)
            break;
        ::Sleep(20u << attempt);  // 20 to 320 ms, 600 ms in all
    }
    // Still refused: a plain move over the old file, where the old file
    // lets it, with the old file's attributes given back.
    kept_ = moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
    if (kept_)
        ::SetFileAttributesW(to.c_str(), attributes);
    return kept_;
}

// MoveFileExW waits for the move with MOVEFILE_WRITE_THROUGH, and
// ReplaceFileW's rename is the file system's own journal's business.
void keepReplacement(const std::string&) {}

}  // namespace velquor::os
