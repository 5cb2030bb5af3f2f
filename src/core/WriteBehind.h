// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping the disk in step with a long write. Left to itself, the kernel
// gathers gigabytes of a big file in memory and writes most of them only in
// the closing fsync, while the work looks done and a stop goes unheard. Here
// each stretch of the file is sent to the disk once it is written, and the
// stretch before it waited for: little is left for the fsync, and the write
// can be measured, and stopped, as the disk takes it.

#include "os/NewFile.h"

#include <cstddef>

namespace velquor {

class WriteBehind {
public:
    // A few tens of megabytes: a fraction of a second of a disk's writing,
    // and far more than a call to the kernel costs.
    static constexpr std::size_t stretchSize = std::size_t(32) << 20;

    // For the file, written from its start.
    explicit WriteBehind(os::NewFile& file) : file_(file) {}

    // How many bytes may be written before the current stretch is full.
    std::size_t room() const { return stretchStart_ + stretchSize - written_; }

    // Notes bytes just written at the end of the file, made from textBytes of
    // a text. Once they fill the stretch, sends it to the disk and waits for
    // the one before. Returns how many bytes of the text are newly on the disk
    // (where the file system cannot be told, on their way to it). Throws
    // Error("Stream write error") when the disk failed to write them.
    std::size_t written(std::size_t bytes, std::size_t textBytes);

    // The bytes of the text not yet counted as on the disk: all of them are
    // once the file is synced.
    std::size_t textLeft() const { return previous_.textBytes + textWriting_; }

private:
    struct Stretch {
        std::size_t start = 0;
        std::size_t length = 0;
        std::size_t textBytes = 0;
    };
    // Hands a stretch to the disk; false when the system or the file system
    // has no such call.
    bool send(const Stretch& stretch, bool wait) const;

    os::NewFile& file_;
    bool paced_ = true;
    std::size_t written_ = 0;
    std::size_t stretchStart_ = 0;
    std::size_t textWriting_ = 0;  // of the stretch being written
    Stretch previous_;             // sent to the disk and not yet waited for
};

}  // namespace velquor
