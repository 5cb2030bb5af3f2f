// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running one job on several threads at once.

#include <algorithm>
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

// Calls job(index) for index 0 to count - 1, each on a thread of its own
// (index 0 on the caller's), and waits for all. Rethrows the first failure,
// after every thread has finished.
template <typename Job>
void runOnThreads(std::size_t count, Job&& job)
{
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto guarded = [&](std::size_t index) {
        try {
            job(index);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    for (; started < count; ++started) {
        try {
            threads.emplace_back(guarded, started);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the caller's does the rest
        }
    }
    guarded(0);
    for (std::size_t index = started; index < count; ++index)
        guarded(index);
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace velquor
