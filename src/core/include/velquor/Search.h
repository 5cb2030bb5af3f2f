#pragma once
// Substring search over a large buffer, the hot loop of every pick.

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
};

}  // namespace velquor
