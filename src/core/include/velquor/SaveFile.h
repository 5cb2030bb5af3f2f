// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saving without ever losing the file that was there: the bytes go to a new
// file beside the target, which replaces the target only once all of them
// are safely written.

#include "velquor/PieceSink.h"
#include "velquor/Progress.h"

#include <string>
#include <string_view>

namespace velquor {

// Writes bytes to path, exactly, replacing any file there. Throws Error:
// "Cannot create file <path>" when the target cannot be created or replaced
// (missing or unwritable folder, a folder or other non-file in its place, a
// file the user may not write, a read-only file even for root); "Stream
// write error" when the bytes cannot all be written (disk full). On every
// failure the old file is untouched and nothing new is left behind, except
// when the disk fails as the folder is flushed after the rename: the new
// file is in place then. A replaced file keeps its permissions.
void saveFile(const std::string& path, std::string_view bytes);

// The same, for bytes made while they are written: produce hands them to its
// sink in order. When produce throws (Cancelled when the user stopped it),
// the old file is untouched, nothing is left behind, and the exception goes on.
// With progress: advances it by the bytes as the disk takes them, and throws
// Cancelled once it is cancelled, at the latest when the disk has taken the
// stretch of a few tens of megabytes it was writing; a stop asked for once
// every byte is handed on, while the last are flushed, still leaves the old file.
void saveFile(const std::string& path, const std::function<void(const PieceSink&)>& produce,
              Progress* progress = nullptr);
// The same, with the progress measured in the text the bytes were made from.
void saveFile(const std::string& path, const std::function<void(const TextPieceSink&)>& produce,
              Progress* progress = nullptr);

}  // namespace velquor
