// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A way for tests to make the system's calls behind a save or a list's read
// fail as a real system fails them (a full disk, a virus scanner holding the
// fresh file, a rename the file system refuses, a stretch of the list locked
// by another program), on either system: before each such call
// the hook is asked, and where it answers with an error code, the call is
// not made and fails with that code as the system's own would (errno's on
// POSIX, GetLastError's on Windows). The hook may also change the files
// first, to leave them as the system documents for that failure. Unset, as
// in the program, it costs a load at each call.

namespace velquor {

enum class SystemCall {
    read,     // a stretch of a list read (from any of the threads reading it)
    write,    // a stretch of the new file written
    flush,    // the new file waited for on the disk
    close,    // the new file closed
    replace,  // the new file put in the target's place (rename; ReplaceFileW)
    move,     // the new file moved to the target's path (MoveFileExW; Windows only)
    setMode,  // the new file given the old one's permission bits (fchmod; POSIX only)
};

// Returns 0 to let the call be made, or the error code it fails with.
using SystemFault = int (*)(SystemCall call);

// Sets the hook from now on; nullptr removes it.
void setSystemFault(SystemFault fault);

namespace detail {
// The hook's answer for call, or 0 when no hook is set.
int systemFault(SystemCall call);
}  // namespace detail

}  // namespace velquor
