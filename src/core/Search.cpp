#include "velquor/Search.h"

#include <cstring>

namespace velquor {

FragmentFinder::FragmentFinder(std::string_view needle) : needle_(needle) {}

const char* FragmentFinder::find(const char* from, const char* end) const
{
    if (from >= end)
        return nullptr;
    return static_cast<const char*>(
        ::memmem(from, static_cast<std::size_t>(end - from), needle_.data(), needle_.size()));
}

}  // namespace velquor
