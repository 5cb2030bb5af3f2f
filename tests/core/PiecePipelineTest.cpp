// SPDX-License-Identifier: GPL-3.0-or-later
#include "PiecePipeline.h"
#include "WorkerFault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using velquor::runSlotPipeline;

namespace {

// Checks a pipeline whose pieces are made into a ring of slots, by workers or by the caller, and
// then taken in index order. Each slot records its piece number and the thread that made it, so
// the taking step can tell a wrong or overwritten slot and who did the work. HeldPiece blocks a
// worker inside a piece, which fixes the timing where a test needs the caller to make the next
// one. The tests go from plain runs over many sizes to a system without threads and to failures
// midway.
struct Slot {
    std::size_t piece = 0;
    std::thread::id madeOn;
};

// A worker's piece that waits until the caller's thread has started on a
// later one, or a few seconds, so that a caller that only waits shows as
// pieces it did not make. The caller starts waiting for pieces once the
// worker holds its piece.
class HeldPiece {
public:
    // Announces the hold before waiting, so that waitTillHeld can return. The wait gives up the
    // mutex, and a release that came earlier is seen through the flag. After five seconds it goes
    // on regardless, so the test fails instead of hanging.
    void hold()
    {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return released_; });
    }
    // May be called again for later pieces: the flag stays set once it is set.
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Returns at once if the worker already holds its piece, and after five seconds at the latest.
    void waitTillHeld()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return held_; });
    }

private:
    // Guards both flags.
    std::mutex mutex_;
    // Shared by both waits, each of which checks its own flag on waking.
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace

TEST(PiecePipeline, EveryPieceComesOnceInOrderWhateverTheWorkersAndSlots)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (const velquor::WhileWaiting whileWaiting : {velquor::WhileWaiting::wait, velquor::WhileWaiting::make})
        for (const std::size_t workers : {1, 2, 3})
            for (const std::size_t slots : {1, 2, 6})
                for (const std::size_t count : {0, 1, 7, 50}) {
                    SCOPED_TRACE(std::string(whileWaiting == velquor::WhileWaiting::make ? "making" : "waiting") + ", "
                                 + std::to_string(workers) + " workers, " + std::to_string(slots) + " slots, "
                                 + std::to_string(count) + " pieces");
                    // With more pieces than slots, such as 50 over 2, slots are used again, so the
                    // piece number shows whether one was refilled before it was taken.
                    std::vector<Slot> ring(slots);
                    std::vector<std::size_t> taken;
                    runSlotPipeline(
                        count, workers, std::span<Slot>(ring),
                        [](std::size_t index, Slot& slot) {
                            slot = {index, std::this_thread::get_id()};
                        },
                        [&](std::size_t index, Slot& slot) {
                            EXPECT_EQ(slot.piece, index);
                            // Only when the caller merely waits is the maker certain to be a
                            // worker; when it makes pieces too, either may have made this one.
                            if (whileWaiting == velquor::WhileWaiting::wait) {
                                EXPECT_NE(slot.madeOn, caller) << "the caller took a core the workers have";
                            }
                            taken.push_back(index);
                        },
                        {}, whileWaiting);
                    // Comparing with 0 to count - 1 catches a missing, repeated or misplaced piece
                    // at once, and for no pieces expects nothing taken.
                    std::vector<std::size_t> expected(count);
                    for (std::size_t i = 0; i < count; ++i)
                        expected[i] = i;
                    EXPECT_EQ(taken, expected);
                }
}

