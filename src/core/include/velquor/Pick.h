// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picking: every line of a text that contains a fragment, byte for byte and
// case-sensitive, in file order, repeats kept, each followed by CR LF.

#include "velquor/ByteBuffer.h"
#include "velquor/Progress.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velquor {

// text holds no NUL (see textBeforeNul); its lines end as velquor/LineEnd.h
// says. An empty fragment, or one holding CR, LF or NUL, picks nothing: no
// line can contain those bytes. The result is what testing each line in turn
// would give, but found by searching the whole text and widening each hit to
// its line. It comes cut at line ends into `threads` consecutive parts that
// are picked at once, each on a thread of its own, to be joined in order.
// Reports how much of the text has been searched, and throws Cancelled once
// progress is cancelled.
std::vector<ByteBuffer> pickLineParts(std::string_view text, std::string_view fragment, std::size_t threads,
                                      Progress* progress = nullptr);

// Whether a line (without its line end) that holds a fragment is picked.
using LineCheck = std::function<bool(std::string_view line)>;

// The same for several fragments at once (a typed fragment's bytes in each
// encoding of a list that mixes them): every line that holds any of them,
// once, in file order; with lineHolds, only those it says yes to (it is
// called on several threads at once).
std::vector<ByteBuffer> pickLineParts(std::string_view text, std::span<const std::string> fragments,
                                      std::size_t threads, Progress* progress = nullptr,
                                      const LineCheck& lineHolds = {});

// How many threads a pick of a text of this size is worth.
std::size_t pickThreads(std::size_t textSize);

}  // namespace velquor
