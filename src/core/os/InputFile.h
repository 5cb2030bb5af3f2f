// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list file open for reading from several threads at once. Other programs
// may keep it open, write it, rename or remove it meanwhile: what is read is
// what the file held when each piece was read.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velquor::os {

class InputFile {
public:
    // Opens the regular file at path (UTF-8). Throws Error with
    // "Cannot open file <path>" when it cannot be opened or is no regular
    // file (a folder, a pipe, a device).
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads up to size bytes from offset on; fewer where the file ends
    // (it may have shrunk since it was opened). Throws Error("Stream read
    // error") when the system fails to read it.
    std::size_t readAt(char* into, std::size_t size, std::uint64_t offset) const;

private:
    std::intptr_t handle_;
    std::uint64_t size_ = 0;
};

}  // namespace velquor::os
