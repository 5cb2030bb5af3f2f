// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/SaveFile.h"

#include "WriteBehind.h"
#include "velquor/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A link is followed, so that saving through it replaces the file it names
// rather than the link. Empty when the links go round in a circle.
std::string resolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {  // as many as the kernel follows
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return path;
        const std::string next(target, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : folderOf(path).append(1, '/').append(next);
    }
    return {};
}

// The half-written file beside the target, removed unless it is kept.
class TemporaryFile {
public:
    // Created with the mode a new file gets, so that the kernel applies the
    // user's umask: reading the umask means setting it, which would give a
    // file made meanwhile by another thread the wrong mode.
    explicit TemporaryFile(const std::string& target)
    {
        std::random_device seed;
        std::mt19937_64 names(static_cast<std::uint64_t>(seed()) << 32 ^ seed());
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "/.velquor-save-%012llx",
                          static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFull));
            path_ = folderOf(target) + name;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!kept_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    bool sync() { return ::fsync(fd_) == 0; }
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    bool renameTo(const std::string& target)
    {
        kept_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return kept_;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// The rename is on the disk only once the folder is: a power cut before
// that may bring back the old file. The new file is in place by then, so
// only the disk's own failure is told, as the write error it is; a folder
// that cannot be opened (the user may write it but not read it) or that its
// file system does not sync (EINVAL, EROFS) changes nothing the user could
// act on.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool diskFailed = ::fsync(fd) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT);
    ::close(fd);
    if (diskFailed)
        throw Error(messages::streamWriteError);
}

}  // namespace

void saveFile(const std::string& path, std::string_view bytes)
{
    saveFile(path, [bytes](const PieceSink& sink) { sink(bytes); });
}

void saveFile(const std::string& path, const std::function<void(const PieceSink&)>& produce, Progress* progress)
{
    saveFile(
        path, [&](const TextPieceSink& sink) { produce([&](std::string_view piece) { sink(piece, piece.size()); }); },
        progress);
}

void saveFile(const std::string& path, const std::function<void(const TextPieceSink&)>& produce, Progress* progress)
{
    const std::string target = resolveLinks(path);
    const Error cannotCreate(messages::cannotCreateFile(path));
    if (target.empty())
        throw cannotCreate;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // The rename would replace any file in a folder the user may write, even
    // one the user may not: replace only what the user could open for writing.
    // A file without write permission is read-only for everyone, root
    // included, though root passes the access check for it.
    if (exists
        && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0
            || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        throw cannotCreate;

    TemporaryFile temporary(target);
    if (!temporary.created())
        throw cannotCreate;
    if (exists) {
        // Best effort: only root may hand a file to another owner.
        [[maybe_unused]] const int ignored = ::fchown(temporary.fd(), existing.st_uid, existing.st_gid);
        ::fchmod(temporary.fd(), existing.st_mode & 07777);
    }

    const auto checkpoint = [progress] {
        if (progress)
            progress->checkpoint();
    };
    const auto count = [progress](std::size_t textBytes) {
        if (progress)
            progress->advance(textBytes);
    };
    WriteBehind disk(temporary.fd());
    produce([&](std::string_view piece, std::size_t textBytes) {
        // Cut where a stretch ends, each part with its share of the text;
        // the last takes what is left, so that the shares add up exactly.
        do {
            checkpoint();
            const std::string_view part = piece.substr(0, disk.room());
            const std::size_t share =
                part.size() == piece.size()
                    ? textBytes
                    : static_cast<std::size_t>(static_cast<double>(textBytes) * static_cast<double>(part.size())
                                               / static_cast<double>(piece.size()));
            if (!temporary.write(part))
                throw Error(messages::streamWriteError);
            piece.remove_prefix(part.size());
            textBytes -= share;
            count(disk.written(part.size(), share));
        } while (!piece.empty());
    });
    checkpoint();
    if (!temporary.sync() || !temporary.close())
        throw Error(messages::streamWriteError);
    count(disk.textLeft());
    // What the disk was still writing takes a moment: a stop asked for
    // meanwhile is still a stop.
    checkpoint();
    if (!temporary.renameTo(target))
        throw cannotCreate;
    syncFolder(folderOf(target));
}

}  // namespace velquor
