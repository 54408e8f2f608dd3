/*
 * Filters the table's line indexes by the caller's test and the search text, then stable-sorts
 * them by one column with compareCells, checking the stop token during the filter and around the
 * sort.
 */
#include "listmodel/line_order.h"

#include "listmodel/cell_order.h"
#include "text/text_ops.h"

#include <algorithm>

namespace dropship {

bool cellHolds(std::string_view gbkCell, std::string_view gbkText) {
    // A text longer than the cell cannot be held in it, so it is rejected without a search.
    return gbkText.size() <= gbkCell.size() && findText(gbkCell, gbkText, 1, true) > 0;
}

std::optional<std::vector<int>> lineOrder(const TextLines& lines, const LineOrderRequest& request,
                                          std::stop_token stop) {
    // Checking the stop only once every 4096 lines keeps the check cheap while a stop still ends
    // the filter within 4096 lines.
    constexpr std::size_t kLinesBetweenStopChecks = 4096;
    std::vector<int> shown;
    shown.reserve(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index % kLinesBetweenStopChecks == 0 && stop.stop_requested())
            return std::nullopt;
        const std::vector<std::string>& line = lines[index];
        if (request.keep && !request.keep(line))
            continue;
        const bool holds =
            request.gbkText.empty() || std::any_of(line.begin(), line.end(), [&](const std::string& cell) {
                return cellHolds(cell, request.gbkText);
            });
        if (holds)
            shown.push_back(static_cast<int>(index));
    }
    if (request.sortColumn < 0)
        return shown;
    if (stop.stop_requested())
        return std::nullopt;
    const auto column = static_cast<std::size_t>(request.sortColumn);
    auto cellOf = [&](int index) -> std::string_view {
        const std::vector<std::string>& line = lines[static_cast<std::size_t>(index)];
        // A line shorter than the sort column sorts as an empty cell, which compareCells puts
        // before any other.
        return column < line.size() ? std::string_view(line[column]) : std::string_view();
    };
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        // Descending swaps the arguments rather than negating the result, so equal cells keep the
        // table's order under the stable sort in both directions.
        return request.descending ? compareCells(cellOf(b), cellOf(a)) < 0
                                  : compareCells(cellOf(a), cellOf(b)) < 0;
    });
    if (stop.stop_requested())
        return std::nullopt;
    return shown;
}

} // namespace dropship
