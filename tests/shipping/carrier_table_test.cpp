#include "shipping/carrier_table.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

struct CarrierCase {
    const char* carrier; // UTF-8, given to the lookup as GBK
    const char* code;    // "" when no rule matches
};

TEST(CarrierTable, EveryRuleAndItsEdges) {
    const CarrierCase cases[] = {
        // Every exact name of the table.
        {"EMS经济快递", "EYB"},
        {"EMS快递包裹", "EYB"},
        {"EMS", "EMS"},
        {"全峰快递", "QFKD"},
        {"圆通速递", "YTO"},
        {"圆通快递", "YTO"},
        {"中通快递", "ZTO"},
        {"中通速递", "ZTO"},
        {"韵达快递", "YUNDA"},
        {"韵达快运", "YUNDA"},
        {"天天快递", "TTKDEX"},
        {"百世汇通", "HTKY"},
        {"汇通快运", "HTKY"},
        {"百世快递", "HTKY"},
        {"顺丰速运", "SF"},
        {"申通快递", "STO"},
        {"快捷快递", "FAST"},
        {"全一快递", "UAPEX"},
        {"速尔", "SURE"},
        {"宅急送", "ZJS"},
        {"德邦物流", "DBL"},
        {"佳吉快递", "CNEX"},
        {"联邦快递", "FEDEX"},
        {"邮政快递包裹", "POSTB"},
        {"邮政国内小包", "POSTB"},
        {"中国邮政", "POSTB"},
        {"百世快运", "BESTQJT"},
        {"优速快递", "UC"},
        {"国通快递", "GTO"},
        {"增益速递", "QRT"},
        {"德邦快递", "DBKD"},
        {"佳吉快运", "JIAJI"},
        {"贝海国际速递", "XLOBO"},
        {"邮政平邮", "POST"},
        // The prefix rules take the prefix alone and any longer text that begins with it.
        {"圆通", "YTO"},
        {"圆通速递有限公司", "YTO"},
        {"全峰", "QFKD"},
        {"中通国际", "ZTO"},
        {"韵达", "YUNDA"},
        {"天天快运", "TTKDEX"},
        {"顺丰", "SF"},
        {"顺丰快递 ", "SF"},
        {"申通E物流", "STO"},
        {"优速物流", "UC"},
        {"国通", "GTO"},
        // Exact names only: nothing for a shorter, longer or differently written text.
        {"ems", ""},
        {"EMS ", ""},
        {" EMS", ""},
        {"ＥＭＳ", ""},
        {"EMS经济快递 ", ""},
        {"EM", ""},
        {"邮政", ""},
        {"百世汇通快递", ""},
        {"百世", ""},
        {"速尔快递", ""},
        {"德邦", ""},
        {"佳吉", ""},
        {"宅急送快递", ""},
        {"联邦", ""},
        {"贝海", ""},
        {"汇通", ""},
        // A prefix must be at the start, byte for byte.
        {" 圆通速递", ""},
        {"上海圆通", ""},
        {"圆", ""},
        {"", ""},
    };
    for (const CarrierCase& test : cases) {
        SCOPED_TRACE(test.carrier);
        const CarrierLookup found = lookupCarrier(utf8ToGbk(test.carrier));
        EXPECT_EQ(found.code, test.code);
        EXPECT_EQ(found.inputId, *test.code ? std::string("offlineMailNo") + test.code : std::string());
        EXPECT_EQ(found.found(), *test.code != '\0');
    }
}

TEST(CarrierTable, ComparesGbkBytesNotOtherEncodings) {
    // The UTF-8 bytes of a carrier name are not its GBK bytes.
    EXPECT_FALSE(lookupCarrier("圆通速递").found());
    EXPECT_FALSE(lookupCarrier(std::string_view("EMS\0", 4)).found());
    // Half of a two-byte character is not the character.
    const std::string yuan = utf8ToGbk("圆通");
    EXPECT_FALSE(lookupCarrier(yuan.substr(0, 3)).found());
    EXPECT_EQ(lookupCarrier(yuan + "\xff").code, "YTO");
}

} // namespace
} // namespace dropship
