/*
 * Matches carrier text from purchase rows against the built-in rules and the owner's added ones.
 * The built-in list is built once, on first use, from UTF-8 literals converted to GBK, so that
 * matches compares bytes as the rows hold them. lookupCarrier and carrierNameOfCode use only that
 * list. CarrierTable asks it first and falls back to its added rules.
 */
#include "shipping/carrier_table.h"

#include "text/gbk.h"

#include <array>

namespace dropship {
namespace {

struct RuleText {
    std::initializer_list<const char*> names; // UTF-8
    const char* prefix;
    const char* code;
};

// The input id is the code appended to "offlineMailNo": code "YTO" gives "offlineMailNoYTO".
CarrierLookup lookupOf(const CarrierRule& rule) {
    return {"offlineMailNo" + rule.code, rule.code};
}

} // namespace

bool CarrierRule::matches(std::string_view carrier) const {
    for (const std::string& name : names)
        if (carrier == name)
            return true;
    // A text shorter than the prefix is compared whole, and so only equals it when it is the prefix.
    return !prefix.empty() && carrier.substr(0, prefix.size()) == prefix;
}

// In this order; no text matches two rules, so the last match is also the only one.
const std::vector<CarrierRule>& builtInCarrierRules() {
    // A function-local static, so the conversion runs once and later calls share the same vector.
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

CarrierLookup lookupCarrier(std::string_view gbkCarrier) {
    CarrierLookup result;
    // The loop does not stop at a match but keeps the last one, which, since no text matches two
    // built-in rules, is the only one.
    for (const CarrierRule& rule : builtInCarrierRules()) {
        if (rule.matches(gbkCarrier))
            result = lookupOf(rule);
    }
    return result;
}

CarrierLookup CarrierTable::lookup(std::string_view gbkCarrier) const {
    CarrierLookup result = lookupCarrier(gbkCarrier);
    if (result.found())
        return result;
    // An added rule is reached only when no built-in rule took the text, and the first matching
    // added rule in file order wins.
    for (const CarrierRule& rule : m_added)
        if (rule.matches(gbkCarrier))
            return lookupOf(rule);
    return result;
}

std::string CarrierTable::nameOfCode(std::string_view code) const {
    std::string name = carrierNameOfCode(code);
    if (!name.empty())
        return name;
    // Built-in codes win here too; among added rules, the first with the code gives its first
    // name.
    for (const CarrierRule& rule : m_added)
        if (rule.code == code && !rule.names.empty())
            return rule.names.front();
    return {};
}

const CarrierTable& CarrierTable::builtIn() {
    // Holds no added rules, so its lookup gives the same result as lookupCarrier.
    static const CarrierTable table;
    return table;
}

std::string carrierNameOfCode(std::string_view code) {
    // The first built-in rule with the code gives its first name; "HTKY" gives 百世汇通 in GBK. Every
    // built-in rule has at least one name, so front() has an element.
    for (const CarrierRule& rule : builtInCarrierRules())
        if (rule.code == code)
            return rule.names.front();
    return {};
}

} // namespace dropship
