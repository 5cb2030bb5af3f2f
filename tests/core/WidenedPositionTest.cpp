// SPDX-License-Identifier: GPL-3.0-or-later
#include <velquor/WidenedPosition.h>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t GB = std::size_t(1) << 30;

// What the editor's int gives for a position of 64 bits.
int toldAs(std::size_t position) { return static_cast<int>(static_cast<std::uint32_t>(position)); }

// An int keeps only the low 32 bits, so positions 4 GB apart look alike: 2 GB + 7 is told as
// -2147483641, and 4 GB + 10 as 10. In the wrap case the caret at 4 GB - 10 decides for 4 GB + 10,
// which is 20 away, over 10.
TEST(WidenedPosition, PositionsCutTo32BitsComeBackWhole)
{
    const struct {
        const char* name;
        std::size_t position;
        std::size_t near;
        // The limit is itself a valid answer, as the cases ending exactly on it show.
        std::size_t limit;
    } cases[] = {
        {"a position below 2 GB", 12345, 0, 3 * GB},
        {"past 2 GB, told as a negative int", 2 * GB + 7, 0, 3 * GB},
        {"just below 4 GB, far from where it is near", 4 * GB - 1, 0, 4 * GB - 1},
        {"past 4 GB, near the caret", 5 * GB + 3, 5 * GB, 6 * GB},
        {"past 4 GB, the caret on the other side of a 4 GB wrap", 4 * GB + 10, 4 * GB - 10, 6 * GB},
        {"at 0 in a text of 6 GB, the caret at its start", 0, 1, 6 * GB},
        {"at the very end of the text", 6 * GB, 6 * GB, 6 * GB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velquor::widenedPosition(toldAs(c.position), c.near, c.limit), c.position);
    }
}

}  // namespace
