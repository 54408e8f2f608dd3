#include "../model/list_file_fixture.h"
#include "shipping/carrier_file.h"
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

namespace dropship {
namespace {

// The owner's rules come after the built-in ones: a text a built-in rule takes keeps its code.
TEST(CarrierTable, AddedRulesAreAskedAfterTheBuiltInOnes) {
    const CarrierFileRead read = parseCarrierFile("极兔速递、极兔快递 | 极兔 | JTSD\n"
                                                  "京东快递 | | JD\n"
                                                  "圆通速递 | | XYZ\n"
                                                  "某某快递 | | FIRST\n"
                                                  "某某快递 | | SECOND\n");
    const CarrierTable table(read.rules);
    const struct {
        const char* carrier;
        const char* code;
    } cases[] = {
        {"极兔速递", "JTSD"}, {"极兔快递", "JTSD"},  {"极兔", "JTSD"},  {"极兔国际", "JTSD"},
        {"京东快递", "JD"},   {"京东", ""},          {"京东快递 ", ""}, {"圆通速递", "YTO"},
        {"圆通", "YTO"},      {"某某快递", "FIRST"}, {"EMS", "EMS"},    {"", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.carrier);
        const CarrierLookup found = table.lookup(utf8ToGbk(test.carrier));
        EXPECT_EQ(found.code, test.code);
        EXPECT_EQ(found.inputId, *test.code ? std::string("offlineMailNo") + test.code : std::string());
    }
    // lookupCarrier alone knows the built-in rules only.
    EXPECT_FALSE(lookupCarrier(utf8ToGbk("极兔速递")).found());
    EXPECT_EQ(table.nameOfCode("JTSD"), utf8ToGbk("极兔速递"));
    EXPECT_EQ(table.nameOfCode("YTO"), utf8ToGbk("圆通速递"));
    EXPECT_EQ(table.nameOfCode("NONE"), "");
    // The rule whose name a built-in rule takes is kept, and the line says it has no effect there.
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].line, 3);
    EXPECT_EQ(read.problems[0].text, "“圆通速递”由内置规则对应 YTO，这一行对它不起作用");
}

// Every line that is not a rule is named with its number and skipped; the others still count.
TEST(CarrierFile, MalformedLinesAreReportedWithTheirNumbers) {
    const std::string file = "\xEF\xBB\xBF# 快递公司表\r\n"
                             "\r\n"
                             "极兔速递 | 极兔 | JTSD\r\n"
                             "京东快递 JD\r\n"
                             "   # a comment after blanks\n"
                             " | | NONAME\n"
                             "丰网速运 | 丰网速运 | FWX\n"
                             "丰网速运 | 丰 | FWX\n"
                             "丰网速运 | FW | FWX\n"
                             "众邮快递 | | \n"
                             "众邮快递 | | ZY-1\n"
                             "a | b | c | d\n"
                             "\xE4\xB8\n"
                             "😀快递 | | EMOJI\n"
                             "  众邮快递 ，众邮 |  | ZYKD  \n"
                             "最后一行 | | LAST";
    const CarrierFileRead read = parseCarrierFile(file);
    std::vector<std::pair<int, std::string>> problems;
    for (const CarrierFileProblem& problem : read.problems)
        problems.emplace_back(problem.line, problem.text);
    EXPECT_EQ(problems, (std::vector<std::pair<int, std::string>>{
                            {4, "应是“名称 | 前缀 | 代码”三段，这一行有 1 段，已跳过"},
                            {6, "没有名称，已跳过"},
                            {7, "前缀“丰网速运”不是两个汉字，已跳过"},
                            {8, "前缀“丰”不是两个汉字，已跳过"},
                            {9, "前缀“FW”不是两个汉字，已跳过"},
                            {10, "没有快递代码，已跳过"},
                            {11, "快递代码“ZY-1”只能有英文字母、数字和 _，已跳过"},
                            {12, "应是“名称 | 前缀 | 代码”三段，这一行有 4 段，已跳过"},
                            {13, "有 GBK 写不出的字（或不是 UTF-8 的字节），已跳过"},
                            {14, "有 GBK 写不出的字（或不是 UTF-8 的字节），已跳过"},
                        }));
    ASSERT_EQ(read.rules.size(), 3u);
    EXPECT_EQ(read.rules[0].names, (std::vector<std::string>{utf8ToGbk("极兔速递")}));
    EXPECT_EQ(read.rules[0].prefix, utf8ToGbk("极兔"));
    EXPECT_EQ(read.rules[1].names, (std::vector<std::string>{utf8ToGbk("众邮快递"), utf8ToGbk("众邮")}));
    EXPECT_EQ(read.rules[1].prefix, "");
    EXPECT_EQ(read.rules[1].code, "ZYKD");
    EXPECT_EQ(read.rules[2].code, "LAST");
    EXPECT_EQ(carrierProblemsText({read.problems[0]}),
              "第 4 行：应是“名称 | 前缀 | 代码”三段，这一行有 1 段，已跳过\n");
}

TEST(CarrierFile, WrittenAndReadBackFromTheFolder) {
    testing_support::TempDir dir;
    EXPECT_TRUE(carrierTableIn(dir.path()).added().empty()); // no file: the built-in rules alone
    const std::string text = carrierFileHeader() + carrierRuleLine({"极兔速递", "极兔快递"}, "极兔", "JTSD") +
                             "\n" + carrierRuleLine({"京东快递"}, "", "JD") + "\n";
    EXPECT_EQ(writeCarrierFile(dir / kCarrierFile, text), "");
    CarrierFileRead read;
    const CarrierTable table = carrierTableIn(dir.path(), &read);
    EXPECT_TRUE(read.problems.empty()) << carrierProblemsText(read.problems);
    EXPECT_EQ(table.lookup(utf8ToGbk("极兔快递")).code, "JTSD");
    EXPECT_EQ(table.lookup(utf8ToGbk("京东快递")).code, "JD");
    EXPECT_EQ(carrierRuleLine({"京东快递"}, "", "JD"), "京东快递 |  | JD");
}

} // namespace
} // namespace dropship
