// The checks before a submission, one waybill at a time: every hard check and every prefix that
// contradicts its carrier, the check digit of EMS item numbers, and the shapes that are only a risk.

#include "shipping/waybill_checks.h"
#include "text/date_time_text.h"
#include "text/gbk.h"

#include <gtest/gtest.h>

namespace dropship {
namespace {

// One table row. The waybill is given as GBK bytes and the carrier in UTF-8, converted by factsOf.
// The risk bits are checked only when the expected hold is None.
struct WaybillCase {
    const char* what;
    std::string waybill; // GBK
    const char* carrier; // UTF-8
    const char* code;
    WaybillHold hold;
    unsigned risks;
};

// Fixed order numbers and mobiles feed the OrderNumber and PhoneNumber cases. The purchase follows
// the sale by one day, well inside the thirty days after which kPurchaseLongAfterSale would be
// set.
PairFacts factsOf(const WaybillCase& test) {
    PairFacts facts;
    facts.waybill = test.waybill;
    facts.carrier = utf8ToGbk(test.carrier);
    facts.carrierCode = test.code;
    facts.salesOrder = "3512345678901234";
    facts.purchaseOrder = "2890123456789012";
    facts.salesMobile = "13800001111";
    // The purchase mobile is masked, so by itself it cannot match a waybill; the phone cases rely
    // on the sales mobile.
    facts.purchaseMobile = "138****1111";
    facts.salesTime = textToDateTime("2024-05-01 10:00:00");
    facts.purchaseTime = textToDateTime("2024-05-02 10:00:00");
    return facts;
}

TEST(WaybillChecks, EachHoldAndEachRisk) {
    using H = WaybillHold;
    const WaybillCase cases[] = {
        // Waybills the carriers write: nothing to say.
        {"SF and its thirteen digits", "SF1234567890123", "顺丰速运", "SF", H::None, 0},
        {"SF, older twelve digits", "123456789012", "顺丰速运", "SF", H::None, 0},
        {"YT and thirteen digits", "YT1234567890123", "圆通速递", "YTO", H::None, 0},
        {"ZTO digits", "75012345678901", "中通快递", "ZTO", H::None, 0},
        {"YUNDA digits", "3101234567890", "韵达快递", "YUNDA", H::None, 0},
        {"STO digits", "773012345678901", "申通快递", "STO", H::None, 0},
        {"lower-case letters of a known prefix", "sf1234567890123", "顺丰速运", "SF", H::None, 0},
        {"JT with 极兔 by its name", "JT1234567890123", "极兔速递", "JTEXPRESS", H::None, 0},
        {"JT with 极兔 by its code", "JT1234567890123", "J&T", "JTSD", H::None, 0},
        {"DPK with 德邦", "DPK123456789012", "德邦快递", "DBKD", H::None, 0},
        {"a hyphen is allowed", "A-12345678", "某某物流", "XYZ", H::None, 0},
        {"eight characters", "12345678", "某某物流", "XYZ", H::None, 0},
        {"thirty characters", std::string(30, '9'), "某某物流", "XYZ", H::None, 0},
        // Hard checks, in their order.
        {"blanks only", "   ", "圆通速递", "YTO", H::Empty, 0},
        {"a full-width blank only", utf8ToGbk("　"), "圆通速递", "YTO", H::Empty, 0},
        {"a blank inside", "YT12345 67890123", "圆通速递", "YTO", H::BlankOrControl, 0},
        {"a trailing blank", "YT1234567890123 ", "圆通速递", "YTO", H::BlankOrControl, 0},
        {"a tab", "YT1234567890123\t", "圆通速递", "YTO", H::BlankOrControl, 0},
        {"a line feed inside", "YT123456\n7890123", "圆通速递", "YTO", H::BlankOrControl, 0},
        {"a NUL byte",
         std::string("YT12345\0"
                     "67890123",
                     16),
         "圆通速递", "YTO", H::BlankOrControl, 0},
        {"DEL", "YT1234567890123\x7f", "圆通速递", "YTO", H::BlankOrControl, 0},
        {"a full-width blank inside", "YT1234" + utf8ToGbk("　") + "567890123", "圆通速递", "YTO",
         H::BlankOrControl, 0},
        {"full-width digits", utf8ToGbk("ＹＴ１２３４５６７８９０"), "圆通速递", "YTO", H::OtherCharacter, 0},
        {"a Chinese word", utf8ToGbk("暂无单号1234"), "圆通速递", "YTO", H::OtherCharacter, 0},
        {"a slash", "YT12345/67890123", "圆通速递", "YTO", H::OtherCharacter, 0},
        {"a masked number", "YT12345****90123", "圆通速递", "YTO", H::OtherCharacter, 0},
        {"seven characters", "1234567", "圆通速递", "YTO", H::Length, 0},
        {"thirty-one characters", std::string(31, '9'), "圆通速递", "YTO", H::Length, 0},
        {"the sales order number", "3512345678901234", "圆通速递", "YTO", H::OrderNumber, 0},
        {"the purchase order number", "2890123456789012", "圆通速递", "YTO", H::OrderNumber, 0},
        {"the sales mobile", "13800001111", "圆通速递", "YTO", H::PhoneNumber, 0},
        // Each well-known prefix on another carrier.
        {"SF with 圆通", "SF1234567890123", "圆通速递", "YTO", H::PrefixContradicts, 0},
        {"YT with 顺丰", "YT1234567890123", "顺丰速运", "SF", H::PrefixContradicts, 0},
        {"YT with 中通", "YT1234567890123", "中通快递", "ZTO", H::PrefixContradicts, 0},
        {"JT with a carrier that is not 极兔", "JT1234567890123", "中通快递", "ZTO", H::PrefixContradicts, 0},
        {"JD with a carrier that is not 京东", "JD0012345678901", "韵达快递", "YUNDA", H::PrefixContradicts,
         0},
        {"DPK with a carrier that is not 德邦", "DPK123456789012", "申通快递", "STO", H::PrefixContradicts,
         0},
        {"lower-case sf with 圆通", "sf1234567890123", "圆通速递", "YTO", H::PrefixContradicts, 0},
        // EMS item numbers and their check digit.
        {"EMS, check digit right", "EE123456785CN", "EMS", "EMS", H::None, 0},
        {"EMS, check 10 written as 0", "EA101000000CN", "EMS", "EMS", H::None, 0},
        {"EMS, check 11 written as 5", "EA000000005CN", "EMS经济快递", "EYB", H::None, 0},
        {"China Post parcel, right", "RR473124829GB", "中国邮政", "POSTB", H::None, 0},
        {"EMS, check digit wrong", "EE123456784CN", "EMS", "EMS", H::None, kWrongCheckDigit},
        {"China Post, check digit wrong", "RR473124820GB", "中国邮政", "POSTB", H::None, kWrongCheckDigit},
        {"EMS, thirteen digits", "1100012345678", "EMS", "EMS", H::None, 0},
        {"EMS, neither shape", "E12345678901", "EMS", "EMS", H::None, kUnusualShape},
        // Shapes unlike the carrier's: submitted, with a risk.
        {"SF, eleven digits", "12345678901", "顺丰速运", "SF", H::None, kUnusualShape},
        {"SF and twelve digits", "SF123456789012", "顺丰速运", "SF", H::None, kUnusualShape},
        {"ZTO with letters", "ZT12345678901", "中通快递", "ZTO", H::None, kUnusualShape},
        {"YUNDA, nine digits", "310123456", "韵达快递", "YUNDA", H::None, kUnusualShape},
        {"JT with a digit short", "JT123456789012", "极兔速递", "JTSD", H::None, kUnusualShape},
        {"a carrier without known shapes", "ABC-0001", "某某物流", "XYZ", H::None, 0},
    };
    for (const WaybillCase& test : cases) {
        SCOPED_TRACE(test.what);
        const PairFacts facts = factsOf(test);
        // On a mismatch, the text of the hold actually given is printed beside the failure.
        EXPECT_EQ(waybillHold(facts), test.hold) << holdText(waybillHold(facts));
        // Risks are compared only for waybills with no hold, the ones that would be submitted.
        if (test.hold == H::None) {
            EXPECT_EQ(waybillRisks(facts), test.risks) << riskText(waybillRisks(facts));
        }
    }
}

TEST(WaybillChecks, APhoneNumberWrittenWithSeparators) {
    // Hyphens in the sales mobile do not stop it matching the waybill's digits. With the sales
    // mobile empty, an unmasked purchase mobile is matched as well.
    PairFacts facts = factsOf({"", "13800001111", "圆通速递", "YTO", WaybillHold::None, 0});
    facts.salesMobile = "138-0000-1111";
    EXPECT_EQ(waybillHold(facts), WaybillHold::PhoneNumber);
    facts.salesMobile = "";
    facts.purchaseMobile = "13800001111";
    EXPECT_EQ(waybillHold(facts), WaybillHold::PhoneNumber);
}

TEST(WaybillChecks, APurchaseLongAfterTheSale) {
    const struct {
        const char* purchaseTime;
        unsigned risks;
    } cases[] = {
        {"2024-05-31 10:00:00", 0},                      // 30 days
        {"2024-05-31 10:00:01", kPurchaseLongAfterSale}, // a second more
        {"2025-01-01 00:00:00", kPurchaseLongAfterSale},
        {"?", 0}, // unreadable: nothing said
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.purchaseTime);
        PairFacts facts = factsOf({"", "YT1234567890123", "圆通速递", "YTO", WaybillHold::None, 0});
        // The unreadable "?" case relies on textToDateTime yielding no usable time for it.
        facts.purchaseTime = textToDateTime(test.purchaseTime);
        EXPECT_EQ(waybillRisks(facts), test.risks);
    }
}

TEST(WaybillChecks, TheTextsOfHoldsAndRisks) {
    EXPECT_STREQ(holdText(WaybillHold::OtherRecipient), "同一单号已用于其他收件人");
    EXPECT_STREQ(holdText(WaybillHold::None), "");
    // Both bits are set, so both texts appear, kUnusualShape's first, joined by a separator.
    EXPECT_EQ(riskText(kUnusualShape | kPurchaseLongAfterSale),
              "快递单号不像该快递公司的单号；采购单比销售单晚30天以上");
    // No risk bits give an empty text, just as holdText gives one for no hold.
    EXPECT_EQ(riskText(0), "");
}

// Each body is eight digits. Of the ten digits tried as the ninth, hasS10CheckDigit must accept
// exactly one for each body.
TEST(WaybillChecks, S10CheckDigits) {
    // Every ninth digit of an item number: exactly one is right.
    for (const char* eight : {"12345678", "47312482", "00000000", "10100000", "99999999"}) {
        SCOPED_TRACE(eight);
        int right = 0;
        for (char check = '0'; check <= '9'; ++check)
            right += hasS10CheckDigit(std::string(eight) + check);
        EXPECT_EQ(right, 1);
    }
    // Seven digits are too short, and a letter in the check position is refused.
    EXPECT_FALSE(hasS10CheckDigit("1234567"));
    EXPECT_FALSE(hasS10CheckDigit("12345678A"));
}

} // namespace
} // namespace dropship
