#include "text/gbk.h"
#include "text/gbk_page.h"

#include <gtest/gtest.h>
#include <random>

namespace dropship {
namespace {

// A page decoded step by step has, after every step, the start of what the whole page decodes
// to, ends on whole characters and never right after a CR while more follows.
TEST(GbkPage, StepsGiveTheStartOfTheWholePage) {
    const std::string pieces[] = {
        std::string(700, 'x'), "\xD5\xC5\xC8\xFD", "\r\n", "\r", "\xB0", "\x81\x41"};
    std::mt19937 random(1357);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        while (text.size() < 20000)
            text += pieces[random() % std::size(pieces)];
        const std::string whole = gbkToUtf8(text);
        GbkPage page(text);
        EXPECT_TRUE(page.utf8().empty());
        int steps = 0;
        while (page.decodeMore()) {
            ++steps;
            const std::string_view part = page.utf8();
            ASSERT_EQ(part, std::string_view(whole).substr(0, part.size())) << "round " << round;
            if (!page.complete()) {
                ASSERT_NE(part.back(), '\r') << "round " << round;
            }
        }
        EXPECT_TRUE(page.complete());
        EXPECT_EQ(page.utf8(), whole);
        EXPECT_GE(steps, 4) << "steps grow, but do not jump to the end at once";
        EXPECT_LE(steps, 6);
    }
}

TEST(GbkPage, DecodeAllAfterAStep) {
    const std::string text = std::string(5000, 'a') + "\xD5\xC5";
    GbkPage page(text);
    page.decodeMore();
    EXPECT_FALSE(page.complete());
    page.decodeAll();
    EXPECT_TRUE(page.complete());
    EXPECT_EQ(page.utf8(), gbkToUtf8(text));
    EXPECT_FALSE(page.decodeMore());
}

TEST(GbkPage, EmptyPageIsComplete) {
    GbkPage page("");
    EXPECT_TRUE(page.complete());
    EXPECT_FALSE(page.decodeMore());
    EXPECT_EQ(page.utf8(), "");
}

} // namespace
} // namespace dropship
