// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saving replaces a file only once its new bytes are whole on the disk: they
// go into a new file beside the target, which then takes the target's place
// in one step. A failure at any point leaves the old file as it was.

#include <cstdint>
#include <string>
#include <string_view>

namespace velquor::os {

// What a save may do at the path it saves to (links followed).
enum class Target {
    absent,       // nothing there: a new file is made
    replaceable,  // a regular file the user may write
    refused,      // a folder, a device, or a file the user may not write
};
Target examineTarget(const std::string& target);

// The path a save writes to: path itself, or, where path is a link, the file
// the link leads to, so that saving through a link replaces that file and
// keeps the link. Empty when links lead round in a circle.
std::string resolveLinks(const std::string& path);

class NewFile {
public:
    // Creates a new file in target's folder, with a name nothing else has.
    // Where the target exists, the new file takes its owner and permissions.
    // created() tells whether it could be made.
    explicit NewFile(const std::string& target);
    // Removes the file unless it took the target's place.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool created() const;
    bool write(std::string_view bytes);

    enum class Sent { yes, notHere, diskFailed };
    // Hands the stretch of the file written so far to the disk without
    // waiting for it, or, with wait, also waits until the disk has it.
    // notHere: the system or the file system has no such call (the final
    // sync does it all).
    Sent sendToDisk(std::uint64_t start, std::uint64_t length, bool wait);
    // Waits until the whole file is on the disk.
    bool sync();
    bool close();
    // The file takes the target's place (closed first). False leaves the
    // old file in place, unless keptAt() says otherwise.
    bool replace(const std::string& target);
    // Where a replace that failed halfway (the old file gone from the
    // target's name, the new one unable to take it) left the new file, kept
    // there; empty when the old file is in place.
    const std::string& keptAt() const { return keptAt_; }

private:
    std::string path_;
    std::intptr_t handle_;
    bool kept_ = false;
    std::string keptAt_;
};

// Makes a replacement in the target's folder last where the system needs
// that done apart from the file (a POSIX folder is synced). Throws
// Error("Stream write error") when the disk fails at it.
void keepReplacement(const std::string& target);

}  // namespace velquor::os
