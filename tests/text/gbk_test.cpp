#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

TEST(Gbk, RoundTripsChinese) {
    const std::string utf8 = "买家订单保存←→";
    const std::string gbk = utf8ToGbk(utf8);
    EXPECT_EQ(gbk, std::string("\xC2\xF2\xBC\xD2\xB6\xA9\xB5\xA5\xB1\xA3\xB4\xE6\xA1\xFB\xA1\xFA"));
    EXPECT_EQ(gbkToUtf8(gbk), utf8);
}

TEST(Gbk, UnrepresentableBecomesQuestionMark) {
    EXPECT_EQ(utf8ToGbk("a\xF0\x9F\x98\x80z"), "a?z"); // emoji
    EXPECT_EQ(utf8ToGbk("a\xE4\xB8z"), "a?z");         // truncated UTF-8 sequence
    EXPECT_EQ(gbkToUtf8(std::string("a\xFF"
                                    "b")),
              "a?b");                                   // not a GBK byte
    EXPECT_EQ(gbkToUtf8(std::string("ab\xC2")), "ab?"); // lead byte at the end
}

TEST(Gbk, FindRespectsCharacterBoundaries) {
    // "\xA1\xFB\xA1\xFA" is the list separator; inside "\xB0\xA1\xFB\xA1\xFA" it starts at the
    // second byte of a character and must not be found there.
    const std::string text = std::string("\xB0\xA1\xFB\xA1\xFA\xA1") + "x" + "\xA1\xFB\xA1\xFA";
    EXPECT_EQ(gbkFind(text, "\xA1\xFB\xA1\xFA"), 7u);
    EXPECT_EQ(gbkFind("abc", "z"), std::string_view::npos);
}

} // namespace
} // namespace dropship

namespace dropship {
namespace {

TEST(Gbk, SplitKeepsEmptyPiecesAndDropsEmptyTail) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(gbkSplit("a,,b,", ","), (V{"a", "", "b"}));
    EXPECT_EQ(gbkSplit("a,b", ","), (V{"a", "b"}));
    EXPECT_EQ(gbkSplit("", ","), V{});
    EXPECT_EQ(gbkSplit(",", ","), V{""});
    // A separator pair inside a double-byte character is not a separator.
    const std::string sep = "\xA1\xFB\xA1\xFA";
    const std::string text = std::string("\xB0\xA1\xFB\xA1\xFA\xA1") + sep + "x";
    EXPECT_EQ(gbkSplit(text, sep), (V{"\xB0\xA1\xFB\xA1\xFA\xA1", "x"}));
}

} // namespace
} // namespace dropship

#include <iconv.h>
#include <random>

namespace dropship {
namespace {

// iconv's answer for one GBK character, "?" when it does not take the bytes whole: what the
// decoder's table must say for it.
std::string iconvCharacter(std::string_view character) {
    const iconv_t cd = iconv_open("UTF-8", "GBK");
    char output[16];
    char* in = const_cast<char*>(character.data());
    std::size_t inLeft = character.size();
    char* out = output;
    std::size_t outLeft = sizeof output;
    const bool converted =
        iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    return converted ? std::string(output, sizeof output - outLeft) : "?";
}

// A GBK text decoded the plain way: character by character from the start (a lead byte takes the
// byte after it), ASCII as it is, anything else as iconv says.
std::string plainDecode(std::string_view gbk) {
    std::string out;
    for (std::size_t pos = 0; pos < gbk.size();) {
        const std::size_t length = gbkCharLength(gbk, pos);
        const std::string_view character = gbk.substr(pos, length);
        out += static_cast<unsigned char>(character[0]) < 0x80 ? std::string(character)
                                                               : iconvCharacter(character);
        pos += length;
    }
    return out;
}

TEST(GbkDecoder, EveryDoubleByteCharacterAsIconvDecodesIt) {
    int differing = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(second)};
            if (gbkToUtf8(pair) != iconvCharacter(pair) && ++differing <= 5)
                ADD_FAILURE() << std::hex << lead << " " << second;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(GbkDecoder, EverySingleHighByteAsIconvDecodesIt) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string single(1, static_cast<char>(byte));
        EXPECT_EQ(gbkToUtf8(single), iconvCharacter(single)) << std::hex << byte;
        EXPECT_EQ(gbkToUtf8("ab" + single), "ab" + iconvCharacter(single)) << std::hex << byte;
    }
    EXPECT_EQ(gbkToUtf8("\x80"), "\xE2\x82\xAC"); // the euro sign of code page 936
}

// Texts of every kind of run (long ASCII stretches for the sixteen-byte steps, Chinese, broken
// pairs, a lead byte with an ASCII second byte, a lead byte at the very end) decode as the plain
// walk does, and give valid UTF-8.
TEST(GbkDecoder, RandomTextsDecodeAsThePlainWalk) {
    const std::string pieces[] = {"abcdefghijklmnopqrstuvwxyz0123456789",
                                  "\xD5\xC5\xC8\xFD",
                                  "\xA1\xFB\xA1\xFA",
                                  "\x81\x41",
                                  "\x81\x20",
                                  "\x80",
                                  "\xFF",
                                  "\xB0",
                                  "\r\n",
                                  std::string(1, '\0')};
    std::mt19937 random(2616);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t count = random() % 24;
        for (std::size_t n = 0; n < count; ++n)
            text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(gbkToUtf8(text), plainDecode(text)) << "round " << round;
    }
}

TEST(GbkDecoder, StepsEndOnWholeCharacters) {
    // A step that ends between the two bytes of a character decodes the character whole.
    const std::string text = "a\xD5\xC5"
                             "b";
    std::string out(utf8RoomForGbk(text.size()), '\0');
    const GbkDecoded first = decodeGbk(text, 0, 2, out.data());
    EXPECT_EQ(first.next, 3u);
    EXPECT_EQ(out.substr(0, first.written), gbkToUtf8("a\xD5\xC5"));
    const GbkDecoded second = decodeGbk(text, first.next, text.size(), out.data() + first.written);
    EXPECT_EQ(second.next, text.size());
    EXPECT_EQ(out.substr(0, first.written + second.written), gbkToUtf8(text));
}

} // namespace
} // namespace dropship
