// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/ByteBuffer.h"

#include "os/Memory.h"
#include "velquor/Errors.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velquor {

ByteBuffer::~ByteBuffer()
{
    if (data_)
        os::releaseMemory(data_, capacity_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        // Takes over the current block and leaves this object empty; the block is freed when old
        // goes out of scope, after the members are replaced.
        ByteBuffer old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void ByteBuffer::reserve(std::size_t capacity)
{
    if (capacity <= capacity_)
        return;
    std::size_t rounded = capacity;
    char* block = data_ ? os::growMemory(data_, capacity_, rounded) : os::reserveMemory(rounded);
    // Checked before the members change, so a failed request throws with data_ and capacity_ as
    // they were.
    if (!block)
        throw Error(messages::outOfMemory);
    data_ = block;
    capacity_ = rounded;
}

// Doubling keeps repeated small appends from reallocating each time; with size 10 and capacity 16,
// adding 40 asks for 50, not 32.
void ByteBuffer::grow(std::size_t count) { reserve(std::max(size_ + count, capacity_ * 2)); }

void ByteBuffer::append(const char* bytes, std::size_t count)
{
    // Keeps a null data_ or bytes from reaching memcpy when there is nothing to copy.
    if (count == 0)
        return;
    reserveMore(count);
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

}  // namespace velquor
