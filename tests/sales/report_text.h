#pragma once
// Order export texts for the tests of the sales report reader: lines written the way the
// marketplace's export writes them.

#include "text/gbk.h"

#include <map>
#include <string>
#include <vector>

namespace dropship::test {

inline const std::string kReportHeader = "\"订单编号\",\"买家会员名\",\"买家留言\",\"是否代付\"";

// One export line of fieldCount fields as the marketplace writes it: ="order number", then every
// other field quoted. values are UTF-8, by field number.
inline std::string exportLine(const std::map<int, std::string>& values, int fieldCount = 37) {
    std::string line;
    for (int i = 0; i < fieldCount; ++i) {
        const auto found = values.find(i);
        const std::string value = found == values.end() ? std::string() : found->second;
        line += i == 0 ? "=\"" + value + "\"" : ",\"" + value + "\"";
    }
    return line;
}

// The header line and the records, each line ending in lineEnding, as GBK.
inline std::string report(const std::vector<std::string>& lines, const std::string& lineEnding = "\n") {
    std::string text = kReportHeader + lineEnding;
    for (const std::string& line : lines)
        text += line + lineEnding;
    return utf8ToGbk(text);
}

// The fields of an order with the usual values.
inline std::map<int, std::string> order(const std::string& number, const std::string& recipient) {
    return {{0, number},
            {11, "请尽快发货"},
            {12, recipient},
            {13, "浙江省 杭州市 西湖区 文三路1号"},
            {15, "'0571-88886666"},
            {16, "'13800001111"},
            {17, "2016-01-28 09:05:07"},
            {19, "夏季纯棉T恤 白色 XL"}};
}

} // namespace dropship::test
