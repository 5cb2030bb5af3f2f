// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picking: every line of a text that contains a fragment, byte for byte and
// case-sensitive, in file order, repeats kept, each followed by CR LF.

#include "velquor/ByteBuffer.h"

#include <string_view>

namespace velquor {

// text holds no NUL (see textBeforeNul); its lines end in CR LF, CR or LF.
// An empty fragment, or one holding CR, LF or NUL, picks nothing: no line can
// contain those bytes. The result is what testing each line in turn would
// give, but found by searching the whole text and widening each hit to its line.
ByteBuffer pickLines(std::string_view text, std::string_view fragment);

}  // namespace velquor
