// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making bytes on every core while the caller's thread hands them on: the
// work is cut into numbered pieces, worker threads make them into a small
// ring of buffers that stays in the cache, and the caller gives each to the
// sink in order.

#include <cstddef>
#include <functional>
#include <string_view>

namespace velquor {

// Makes piece index into `into`, which has room for pieceRoom bytes, and
// returns how many bytes it wrote. Called from several threads at once, each
// time for another piece.
using PieceMaker = std::function<std::size_t(std::size_t index, char* into)>;

// Takes piece index, in order.
using PieceTaker = std::function<void(std::size_t index, std::string_view piece)>;

// Makes pieces 0 to count - 1 and hands each to take in order. What take
// throws, or else the first failure of make or of starting the workers, is
// thrown on once every worker has stopped.
void runPiecePipeline(std::size_t count, std::size_t pieceRoom, const PieceMaker& make, const PieceTaker& take);

}  // namespace velquor
