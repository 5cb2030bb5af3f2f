#include "velquor/SourceText.h"

#include "velquor/Errors.h"
#include "velquor/LineSplit.h"

#include <cerrno>
#include <cstdlib>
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

void SourceText::FreeBytes::operator()(char* p) const noexcept { std::free(p); }

SourceText SourceText::adopt(std::unique_ptr<char[], FreeBytes> data, std::size_t size)
{
    SourceText source;
    source.data_ = std::move(data);
    source.rawSize_ = size;
    source.textSize_ = textBeforeNul(source.raw()).size();
    return source;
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
    std::unique_ptr<char[], FreeBytes> data(static_cast<char*>(std::malloc(size ? size : 1)));
    if (!data)
        throw Error(messages::outOfMemory);
    const std::size_t got = readFully(fd.get(), data.get(), size);
    return adopt(std::move(data), got);
}

SourceText SourceText::fromBytes(std::string_view bytes)
{
    std::unique_ptr<char[], FreeBytes> data(static_cast<char*>(std::malloc(bytes.size() ? bytes.size() : 1)));
    if (!data)
        throw Error(messages::outOfMemory);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    return adopt(std::move(data), bytes.size());
}

}  // namespace velquor
