// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/SourceText.h"

#include "velquor/Errors.h"
#include "velquor/LineSplit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads up to size bytes; a file that shrank since fstat yields fewer.
std::size_t readFully(int fd, char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, into + done, size - done);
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

SourceText::SourceText(ByteBuffer bytes)
    : bytes_(std::move(bytes)), textSize_(textBeforeNul(bytes_.view()).size())
{
}

SourceText SourceText::load(const std::string& path)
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
    bytes.commit(readFully(fd.get(), bytes.end(), size));
    return SourceText(std::move(bytes));
}

SourceText SourceText::fromBytes(std::string_view raw)
{
    ByteBuffer bytes;
    bytes.append(raw.data(), raw.size());
    return SourceText(std::move(bytes));
}

}  // namespace velquor
