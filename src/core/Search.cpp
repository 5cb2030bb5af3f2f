// SPDX-License-Identifier: GPL-3.0-or-later
#include "velquor/Search.h"

#include "os/FindBytes.h"

#include <cassert>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velquor {

namespace {

// How common a byte is in address lists and text: higher is more common.
int commonness(unsigned char byte)
{
    static constexpr std::string_view byFrequency =
        "ZQJXKVBPYGFWMUCLDRHSNIOATE.@-_0123456789qjxzkvbpygfwmucldrhsnioate ";
    const std::size_t at = byFrequency.find(static_cast<char>(byte));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

const char* plainFind(const char* from, const char* end, std::string_view needle)
{
    if (from >= end)
        return nullptr;
    return os::findBytes(from, static_cast<std::size_t>(end - from), needle.data(), needle.size());
}

#if defined(__x86_64__)
// The loop below calls nothing, not even memcmp, while vectors are live: GCC
// for Windows does not align the stack to 32 bytes, yet saves a vector
// around a call with an aligned move (GCC bug 54412), which would crash
// there whenever the stack happens to be misaligned.
__attribute__((target("avx2"))) bool sameBytes(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

__attribute__((target("avx2"))) const char* findAvx2(const char* from, const char* end, std::string_view needle,
                                                     std::size_t rare1, std::size_t rare2)
{
    const __m256i byte1 = _mm256_set1_epi8(needle[rare1]);
    const __m256i byte2 = _mm256_set1_epi8(needle[rare2]);
    const std::size_t n = needle.size();
    const char* p = from;
    // Every candidate start in [p, p + 32) has its whole needle before end.
    for (; end - p >= static_cast<std::ptrdiff_t>(n + 31); p += 32) {
        const __m256i at1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare1));
        const __m256i at2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare2));
        auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(at1, byte1), _mm256_cmpeq_epi8(at2, byte2))));
        while (mask) {
            const char* candidate = p + __builtin_ctz(mask);
            if (sameBytes(candidate, needle.data(), n))
                return candidate;
            mask &= mask - 1;
        }
    }
    return plainFind(p, end, needle);
}

const bool haveAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

FragmentFinder::FragmentFinder(std::string_view needle) : needle_(needle)
{
    assert(!needle.empty());
    for (std::size_t i = 1; i < needle.size(); ++i) {
        const int c = commonness(static_cast<unsigned char>(needle[i]));
        if (c < commonness(static_cast<unsigned char>(needle[rare1_]))) {
            rare2_ = rare1_;
            rare1_ = i;
        } else if (rare2_ == rare1_ || c < commonness(static_cast<unsigned char>(needle[rare2_]))) {
            rare2_ = i;
        }
    }
}

const char* FragmentFinder::find(const char* from, const char* end) const
{
#if defined(__x86_64__)
    if (haveAvx2 && needle_.size() >= 2)
        return findAvx2(from, end, needle_, rare1_, rare2_);
#endif
    return plainFind(from, end, needle_);
}

}  // namespace velquor
