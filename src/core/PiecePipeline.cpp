// SPDX-License-Identifier: GPL-3.0-or-later
#include "PiecePipeline.h"

#include "velquor/WorkerHook.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace velquor {

namespace {

// What the workers and the caller share; every field under the mutex.
struct Ring {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t claimed = 0;              // pieces handed to a worker so far
    std::size_t consumed = 0;             // pieces taken
    std::vector<std::size_t> readyIndex;  // per slot: the piece it holds, or none
    std::vector<std::size_t> sizes;
    bool stopped = false;
    // The first failure of a worker, or of starting one: it stops the ring.
    std::exception_ptr failure;

    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = std::move(error);
        stopped = true;
        changed.notify_all();
    }
};

constexpr std::size_t none = static_cast<std::size_t>(-1);

}  // namespace

void runPiecePipeline(std::size_t count, std::size_t pieceRoom, const PieceMaker& make, const PieceTaker& take)
{
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    const std::size_t slots = 2 * workers;
    std::vector<std::unique_ptr<char[]>> buffers;
    for (std::size_t i = 0; i < slots; ++i)
        buffers.push_back(std::make_unique<char[]>(pieceRoom));
    Ring ring;
    ring.readyIndex.assign(slots, none);
    ring.sizes.assign(slots, 0);

    // No failure may leave a worker's thread: it would end the process.
    const auto work = [&]() noexcept {
        try {
            for (;;) {
                std::size_t index = 0;
                {
                    std::unique_lock lock(ring.mutex);
                    ring.changed.wait(lock, [&] {
                        return ring.stopped || ring.claimed == count || ring.claimed - ring.consumed < slots;
                    });
                    if (ring.stopped || ring.claimed == count)
                        return;
                    index = ring.claimed++;
                }
                detail::atWorkerStep(WorkerStep::StartingWork);
                // The slot is this worker's alone until it is taken.
                const std::size_t size = make(index, buffers[index % slots].get());
                assert(size <= pieceRoom);
                std::lock_guard lock(ring.mutex);
                ring.sizes[index % slots] = size;
                ring.readyIndex[index % slots] = index;
                ring.changed.notify_all();
            }
        } catch (...) {
            ring.fail(std::current_exception());
        }
    };
    std::vector<std::thread> threads;
    const auto stopAndJoin = [&] {
        {
            std::lock_guard lock(ring.mutex);
            ring.stopped = true;
            ring.changed.notify_all();
        }
        for (std::thread& thread : threads)
            thread.join();
    };
    try {
        threads.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i) {
            detail::atWorkerStep(WorkerStep::StartingThread);
            threads.emplace_back(work);
        }
    } catch (const std::system_error&) {
        if (threads.empty())
            throw;  // no thread at all: nothing to fall back on
    } catch (...) {
        // Out of memory with some workers started: they stop first.
        ring.fail(std::current_exception());
    }

    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t slot = index % slots;
        std::size_t size = 0;
        {
            std::unique_lock lock(ring.mutex);
            ring.changed.wait(lock, [&] { return ring.readyIndex[slot] == index || ring.failure; });
            if (ring.failure)
                break;  // a worker failed: the pieces after it will never come
            size = ring.sizes[slot];
        }
        try {
            take(index, std::string_view(buffers[slot].get(), size));
        } catch (...) {
            stopAndJoin();
            throw;
        }
        std::lock_guard lock(ring.mutex);
        ring.readyIndex[slot] = none;
        ++ring.consumed;
        ring.changed.notify_all();
    }
    stopAndJoin();
    if (ring.failure)
        std::rethrow_exception(ring.failure);
}

}  // namespace velquor