TEST(PiecePipeline, TheCallerMakesTheNextPiecesWhileTheOneItWaitsForIsMade)
{
    const std::thread::id caller = std::this_thread::get_id();
    HeldPiece first;
    std::vector<Slot> ring(4);
    std::vector<std::thread::id> madeOn;
    runSlotPipeline(
        6, 1, std::span<Slot>(ring),
        [&](std::size_t index, Slot& slot) {
            // The single worker stops inside piece 0 until the caller makes a piece. The caller
            // itself must never hold, as nobody would be left to release it.
            if (std::this_thread::get_id() == caller)
                first.release();
            else if (index == 0)
                first.hold();
            slot = {index, std::this_thread::get_id()};
        },
        [&](std::size_t, Slot& slot) { madeOn.push_back(slot.madeOn); }, [&] { first.waitTillHeld(); },
        velquor::WhileWaiting::make);
    // Stops the test here on a wrong count, since the next lines index into the list.
    ASSERT_EQ(madeOn.size(), 6U);
    EXPECT_NE(madeOn[0], caller);
    // Piece 1 can only be the caller's, because the one worker is still inside piece 0. Later
    // pieces may come from either thread, so they are not checked.
    EXPECT_EQ(madeOn[1], caller) << "the caller waited for the first piece with nothing to do";
}

// A system out of threads: the caller makes every piece, whether or not it
// was to leave the cores to workers.
TEST(PiecePipeline, WithNoThreadToBeHadTheCallerMakesEveryPiece)
{
    const std::thread::id caller = std::this_thread::get_id();
    // Throws what std::thread throws when the system has no thread to give.
    velquor::setWorkerHook([](velquor::WorkerStep step) {
        if (step == velquor::WorkerStep::StartingThread)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    for (const velquor::WhileWaiting whileWaiting : {velquor::WhileWaiting::wait, velquor::WhileWaiting::make}) {
        SCOPED_TRACE(whileWaiting == velquor::WhileWaiting::make ? "making" : "waiting");
        std::vector<Slot> ring(3);
        std::vector<std::size_t> taken;
        runSlotPipeline(
            7, 2, std::span<Slot>(ring),
            [](std::size_t index, Slot& slot) {
                slot = {index, std::this_thread::get_id()};
            },
            [&](std::size_t index, Slot& slot) {
                EXPECT_EQ(slot.piece, index);
                EXPECT_EQ(slot.madeOn, caller);
                taken.push_back(index);
            },
            {}, whileWaiting);
        EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
    }
    // The hook would otherwise stay in place for the tests that run after this one.
    velquor::setWorkerHook(nullptr);
}

TEST(PiecePipeline, AFailureComesAfterThePiecesBeforeItWhoeverMadeThem)
{
    const std::thread::id caller = std::this_thread::get_id();
    const struct {
        const char* name;
        std::size_t workers;
        bool callerFails;  // else the StartingThread step fails as given
        // Counted from 1; 0 where the caller fails, as no fault is set up then.
        int failingStart;
        std::size_t takenBefore;
    } cases[] = {
        // The worker holds the first piece until the caller fails on the second.
        {"a piece the caller makes", 1, true, 0, 1},
        {"starting the first worker", 2, false, 1, 0},
        {"starting the second worker, one running", 2, false, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPiece first;
        // Filled only in the cases where a start fails, and declared outside the try block so that
        // it lasts through the whole run.
        std::optional<WorkerFault> fault;
        if (!c.callerFails)
            fault.emplace(velquor::WorkerStep::StartingThread, c.failingStart);
        std::vector<Slot> ring(4);
        std::size_t taken = 0;
        bool thrown = false;
        try {
            runSlotPipeline(
                8, c.workers, std::span<Slot>(ring),
                [&](std::size_t index, Slot& slot) {
                    // The worker holds piece 0, so the first piece the caller makes is piece 1. It
                    // releases the worker before throwing, or piece 0 would only finish after the
                    // five seconds. Piece 0 must still be taken before the exception comes out,
                    // which gives the count of 1.
                    if (c.callerFails && std::this_thread::get_id() == caller) {
                        first.release();
                        throw std::bad_alloc();
                    }
                    if (c.callerFails && index == 0)
                        first.hold();
                    slot.piece = index;
                },
                [&](std::size_t index, Slot& slot) {
                    EXPECT_EQ(slot.piece, index);
                    ++taken;
                },
                [&] {
                    if (c.callerFails)
                        first.waitTillHeld();
                },
                velquor::WhileWaiting::make);
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown);
        if (c.callerFails) {
            EXPECT_EQ(taken, c.takenBefore);
        } else {
            // After a failed start only this much is asked: not all eight pieces were taken.
            EXPECT_LT(taken, 8U);
        }
    }
}
