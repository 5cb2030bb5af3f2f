// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/Errors.h"

namespace velquor::messages {

std::string cannotOpenFile(const std::string& path) { return "Cannot open file " + path; }

std::string cannotCreateFile(const std::string& path) { return "Cannot create file " + path; }

}  // namespace velquor::messages
