// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A snapshot of one text file's bytes, taken whole at load time, so that later
// changes to the file (or its removal) cannot change or break what was loaded.

#include "velquor/ByteBuffer.h"
#include "velquor/Progress.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velquor {

class SourceText {
public:
    SourceText() = default;

    // Reads the whole regular file at path. Throws Error with
    // "Cannot open file <path>" when it cannot be opened or is not a regular
    // file (a folder, FIFO or device), "Out of memory" when no buffer of its
    // size can be had, "Stream read error" when reading fails midway.
    // Reports how much has been read, and throws Cancelled once progress is
    // cancelled.
    static SourceText load(const std::string& path, Progress* progress = nullptr);

    // Every byte read from the file.
    std::string_view raw() const { return bytes_.view(); }
    // The bytes that make up lines: everything before the first NUL.
    std::string_view text() const { return raw().substr(0, textSize_); }

private:
    explicit SourceText(ByteBuffer bytes);

    ByteBuffer bytes_;
    std::size_t textSize_ = 0;
};

}  // namespace velquor
