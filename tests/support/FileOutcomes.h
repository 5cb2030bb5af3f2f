// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a save or a load of a path ends, as the user reads it, and what a
// folder holds afterwards: what every test of files checks, on each system.

#include "TempDir.h"

#include <velquor/Errors.h>
#include <velquor/SaveFile.h>
#include <velquor/SourceText.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The save's error text, or "(saved)".
inline std::string saveError(const std::string& path, std::string_view bytes)
{
    try {
        velquor::saveFile(path, bytes);
    } catch (const velquor::Error& error) {
        return error.what();
    }
    return "(saved)";
}

// The load's error text, or "(loaded)".
inline std::string loadError(const std::string& path)
{
    try {
        velquor::SourceText::load(path);
    } catch (const velquor::Error& error) {
        return error.what();
    }
    return "(loaded)";
}

// The names in folder, sorted, as UTF-8: what a failed save left behind.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}
