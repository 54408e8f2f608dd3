#pragma once
// A generated bought-orders answer for the JSON benchmark, shaped like the real one (GBK).

#include <string>

namespace dropship::bench {

// A bought-orders answer with the given number of orders, 3 operations each.
std::string boughtOrdersGbk(int orders);

} // namespace dropship::bench
