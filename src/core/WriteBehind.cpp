// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriteBehind.h"

#include "velquor/Errors.h"
#include "velquor/WorkerHook.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace velquor {

bool WriteBehind::sync(const Stretch& stretch, unsigned flags) const
{
    if (::sync_file_range(fd_, static_cast<off64_t>(stretch.start), static_cast<off64_t>(stretch.length), flags) == 0)
        return true;
    // A waited-for stretch that did not reach the disk: its failure is told
    // here and never again, not even by the closing fsync.
    if (errno == EIO || errno == ENOSPC || errno == EDQUOT)
        throw Error(messages::streamWriteError);
    return false;  // not for this file system (or this kernel): the fsync does it all
}

std::size_t WriteBehind::written(std::size_t bytes, std::size_t textBytes)
{
    written_ += bytes;
    textWriting_ += textBytes;
    if (room() > 0)
        return 0;
    const Stretch full{stretchStart_, written_ - stretchStart_, std::exchange(textWriting_, 0)};
    stretchStart_ = written_;
    detail::atWorkerStep(WorkerStep::StretchWritten);
    paced_ = paced_ && sync(full, SYNC_FILE_RANGE_WRITE);
    if (paced_ && previous_.length > 0)
        paced_ = sync(previous_, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    if (!paced_)
        return std::exchange(previous_, {}).textBytes + full.textBytes;
    return std::exchange(previous_, full).textBytes;
}

}  // namespace velquor
