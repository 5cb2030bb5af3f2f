// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Substring search over a large buffer, the hot loop of every pick.

#include <cstddef>
#include <string_view>

namespace velquor {

class FragmentFinder {
public:
    // needle must not be empty and must outlive the finder.
    explicit FragmentFinder(std::string_view needle);

    // The first occurrence of the needle that lies wholly in [from, end), or
    // nullptr when there is none.
    const char* find(const char* from, const char* end) const;

private:
    std::string_view needle_;
    // Offsets in the needle of its two rarest bytes (by how often they occur
    // in ordinary text): the vector prefilter looks for both at once, which
    // is rare even where each byte alone is common.
    std::size_t rare1_ = 0;
    std::size_t rare2_ = 0;
};

}  // namespace velquor
