// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on lines' widths against plain summing, for lines that start and
// end anywhere in the blocks it scans at once.

#include <velquor/LineWidthBound.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Widths like a font's: narrow and wide letters, wide names for controls,
// Cyrillic twice an ASCII letter, wider still for three and four bytes.
velquor::ByteWidths widths()
{
    velquor::ByteWidths w{};
    for (int b = 0; b < 256; ++b)
        w[b] = b < 0x20 ? 30 : b < 0x7F ? (b == 'W' || b == '@' ? 12 : 7) : b < 0xC0 ? 0 : b < 0xE0 ? 14 : 60;
    w[0x7F] = 30;
    w[0xC2] = 30;
    return w;
}

bool plainlyMayExceed(std::string_view text, const velquor::ByteWidths& w, std::uint32_t limit)
{
    std::uint64_t width = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            width = 0;
            continue;
        }
        width += w[static_cast<unsigned char>(c)];
        if (width > limit)
            return true;
    }
    return false;
}

struct Case {
    const char* name;
    std::string line;  // repeated, with line ends, at every start in a block
};

const Case cases[] = {
    {"short addresses", "user@mail.ru"},
    {"one long address", "a.very.long.name.of.somebody@some.mail.example.ru"},
    {"wide letters", std::string(40, 'W')},
    {"Cyrillic", "Иванов Пётр <ivanov@mail.ru>"},
    {"a control character", std::string(20, 'a') + "\x01" + std::string(20, 'a')},
    {"a C1 control", "abc\xc2\x99xyz"},
    {"three-byte characters", "漢字漢字"},
    {"lone CR ends a line", std::string(30, 'a') + "\r" + std::string(30, 'a')},
    {"empty lines", ""},
};

}  // namespace

TEST(LineWidthBound, AgreesWithSummingEveryLine)
{
    const velquor::ByteWidths w = widths();
    for (const Case& c : cases) {
        for (const std::uint32_t limit : {0u, 50u, 100u, 200u, 331u, 1000u, 5000u}) {
            const velquor::LineWidthBound bound(w, limit);
            for (std::size_t shift = 0; shift < 70; ++shift) {
                std::string text(shift, 'x');
                for (int i = 0; i < 5; ++i)
                    text += c.line + (i % 2 ? "\r\n" : "\n");
                for (const std::string& t : {text, text + c.line}) {
                    SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit) + ", shift "
                                 + std::to_string(shift));
                    EXPECT_EQ(bound.anyMayExceed(t), plainlyMayExceed(t, w, limit));
                }
            }
        }
    }
}
