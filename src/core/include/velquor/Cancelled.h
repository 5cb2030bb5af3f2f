// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way work says it was stopped on the user's wish: by throwing
// Cancelled. It is not a std::exception on purpose: a stop is no failure, so
// nothing that shows failures (the error box catches std::exception) can
// mistake it for one; the command frame ends a stopped command silently.
// Whatever was under way is left as if it had not started, unless its
// contract says otherwise.

namespace velquor {

class Cancelled final {};

}  // namespace velquor
