// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/InputFile.h"

#include "velquor/Errors.h"
#include "velquor/SystemFault.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor::os {

// Holds one descriptor from construction to destruction and reads through pread, which takes its
// own offset and leaves the shared file position alone, so several threads can call readAt at once
// without a lock.
InputFile::InputFile(const std::string& path)
{
    // O_NONBLOCK so that opening a FIFO with no writer fails the type check
    // below instead of waiting forever for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A constructor that throws never runs the destructor, so the descriptor must be closed
        // here.
        if (fd >= 0)
            ::close(fd);
        throw Error(messages::cannotOpenFile(path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
}

InputFile::~InputFile() { ::close(static_cast<int>(handle_)); }

std::size_t InputFile::readAt(char* into, std::size_t size, std::uint64_t offset) const
{
    std::size_t done = 0;
    // One pread may return less than asked: if 100 bytes are wanted and 60 come, the next asks for
    // 40 at offset + 60.
    while (done < size) {
        const int fault = detail::systemFault(SystemCall::read);
        if (fault)
            errno = fault;
        const ssize_t n =
            fault ? -1
                  : ::pread(static_cast<int>(handle_), into + done, size - done, static_cast<off_t>(offset + done));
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

}  // namespace velquor::os
