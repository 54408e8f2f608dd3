#pragma once
// Which sales order goes with which purchase: the purchase went to the same recipient (the same
// beginning of the name, the same first three and last four bytes of the mobile number) and, to be
// shipped in a batch run, has a waybill number and was placed at least a second after the sale.
// Every text is compared byte for byte on its GBK form; the first or last n bytes of a shorter text
// are the whole text.

#include "model/order_list.h"
#include "text/date_time.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dropship {

// The sales cells a pairing reads, read once per sales row.
struct SalesRecipient {
    std::string recipient;
    std::string mobile;
    DateTime orderTime;            // an unreadable time counts as the earliest one (year 100)
    std::int64_t orderTimeKey = 0; // dateTimeKey(orderTime)
    bool orderTimeValid = false;   // the time reads as a full date-time: without one, nothing pairs
    std::size_t namePrefix = 2;

    static SalesRecipient read(const OrderList& sales, RowId row);
};

// Whether a 下单时间 reads as a whole date-time, a day and a time of day. A sale whose time does not
// (empty, cut off, a date alone) is never paired: read as the earliest time, it would pair with the
// same buyer's purchases from long before the sale and ship an old waybill.
bool isFullDateTime(std::string_view orderTime);

// A number that orders date-times as they are ordered (yyyyMMddhhmmss as a number), for
// comparing many times without comparing their six fields.
inline std::int64_t dateTimeKey(const DateTime& t) {
    return ((((static_cast<std::int64_t>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 +
            t.minute) *
               100 +
           t.second;
}

// 2 bytes (one Chinese character) for a name of at most 4 bytes, else 4 bytes.
std::size_t namePrefixLength(std::string_view salesRecipient);

// A sales row takes part in a batch run while it has a recipient and no carrier yet.
bool isShippingCandidate(std::string_view salesCarrier, std::string_view salesRecipient);
bool isShippingCandidate(const OrderList& sales, RowId row);

bool recipientMatches(const SalesRecipient& sales, std::string_view purchaseRecipient,
                      std::string_view purchaseMobile);
// recipientMatches, a sale with a full date-time, a waybill number, and a purchase time at least one
// whole second after the sale.
bool isShippablePair(const SalesRecipient& sales, std::string_view purchaseRecipient,
                     std::string_view purchaseMobile, std::string_view purchaseWaybill,
                     std::string_view purchaseOrderTime);
bool isShippablePair(const SalesRecipient& sales, const OrderList& purchases, RowId purchase);

// The first bytes and the last bytes of a text (the whole text when it is shorter).
inline std::string_view firstBytes(std::string_view text, std::size_t n) {
    return text.substr(0, n);
}
inline std::string_view lastBytes(std::string_view text, std::size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

} // namespace dropship
