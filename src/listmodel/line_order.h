#pragma once
// Which lines of a table of GBK texts are shown, and in which order: the lines that hold a text in
// any cell (ASCII letters in either case, whole characters only) and that a test of the caller's
// keeps, sorted by one column in the order of compareCells, equal cells in the table's order.
// Plain work over the lines, meant for a thread of its own: 100,000 lines take tens of
// milliseconds to filter and to sort.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dropship {

using TextLines = std::vector<std::vector<std::string>>;

struct LineOrderRequest {
    std::string gbkText;                                       // empty: every line holds it
    std::function<bool(const std::vector<std::string>&)> keep; // empty: every line is kept
    int sortColumn = -1;                                       // -1: the table's order
    bool descending = false;
};

// The indexes of the lines shown, in the order shown; none when stopped on the way.
std::optional<std::vector<int>> lineOrder(const TextLines& lines, const LineOrderRequest& request,
                                          std::stop_token stop = {});

// Whether a cell holds the GBK text (ASCII letters in either case; a match starts on a character).
bool cellHolds(std::string_view gbkCell, std::string_view gbkText);

} // namespace dropship
