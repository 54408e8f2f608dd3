#include "shipping/carrier_table.h"

#include "text/gbk.h"

#include <array>
#include <vector>

namespace dropship {
namespace {

struct CarrierRule {
    std::vector<std::string> names; // GBK
    std::string prefix;             // GBK, two characters; empty for rules of exact names only
    std::string code;
};

struct RuleText {
    std::initializer_list<const char*> names; // UTF-8
    const char* prefix;
    const char* code;
};

// In this order; no text matches two rules, so the last match is also the only one.
const std::vector<CarrierRule>& carrierRules() {
    static const std::vector<CarrierRule> rules = [] {
        const std::array<RuleText, 26> texts{{
            {{"EMS经济快递", "EMS快递包裹"}, "", "EYB"},
            {{"EMS"}, "", "EMS"},
            {{"全峰快递"}, "全峰", "QFKD"},
            {{"圆通速递", "圆通快递"}, "圆通", "YTO"},
            {{"中通快递", "中通速递"}, "中通", "ZTO"},
            {{"韵达快递", "韵达快运"}, "韵达", "YUNDA"},
            {{"天天快递"}, "天天", "TTKDEX"},
            {{"百世汇通", "汇通快运", "百世快递"}, "", "HTKY"},
            {{"顺丰速运"}, "顺丰", "SF"},
            {{"申通快递"}, "申通", "STO"},
            {{"快捷快递"}, "", "FAST"},
            {{"全一快递"}, "", "UAPEX"},
            {{"速尔"}, "", "SURE"},
            {{"宅急送"}, "", "ZJS"},
            {{"德邦物流"}, "", "DBL"},
            {{"佳吉快递"}, "", "CNEX"},
            {{"联邦快递"}, "", "FEDEX"},
            {{"邮政快递包裹", "邮政国内小包", "中国邮政"}, "", "POSTB"},
            {{"百世快运"}, "", "BESTQJT"},
            {{"优速快递"}, "优速", "UC"},
            {{"国通快递"}, "国通", "GTO"},
            {{"增益速递"}, "", "QRT"},
            {{"德邦快递"}, "", "DBKD"},
            {{"佳吉快运"}, "", "JIAJI"},
            {{"贝海国际速递"}, "", "XLOBO"},
            {{"邮政平邮"}, "", "POST"},
        }};
        std::vector<CarrierRule> built;
        built.reserve(texts.size());
        for (const RuleText& text : texts) {
            CarrierRule& rule = built.emplace_back();
            for (const char* name : text.names)
                rule.names.push_back(utf8ToGbk(name));
            rule.prefix = utf8ToGbk(text.prefix);
            rule.code = text.code;
        }
        return built;
    }();
    return rules;
}

bool matches(const CarrierRule& rule, std::string_view carrier) {
    for (const std::string& name : rule.names)
        if (carrier == name)
            return true;
    // A text shorter than the prefix is compared whole, and so only equals it when it is the prefix.
    return !rule.prefix.empty() && carrier.substr(0, rule.prefix.size()) == rule.prefix;
}

} // namespace

CarrierLookup lookupCarrier(std::string_view gbkCarrier) {
    CarrierLookup result;
    for (const CarrierRule& rule : carrierRules()) {
        if (matches(rule, gbkCarrier))
            result = {"offlineMailNo" + rule.code, rule.code};
    }
    return result;
}

std::string carrierNameOfCode(std::string_view code) {
    for (const CarrierRule& rule : carrierRules())
        if (rule.code == code)
            return rule.names.front();
    return {};
}

} // namespace dropship
