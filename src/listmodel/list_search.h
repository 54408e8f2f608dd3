#pragma once
// The rows of an order list that hold a text in any cell, for the search box above each list:
// ASCII letters in either case, a match starting on a character (a GBK character's second byte can
// be a letter), the list read in one pass under its lock without copying a cell.

#include "model/order_list.h"

#include <string_view>
#include <vector>

namespace dropship {

// One flag per row of the list as it is now, in list order: whether the row holds the text.
std::vector<char> rowsHolding(const OrderList& list, std::string_view gbkText);

} // namespace dropship
