// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A way for tests to make work spread over threads fail where memory could
// run out on a real machine: as a worker thread is started, and as each
// worker's job or piece begins. The hook may throw (std::bad_alloc, say),
// and that failure must reach the caller like any other; or it may hold the
// work, or stop it, at a chosen moment. Unset, as in the program, it costs a
// load at each of those points.

namespace velquor {

enum class WorkerStep {
    StartingThread,  // on the caller's thread, before each worker thread starts
    StartingWork,    // on whichever thread runs it, before each job or piece
    StretchWritten,  // on the saving thread, once each stretch of a big file is written, before it waits for the disk
};

using WorkerHook = void (*)(WorkerStep step);

// Sets the hook every thread calls from now on; nullptr removes it.
void setWorkerHook(WorkerHook hook);

namespace detail {
// Calls the hook, if one is set.
void atWorkerStep(WorkerStep step);
}  // namespace detail

}  // namespace velquor
