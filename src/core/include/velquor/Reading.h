// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "velquor/CodePage.h"

namespace velquor {

// How a list's bytes are read: all in one code page, or line by line, UTF-8
// lines and lines each in its own single-byte page, codePage deciding a
// line's page in doubt (velquor/MixedLines.h).
struct Reading {
    CodePage codePage = CodePage::Utf8;
    bool byLine = false;
    friend bool operator==(const Reading&, const Reading&) = default;
};

}  // namespace velquor
