/*
 * Summarizes each shop folder against today's local date (at midnight) and writes every summary to
 * out, as JSON or as a table; returns Done only when no summary carries an error, else Failed.
 */
#include "app/summary_command.h"

#include "app/run_options.h"
#include "shops/summary_text.h"

#include <ctime>

namespace dropship {

int printShopSummary(const std::vector<std::filesystem::path>& folders, bool json, std::FILE* out) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts years since 1900 and tm_mon counts months from 0, hence the +1900 and the +1.
    const DateTime today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
    std::vector<ShopSummary> shops;
    bool whole = true;
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
        shops.push_back(summarizeShop(error ? folder : absolute.lexically_normal(), today));
        whole = whole && shops.back().error.empty();
    }
    const std::string text = json ? summaryJson(shops, today) : summaryTable(shops);
    std::fwrite(text.data(), 1, text.size(), out);
    return static_cast<int>(whole ? RunExitCode::Done : RunExitCode::Failed);
}

} // namespace dropship
