#pragma once
// A list as it stands now, in a list of its own: what a thread writes from while the window's thread
// goes on changing the list itself (tens of milliseconds for 100,000 rows).

#include "model/order_list.h"

#include <memory>

namespace dropship {

std::unique_ptr<OrderList> copyOfList(const OrderList& list);

// Every row of list packed again for one appendRows(): each row's bytes copied once, its cells and
// whether it needs mending on the way to a file kept as they are.
RowBatch copyOfRows(const OrderList& list);

} // namespace dropship
