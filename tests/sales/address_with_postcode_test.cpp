/*
 * Checks isAddressWithPostcode, which tells whether a held cell is a report's address in the form
 * the query writes, the address followed directly by a postcode, with addressWithPostcode building
 * that form for the cases. Only exactly six digits after exactly that address count; five, seven
 * or a non-digit fail, as does the bare address itself.
 */
#include "sales/address_with_postcode.h"

#include <gtest/gtest.h>
#include <string>

namespace dropship {
namespace {

struct PostcodeCase {
    const char* name;
    // The cell as held in the list; address is the report's text and same the expected answer.
    std::string held;
    std::string address;
    bool same;
};

class AddressWithPostcode : public testing::TestWithParam<PostcodeCase> {};

TEST_P(AddressWithPostcode, KnowsTheQuerysFormOfTheReportsAddress) {
    EXPECT_EQ(isAddressWithPostcode(GetParam().held, GetParam().address), GetParam().same);
}

const std::string kAddress = "浙江省 杭州市 西湖区 文三路1号";

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressWithPostcode,
    testing::Values(PostcodeCase{"WrittenByTheQuery", addressWithPostcode(kAddress, "310000"), kAddress,
                                 true},
                    PostcodeCase{"FiveDigits", addressWithPostcode(kAddress, "31000"), kAddress, false},
                    PostcodeCase{"SevenDigits", addressWithPostcode(kAddress, "3100001"), kAddress, false},
                    PostcodeCase{"NotDigits", kAddress + "31000X", kAddress, false},
                    PostcodeCase{"AnotherAddressBefore", addressWithPostcode("上海市 浦东新区", "200120"),
                                 kAddress, false},
                    PostcodeCase{"TheSameTextIsNotThisForm", kAddress, kAddress, false},
                    PostcodeCase{"PostcodeAloneAfterAnEmptyAddress", "310000", "", true}),
    [](const testing::TestParamInfo<PostcodeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dropship
