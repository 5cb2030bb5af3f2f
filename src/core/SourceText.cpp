// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/SourceText.h"

#include "Parallel.h"
#include "velquor/Errors.h"
#include "velquor/LineSplit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velquor {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to size bytes from offset on; a file that shrank since fstat
// yields fewer.
std::size_t readFully(int fd, char* into, std::size_t size, off_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error(messages::streamReadError);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

SourceText::SourceText(ByteBuffer bytes) : bytes_(std::move(bytes)), textSize_(textBeforeNul(bytes_.view()).size()) {}

SourceText SourceText::load(const std::string& path, Progress* progress)
{
    // O_NONBLOCK so that opening a FIFO with no writer fails the type check
    // below instead of waiting forever for one.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw Error(messages::cannotOpenFile(path));
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    const auto size = static_cast<std::size_t>(info.st_size);
    ByteBuffer bytes;
    bytes.reserve(size);
    if (progress)
        progress->start(size);
    // In chunks, on every core: fresh memory costs a page fault per page,
    // and two cores take their faults at once. Each thread reads every
    // count-th chunk.
    constexpr std::size_t chunk = std::size_t(16) << 20;
    const std::size_t chunks = (size + chunk - 1) / chunk;
    const std::size_t threads = std::min(threadsFor(size), std::max<std::size_t>(chunks, 1));
    std::vector<std::size_t> got(chunks, 0);
    runOnThreads(threads, [&](std::size_t first) {
        for (std::size_t i = first; i < chunks; i += threads) {
            if (progress)
                progress->checkpoint();
            const std::size_t offset = i * chunk;
            const std::size_t want = std::min(chunk, size - offset);
            got[i] = readFully(fd.get(), bytes.end() + offset, want, static_cast<off_t>(offset));
            if (progress)
                progress->advance(want);
        }
    });
    // A file that shrank since fstat ends at its first short chunk.
    std::size_t length = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        length += got[i];
        if (got[i] < std::min(chunk, size - i * chunk))
            break;
    }
    bytes.commit(length);
    return SourceText(std::move(bytes));
}

}  // namespace velquor
