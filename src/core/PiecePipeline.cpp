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

constexpr std::size_t none = static_cast<std::size_t>(-1);

// What the workers and the caller share; every field under the mutex.
struct Ring {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t claimed = 0;              // pieces handed to a worker so far
    std::size_t consumed = 0;             // pieces taken
    std::vector<std::size_t> readyIndex;  // per slot: the piece it holds, or none
    bool stopped = false;
    // The first failure of a worker, or of starting one: it stops the ring.
    std::exception_ptr failure;
    // The first piece that failed: the pieces before it still come.
    std::size_t failedPiece = none;

    void fail(std::exception_ptr error, std::size_t piece)
    {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = std::move(error);
        failedPiece = std::min(failedPiece, piece);
        stopped = true;
        changed.notify_all();
    }
    // Whether piece index will never be made: a failure came first and
    // stopped the ring before it was handed out, or it failed, or one
    // before it did.
    bool neverComes(std::size_t index) const { return failure && (index >= claimed || index >= failedPiece); }
    // Whether a piece is left to make, with a slot free for it.
    bool canHandOut(std::size_t count, std::size_t slots) const
    {
        return !stopped && claimed < count && claimed - consumed < slots;
    }
};

}  // namespace

namespace detail {

void runRing(std::size_t count, std::size_t workers, std::size_t slots, const RingStep& make, const RingStep& take,
             const std::function<void()>& started, WhileWaiting whileWaiting)
{
    assert(slots >= 1);
    workers = std::max<std::size_t>(1, std::min(workers, count));
    Ring ring;
    ring.readyIndex.assign(slots, none);

    // No failure may leave a worker's thread: it would end the process.
    const auto work = [&]() noexcept {
        std::size_t index = none;  // the piece this worker makes
        try {
            for (;;) {
                {
                    std::unique_lock lock(ring.mutex);
                    ring.changed.wait(
                        lock, [&] { return ring.stopped || ring.claimed == count || ring.canHandOut(count, slots); });
                    if (ring.stopped || ring.claimed == count)
                        return;
                    index = ring.claimed++;
                }
                detail::atWorkerStep(WorkerStep::StartingWork);
                // The slot is this worker's alone until it is taken.
                make(index, index % slots);
                std::lock_guard lock(ring.mutex);
                ring.readyIndex[index % slots] = index;
                index = none;
                ring.changed.notify_all();
            }
        } catch (...) {
            ring.fail(std::current_exception(), index);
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
        // No more threads to be had: with none at all, this thread makes
        // every piece itself below, as it waits for each.
    } catch (...) {
        // Out of memory with some workers started: they stop first.
        ring.fail(std::current_exception(), none);
    }

    // Waits for piece index, making the next pieces meanwhile, as a worker
    // does, while there are any to hand out and the workers leave this
    // thread a core: where taking a piece costs about as much as making one,
    // as for a box on two cores, the workers and this thread keep every core
    // at work between them. False once piece index will never come.
    const bool makes = whileWaiting == WhileWaiting::make || threads.empty();
    const auto makeWhileWaiting = [&](std::size_t index) {
        const std::size_t slot = index % slots;
        for (;;) {
            std::size_t own = none;
            {
                std::unique_lock lock(ring.mutex);
                // A piece handed out before a failure is still made: the
                // pieces before the one that failed are taken in order all
                // the same, however the workers raced.
                ring.changed.wait(lock, [&] {
                    return ring.readyIndex[slot] == index || ring.neverComes(index)
                           || (makes && ring.canHandOut(count, slots));
                });
                if (ring.readyIndex[slot] == index)
                    return true;
                if (ring.neverComes(index))
                    return false;
                own = ring.claimed++;
            }
            // Failing as a worker fails: the pieces before this one still come.
            try {
                detail::atWorkerStep(WorkerStep::StartingWork);
                make(own, own % slots);
            } catch (...) {
                ring.fail(std::current_exception(), own);
                continue;
            }
            std::lock_guard lock(ring.mutex);
            ring.readyIndex[own % slots] = own;
        }
    };

    try {
        if (started) {
            bool failed = false;
            {
                std::lock_guard lock(ring.mutex);
                failed = static_cast<bool>(ring.failure);
            }
            if (!failed)
                started();
        }
        for (std::size_t index = 0; index < count; ++index) {
            const std::size_t slot = index % slots;
            if (!makeWhileWaiting(index))
                break;
            take(index, slot);
            std::lock_guard lock(ring.mutex);
            ring.readyIndex[slot] = none;
            ++ring.consumed;
            ring.changed.notify_all();
        }
    } catch (...) {
        stopAndJoin();
        throw;
    }
    stopAndJoin();
    if (ring.failure)
        std::rethrow_exception(ring.failure);
}

}  // namespace detail

void runPiecePipeline(std::size_t count, std::size_t pieceRoom, const PieceMaker& make, const PieceTaker& take)
{
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    std::vector<Buffer> buffers(2 * workers);
    for (Buffer& buffer : buffers)
        buffer.bytes = std::make_unique<char[]>(pieceRoom);
    runSlotPipeline(
        count, workers, std::span<Buffer>(buffers),
        [&](std::size_t index, Buffer& buffer) {
            buffer.size = make(index, buffer.bytes.get());
            assert(buffer.size <= pieceRoom);
        },
        [&](std::size_t index, Buffer& buffer) { take(index, std::string_view(buffer.bytes.get(), buffer.size)); });
}

}  // namespace velquor
