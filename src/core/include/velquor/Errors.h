// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The failures a command can end in. Their texts are what the user reads in the
// error box, so they are kept word for word in one place.

#include <stdexcept>
#include <string>

namespace velquor {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace messages {
inline constexpr const char* outOfMemory = "Out of memory";
inline constexpr const char* streamReadError = "Stream read error";
inline constexpr const char* streamWriteError = "Stream write error";
inline constexpr const char* unableToInsertLine = "Unable to insert a line";

std::string cannotOpenFile(const std::string& path);
std::string cannotCreateFile(const std::string& path);
// A save that could not put its file in place after the system had taken
// the old one away: where the saved lines are kept instead.
std::string cannotCreateFileKeptAs(const std::string& path, const std::string& kept);
}  // namespace messages

}  // namespace velquor
