// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a list is read line by line (see MixedLines.h), judged when it is
// opened, beside its code page.

#include "velquor/CodePage.h"

#include <optional>
#include <string_view>

namespace velquor {

// The legacy page of a list whose lines mix UTF-8 with a single-byte code
// page, or nothing for a list read in one code page. Mixed only when both
// kinds of line are a real share of the lines with non-ASCII bytes, and the
// lines that are not UTF-8 read as letters in their page: a UTF-8 list with
// a few stray bytes stays UTF-8. Reads a bounded sample.
std::optional<CodePage> detectMixedLines(std::string_view text);

}  // namespace velquor
