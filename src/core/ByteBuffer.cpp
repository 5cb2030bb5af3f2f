// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/ByteBuffer.h"

#include "velquor/Errors.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <utility>

namespace velquor {

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;
constexpr std::size_t smallPage = 4096;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

void preferHugePages(char* data, std::size_t capacity)
{
    if (capacity >= hugePage)
        ::madvise(data, capacity, MADV_HUGEPAGE);
}

}  // namespace

ByteBuffer::~ByteBuffer()
{
    if (data_)
        ::munmap(data_, capacity_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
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
    const std::size_t rounded = roundUp(capacity, capacity >= hugePage ? hugePage : smallPage);
    void* block = data_ ? ::mremap(data_, capacity_, rounded, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw Error(messages::outOfMemory);
    data_ = static_cast<char*>(block);
    capacity_ = rounded;
    preferHugePages(data_, capacity_);
}

void ByteBuffer::grow(std::size_t count) { reserve(std::max(size_ + count, capacity_ * 2)); }

void ByteBuffer::append(const char* bytes, std::size_t count)
{
    if (count == 0)
        return;
    reserveMore(count);
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
}

}  // namespace velquor
