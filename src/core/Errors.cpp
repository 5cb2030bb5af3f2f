// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/Errors.h"

namespace velquor::messages {

// Builds error texts, with each path put in unchanged and unquoted.
std::string cannotOpenFile(const std::string& path) { return "Cannot open file " + path; }

std::string cannotCreateFile(const std::string& path) { return "Cannot create file " + path; }

std::string cannotCreateFileKeptAs(const std::string& path, const std::string& kept)
{
    // Begins with the shorter message, so rewording cannotCreateFile changes this one too.
    return cannotCreateFile(path) + ". The old file is gone; the saved lines are in " + kept;
}

}  // namespace velquor::messages
