/*
 * Renders ShopSummary values for the summary command. summaryTable puts one row of texts per shop
 * under a header row, sizes each column by its widest cell in terminal columns, and pads the cells
 * with blanks. summaryJson writes the same figures with keys in a fixed order and adds the date
 * they count. The three lastRun helpers turn a missing or unfinished run into the texts the table
 * shows.
 */
#include "shops/summary_text.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace dropship {
namespace {

// Columns as a terminal shows them: a character outside ASCII (Chinese here) takes two.
std::size_t displayWidth(const std::string& utf8) {
    std::size_t width = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // ASCII bytes count one and lead bytes two, while continuation bytes (10xxxxxx) add
        // nothing: "店铺" is six bytes with two lead bytes, so its width is 4.
        if (byte < 0x80)
            ++width;
        else if ((byte & 0xC0) != 0x80)
            width += 2;
    }
    return width;
}

std::string lastRunTime(const ShopSummary& shop) {
    if (!shop.lastRun)
        return "-";
    // A run with no end time shows when it started, marked as not ended.
    return shop.lastRun->ended.empty() ? shop.lastRun->started + " 起（未结束）" : shop.lastRun->ended;
}

std::string lastRunStatus(const ShopSummary& shop) {
    // Shows "-" both when no run was recorded and when the run has no exit status.
    return shop.lastRun && shop.lastRun->exitStatus ? std::to_string(*shop.lastRun->exitStatus) : "-";
}

std::string lastRunOutcome(const ShopSummary& shop) {
    if (!shop.lastRun)
        return "没有自动运行过";
    return shop.lastRun->ended.empty() ? "没有结束（正在运行，或程序被终止）" : shop.lastRun->outcome;
}

} // namespace

std::string summaryTable(const std::vector<ShopSummary>& shops) {
    std::vector<std::vector<std::string>> rows{
        {"店铺", "账户", "上次自动运行", "退出码", "今日发货", "今日失败", "待确认", "未匹配", "结果"}};
    for (const ShopSummary& shop : shops) {
        std::string outcome = lastRunOutcome(shop);
        // A read error joins the outcome after a full-width semicolon, so it lands in the last
        // column with the path.
        if (!shop.error.empty())
            outcome += "；" + shop.error;
        // A path ending in a separator has an empty filename: "/shops/a/" gives "" and falls back
        // to the filename of "/shops/a", which is "a".
        rows.push_back({shop.folder.filename().empty() ? shop.folder.parent_path().filename().string()
                                                       : shop.folder.filename().string(),
                        shop.account.empty() ? "（未登录过）" : shop.account, lastRunTime(shop),
                        lastRunStatus(shop), std::to_string(shop.shippedToday),
                        std::to_string(shop.failedToday), std::to_string(shop.held),
                        std::to_string(shop.unmatched), outcome + "  " + shop.folder.string()});
    }
    // The header row always exists and every row has nine cells, so the header's size sets the
    // number of widths.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], displayWidth(row[column]));
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            // Two blanks follow each cell except the last, so lines carry no trailing padding. The
            // subtraction cannot wrap, because widths holds each column's maximum.
            if (column + 1 < row.size())
                line += std::string(widths[column] - displayWidth(row[column]) + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

std::string summaryJson(const std::vector<ShopSummary>& shops, const DateTime& day) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ShopSummary& shop : shops) {
        nlohmann::ordered_json entry;
        entry["folder"] = shop.folder.string();
        entry["name"] = shop.folder.filename().string();
        entry["account"] = shop.account;
        if (shop.lastRun) {
            nlohmann::ordered_json run;
            run["started"] = shop.lastRun->started;
            run["ended"] = shop.lastRun->ended;
            run["how"] = shop.lastRun->how;
            run["exitStatus"] = shop.lastRun->exitStatus ? nlohmann::ordered_json(*shop.lastRun->exitStatus)
                                                         : nlohmann::ordered_json();
            run["outcome"] = shop.lastRun->outcome;
            entry["lastRun"] = std::move(run);
        } else {
            entry["lastRun"] = nullptr;
        }
        entry["shippedToday"] = shop.shippedToday;
        entry["failedToday"] = shop.failedToday;
        entry["held"] = shop.held;
        entry["unmatched"] = shop.unmatched;
        entry["error"] = shop.error;
        list.push_back(std::move(entry));
    }
    nlohmann::ordered_json document;
    char date[40];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.year, day.month, day.day);
    document["date"] = date;
    document["shops"] = std::move(list);
    // Names and texts that are not valid UTF-8 are shown with replacement characters, not refused.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace dropship
