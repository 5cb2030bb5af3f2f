// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/NewFile.h"

#include "velquor/Errors.h"
#include "velquor/SystemFault.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor::os {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

// Whether a test makes call fail: errno set as the system would set it.
bool faulted(SystemCall call)
{
    if (const int error = detail::systemFault(call)) {
        errno = error;
        return true;
    }
    return false;
}

}  // namespace

std::string resolveLinks(const std::string& path)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {  // as many as the kernel follows
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return at;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return at;
        const std::string next(target, static_cast<std::size_t>(n));
        at = next.front() == '/' ? next : folderOf(at).append(1, '/').append(next);
    }
    return {};
}

Target examineTarget(const std::string& target)
{
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0)
        return Target::absent;
    // The rename would replace any file in a folder the user may write, even
    // one the user may not: replace only what the user could open for writing.
    // A file without write permission is read-only for everyone, root
    // included, though root passes the access check for it.
    if (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0
        || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return Target::refused;
    return Target::replaceable;
}

// Replacing a file, the new one is created with the old one's permission
// bits, so that it is never open to more people than the old one was, not
// for a moment (a private list's replacement read by another user of a
// shared folder meanwhile would stay open to him). A new file is created
// with the mode a new file gets, which it keeps: the kernel applies the
// user's umask, where reading the umask means setting it, which would give
// a file made meanwhile by another thread the wrong mode.
NewFile::NewFile(const std::string& target) : handle_(-1)
{
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    const mode_t mode = replacing ? existing.st_mode & 0777 : 0666;
    std::random_device seed;
    std::mt19937_64 names(static_cast<std::uint64_t>(seed()) << 32 ^ seed());
    for (int attempt = 0; attempt < 100 && handle_ < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "/.velquor-save-%012llx",
                      static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFull));
        path_ = folderOf(target) + name;
        handle_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (handle_ < 0 && errno != EEXIST)
            break;
    }
    if (handle_ >= 0 && replacing) {
        // Best effort: only root may hand a file to another owner. The
        // owner first: giving a file away clears its set-ID bits.
        [[maybe_unused]] const int ignored = ::fchown(fdOf(handle_), existing.st_uid, existing.st_gid);
        // The bits the umask took away, and the set-ID and sticky bits;
        // where the file system refuses (some network shares), the file
        // keeps at most the old one's bits.
        if (!faulted(SystemCall::setMode))
            ::fchmod(fdOf(handle_), existing.st_mode & 07777);
    }
}

NewFile::~NewFile()
{
    if (handle_ >= 0)
        ::close(fdOf(handle_));
    if (!kept_ && !path_.empty())
        ::unlink(path_.c_str());
}

bool NewFile::created() const { return handle_ >= 0; }

bool NewFile::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (faulted(SystemCall::write))
            return false;
        const ssize_t n = ::write(fdOf(handle_), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

NewFile::Sent NewFile::sendToDisk(std::uint64_t start, std::uint64_t length, bool wait)
{
    const unsigned flags =
        wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER : SYNC_FILE_RANGE_WRITE;
    if (::sync_file_range(fdOf(handle_), static_cast<off64_t>(start), static_cast<off64_t>(length), flags) == 0)
        return Sent::yes;
    if (errno == EIO || errno == ENOSPC || errno == EDQUOT)
        return Sent::diskFailed;
    return Sent::notHere;
}

bool NewFile::sync() { return !faulted(SystemCall::flush) && ::fsync(fdOf(handle_)) == 0; }

bool NewFile::close()
{
    const int fd = fdOf(handle_);
    handle_ = -1;
    // A close that fails has closed the file all the same (POSIX leaves it
    // open to doubt; Linux closes it): it is never closed twice.
    const bool failed = faulted(SystemCall::close);
    return ::close(fd) == 0 && !failed;
}

bool NewFile::replace(const std::string& target)
{
    if (handle_ >= 0 && !close())
        return false;
    // The rename is atomic: it either took the old file's place or left
    // both as they were.
    kept_ = !faulted(SystemCall::replace) && ::rename(path_.c_str(), target.c_str()) == 0;
    return kept_;
}

// The rename is on the disk only once the folder is: a power cut before
// that may bring back the old file. The new file is in place by then, so
// only the disk's own failure is told, as the write error it is; a folder
// that cannot be opened (the user may write it but not read it) or that its
// file system does not sync (EINVAL, EROFS) changes nothing the user could
// act on.
void keepReplacement(const std::string& target)
{
    const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool diskFailed = ::fsync(fd) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT);
    ::close(fd);
    if (diskFailed)
        throw Error(messages::streamWriteError);
}

}  // namespace velquor::os
