// SPDX-License-Identifier: GPL-3.0-or-later
#include <velquor/ByteBuffer.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>

namespace {

// A byte that tells where it sits, so that a growth that moves or loses a
// stretch shows as a wrong byte, not just a wrong size.
char byteAt(std::size_t at) { return static_cast<char>(at * 7 + at / 4099); }

struct Growth {
    const char* name;
    std::size_t firstReserve;  // 0: none, the first append sizes the block
    std::size_t piece;
    std::size_t total;
};

class ByteBufferGrowth : public ::testing::TestWithParam<Growth> {};

// Growing keeps every byte, whether the block grows where it is (in the
// room reserved behind it, or remapped) or has to move to a bigger one.
TEST_P(ByteBufferGrowth, keepsEveryByteAsItGrows)
{
    const Growth growth = GetParam();
    velquor::ByteBuffer buffer;
    if (growth.firstReserve > 0)
        buffer.reserve(growth.firstReserve);
    std::string piece(growth.piece, '\0');
    for (std::size_t at = 0; at < growth.total; at += growth.piece) {
        const std::size_t count = std::min(growth.piece, growth.total - at);
        for (std::size_t i = 0; i < count; ++i)
            piece[i] = byteAt(at + i);
        buffer.append(piece.data(), count);
    }
    ASSERT_EQ(buffer.size(), growth.total);
    std::size_t wrong = 0;
    while (wrong < growth.total && buffer.data()[wrong] == byteAt(wrong))
        ++wrong;
    EXPECT_EQ(wrong, growth.total) << "the first wrong byte";
}

INSTANTIATE_TEST_SUITE_P(Blocks, ByteBufferGrowth,
                         ::testing::Values(Growth{"smallPiecesFromNothing", 0, 1000, 5'000'000},
                                           // Past the room a small first block reserves, and past
                                           // the room of the block it moved to.
                                           Growth{"farPastASmallFirstBlock", 4096, 1 << 20, 140'000'000},
                                           Growth{"oneBigPieceAfterASmallOne", 0, 200'000'000, 200'000'001},
                                           Growth{"exactlyTheReservedSize", 1 << 20, 1 << 20, 1 << 20}),
                         [](const ::testing::TestParamInfo<Growth>& info) { return std::string(info.param.name); });

TEST(ByteBuffer, clearKeepsTheBlockForWhatComesNext)
{
    velquor::ByteBuffer buffer;
    buffer.append("first", 5);
    const char* const block = buffer.data();
    buffer.clear();
    buffer.append("next", 4);
    EXPECT_EQ(buffer.view(), "next");
    EXPECT_EQ(buffer.data(), block);
}

// Blocks given back may serve the next ones asked for (on Windows, where
// fresh pages cost most, they are kept for that): on two threads at once,
// buffers of many sizes are made, filled, held a while beside others and
// given back, each holding only its own bytes to the end, and nothing asked
// of one ever lands in another.
TEST(ByteBuffer, BlocksGivenBackServeTheNextOnesWholeOnAnyThread)
{
    const auto churn = [](int thread, std::size_t& wrong) {
        std::deque<std::pair<velquor::ByteBuffer, char>> held;
        for (int round = 0; round < 60; ++round) {
            const std::size_t size =
                (std::size_t(1) << 20) * (1 + (round * 5 + thread) % 7) + std::size_t(round) * 4099;
            const char mark = static_cast<char>(thread * 64 + round);
            velquor::ByteBuffer buffer;
            buffer.reserve(round % 2 ? size : size / 3);  // some grow into a bigger block
            const std::string piece(size / 4 + 1, mark);
            while (buffer.size() < size)
                buffer.append(piece.data(), std::min(piece.size(), size - buffer.size()));
            held.emplace_back(std::move(buffer), mark);
            if (held.size() > 3) {
                const auto& [old, oldMark] = held.front();
                for (const char c : old.view())
                    wrong += c != oldMark;
                held.pop_front();
            }
        }
    };
    std::size_t wrong[2] = {0, 0};
    std::thread other([&] { churn(1, wrong[1]); });
    churn(0, wrong[0]);
    other.join();
    EXPECT_EQ(wrong[0], 0U);
    EXPECT_EQ(wrong[1], 0U);
}

}  // namespace
