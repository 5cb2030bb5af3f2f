// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A growable block of bytes for lists of a gigabyte. New memory is the
// expensive part of loading and picking (every fresh page costs a fault), so
// large blocks ask the kernel for huge pages, and growth remaps the block in
// place of copying it.

#include <cassert>
#include <cstddef>
#include <string_view>

namespace velquor {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Throws Error("Out of memory") when the memory cannot be had.
    void reserve(std::size_t capacity);
    void append(const char* bytes, std::size_t count);
    // Room for count more bytes at end(), growing as append does.
    void reserveMore(std::size_t count)
    {
        if (size_ + count > capacity_)
            grow(count);
    }
    // Room for count more bytes at end(), to be filled and then committed.
    char* end() { return data_ + size_; }
    void commit(std::size_t count)
    {
        assert(count <= capacity_ - size_);
        size_ += count;
    }
    // Empties the block, keeping its memory for what comes next.
    void clear() { size_ = 0; }

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

private:
    void grow(std::size_t count);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace velquor
