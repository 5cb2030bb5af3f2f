// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running one job on several threads at once.

#include "velquor/WorkerHook.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velquor {

// How many threads a job over size bytes deserves: every core for big
// inputs, one where starting threads costs more than it saves.
inline std::size_t threadsFor(std::size_t size)
{
    constexpr std::size_t worthASecondThread = std::size_t(8) << 20;
    if (size < worthASecondThread)
        return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
}

// Calls job(index) for index 0 to count - 1 (count at least 1), each on a
// thread of its own (index 0 on the caller's), and waits for all. Where no more threads can be
// had, the caller's thread does the rest. Any other failure, in a job or
// while the threads are started (memory running out), is thrown on, the
// first one only, once every thread started has finished: a thread left
// running would end the process as its std::thread is destroyed.
template <typename Job>
void runOnThreads(std::size_t count, Job&& job)
{
    assert(count >= 1);
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto fail = [&](std::exception_ptr error) {
        std::lock_guard lock(failureMutex);
        if (!failure)
            failure = std::move(error);
    };
    const auto guarded = [&](std::size_t index) noexcept {
        try {
            detail::atWorkerStep(WorkerStep::StartingWork);
            job(index);
        } catch (...) {
            fail(std::current_exception());
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    bool startFailed = false;
    try {
        threads.reserve(count > 0 ? count - 1 : 0);
        for (; started < count; ++started) {
            detail::atWorkerStep(WorkerStep::StartingThread);
            threads.emplace_back(guarded, started);
        }
    } catch (const std::system_error&) {
        // no more threads to be had: the caller's does the rest
    } catch (...) {
        startFailed = true;
        fail(std::current_exception());
    }
    if (!startFailed) {
        guarded(0);
        for (std::size_t index = started; index < count; ++index)
            guarded(index);
    }
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace velquor
