// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace velquor {

// Takes bytes in order, one piece at a time. A sink that cannot go on throws:
// Error when the bytes cannot be taken (a full disk), Cancelled when the user
// stopped.
using PieceSink = std::function<void(std::string_view piece)>;

// The same, told with each piece how many bytes of the text it was made from.
// A long write is measured in the text it works through: what a character
// becomes differs in size from one code page to another, so the bytes written
// say nothing of how far the work has come.
using TextPieceSink = std::function<void(std::string_view piece, std::size_t textBytes)>;

}  // namespace velquor
