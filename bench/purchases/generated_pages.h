#pragma once
// Generated marketplace pages for the page-reading benchmarks: large enough to show how the readers
// scale, shaped like the real answers (GBK, Chinese texts, CR LF line breaks, scripts and markup
// around the parts the patterns look for).

#include <string>

namespace dropship::bench {

// A 1688 order list page: about 4 KB per order. The pager ("共<em class="value">5</em>页") comes
// right after the page head, or after the last order.
std::string orderListPageGbk(int orders, bool pagerAtEnd);

// A logistics trace page with the given number of trace steps (about 330 bytes each): a script
// in the head, the steps, the address block, recommended items as long as the steps, then the
// waybill script and the footer.
std::string tracePageGbk(int steps);

// A 1688 order detail page with the given number of item rows (about 1 KB each): the items, then
// the receiver block (mobile written with "86-"), the logistics block with the bill number and the
// carrier, then as many rows of the seller's other offers.
std::string wholesaleDetailPageGbk(int items);

} // namespace dropship::bench
