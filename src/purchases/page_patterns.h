#pragma once
// The regular expressions the purchase readers run over the marketplace's pages, as GBK texts, in
// one place for the readers and for the benchmarks that weigh them.

#include <string>

namespace dropship {

struct PagePatterns {
    // Trace page: the address block (groups: address, postcode, recipient, mobile) and the waybill
    // script (groups: waybill number, carrier).
    std::string traceAddress;
    std::string traceWaybill;
    // 1688 detail page: the receiver block (groups: recipient, address, mobile, phone), the
    // waybill number and the carrier.
    std::string detailReceiver;
    std::string detailBillNumber;
    std::string detailCarrier;
    // 1688 order list page: the page count, and one order (groups: order time, 16-digit number).
    std::string listPageCount;
    std::string listOrder;
};

const PagePatterns& pagePatterns();

} // namespace dropship
