// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>

namespace velquor {

// Takes bytes in order, one piece at a time. A sink that cannot go on throws:
// Error when the bytes cannot be taken (a full disk), Cancelled when the user
// stopped.
using PieceSink = std::function<void(std::string_view piece)>;

}  // namespace velquor
