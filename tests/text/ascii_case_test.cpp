#include "text/ascii_case.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

TEST(AsciiCase, LowersOnlyTheAsciiCapitals) {
    EXPECT_EQ(lowerAscii("Login.TAOBAO.com:8443"), "login.taobao.com:8443");
    EXPECT_EQ(lowerAscii("Max-Age=0; HttpOnly"), "max-age=0; httponly");
    EXPECT_EQ(lowerAscii(""), "");
    // Bytes past ASCII stay as they are (the letters of other scripts, UTF-8's and Latin-1's).
    EXPECT_EQ(lowerAscii("\xC3\x89T\xC9"), "\xC3\x89t\xC9");
    EXPECT_EQ(lowerAscii("@[`{"), "@[`{"); // the neighbours of A-Z and a-z
}

} // namespace
} // namespace dropship
