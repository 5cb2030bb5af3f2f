// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriteBehind.h"

#include "velquor/Errors.h"
#include "velquor/WorkerHook.h"

#include <utility>

namespace velquor {

bool WriteBehind::send(const Stretch& stretch, bool wait) const
{
    switch (file_.sendToDisk(stretch.start, stretch.length, wait)) {
    case os::NewFile::Sent::yes: return true;
    case os::NewFile::Sent::notHere: return false;  // the fsync does it all
    case os::NewFile::Sent::diskFailed:
        // A waited-for stretch that did not reach the disk: its failure is
        // told here and never again, not even by the closing fsync.
        throw Error(messages::streamWriteError);
    }
    return false;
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
    paced_ = paced_ && send(full, false);
    if (paced_ && previous_.length > 0)
        paced_ = send(previous_, true);
    if (!paced_)
        return std::exchange(previous_, {}).textBytes + full.textBytes;
    return std::exchange(previous_, full).textBytes;
}

}  // namespace velquor
