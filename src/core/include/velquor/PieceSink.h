// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>

namespace velquor {

// Takes bytes in order, one piece at a time; returns false to stop.
using PieceSink = std::function<bool(std::string_view piece)>;

}  // namespace velquor
