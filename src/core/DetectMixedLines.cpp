// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/DetectMixedLines.h"

#include "velquor/DetectCodePage.h"

namespace velquor {

// Runs the full code page judgement and hands on only its by-line part.
std::optional<CodePage> detectMixedLines(std::string_view text) { return judgeCodePage(text).byLine; }

}  // namespace velquor
