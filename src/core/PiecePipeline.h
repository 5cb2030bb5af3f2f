// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making pieces on worker threads while the caller's thread hands them on:
// the work is cut into numbered pieces, the workers make them into a small
// ring of slots whose memory serves piece after piece (in the cache, for
// bytes to save; reused, for text to show, as fresh memory costs more than
// making it), and the caller takes each in order; where the workers leave
// it a core, the caller makes the next piece a slot is free for while the
// one it waits for is not made.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace velquor {

// What the caller does while the piece it is to take next is not made.
enum class WhileWaiting {
    wait,  // the workers have every core
    make,  // the workers leave a core to the caller, as taking does not fill it
};

namespace detail {

// Told a piece and the slot of the ring it is made in.
using RingStep = std::function<void(std::size_t index, std::size_t slot)>;

// The ring behind runSlotPipeline, on slots slots (at least one); started is
// called on the caller's thread once the workers are started, before it
// waits for the first piece.
void runRing(std::size_t count, std::size_t workers, std::size_t slots, const RingStep& make, const RingStep& take,
             const std::function<void()>& started, WhileWaiting whileWaiting);

}  // namespace detail

// Makes pieces 0 to count - 1 on workers threads (and on the caller's while
// it waits, with WhileWaiting::make), piece index into
// slots[index % slots.size()], and hands each to take on the caller's thread
// in order; a slot is made again only once it is taken, so no more than
// slots.size() pieces are alive at once. started, if set, runs on the
// caller's thread while the first pieces are made. Where the system has no
// thread to give, the workers started make do, and with none at all the
// caller makes every piece. What take or started throws, or else the first
// failure of make (on a worker or the caller's thread) or of starting the
// workers (memory), is thrown on once every worker has stopped; the pieces
// before one that failed are taken first, those handed out before a worker
// could not be started too.
template <typename Slot, typename Make, typename Take>
void runSlotPipeline(std::size_t count, std::size_t workers, std::span<Slot> slots, Make&& make, Take&& take,
                     const std::function<void()>& started = {}, WhileWaiting whileWaiting = WhileWaiting::wait)
{
    detail::runRing(
        count, workers, slots.size(), [&](std::size_t index, std::size_t slot) { make(index, slots[slot]); },
        [&](std::size_t index, std::size_t slot) { take(index, slots[slot]); }, started, whileWaiting);
}

// Makes piece index into `into`, which has room for pieceRoom bytes, and
// returns how many bytes it wrote. Called from several threads at once, each
// time for another piece.
using PieceMaker = std::function<std::size_t(std::size_t index, char* into)>;

// Takes piece index, in order.
using PieceTaker = std::function<void(std::size_t index, std::string_view piece)>;

// Makes pieces 0 to count - 1 of bytes on every core, in a ring of buffers
// that stays in the cache, and hands each to take in order; failures as
// runSlotPipeline's.
void runPiecePipeline(std::size_t count, std::size_t pieceRoom, const PieceMaker& make, const PieceTaker& take);

}  // namespace velquor
