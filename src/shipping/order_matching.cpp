#include "shipping/order_matching.h"

#include "model/order_columns.h"
#include "text/date_time_text.h"
#include "text/gbk.h"
#include "text/text_ops.h"

#include <algorithm>

namespace dropship {

SalesRecipient SalesRecipient::read(const OrderList& sales, RowId row) {
    SalesRecipient read;
    read.recipient = sales.cell(row, SalesColumn::Recipient);
    read.mobile = sales.cell(row, SalesColumn::Mobile);
    const std::string orderTime = sales.cell(row, SalesColumn::OrderTime);
    read.orderTime = textToDateTime(orderTime);
    read.orderTimeKey = dateTimeKey(read.orderTime);
    read.orderTimeValid = isFullDateTime(orderTime);
    read.namePrefix = namePrefixLength(read.recipient);
    return read;
}

bool isFullDateTime(std::string_view orderTime) {
    static const std::string hourMark = utf8ToGbk("时");
    if (textToDateTime(orderTime) == textToDateTime(""))
        return false; // not read at all: the reader's earliest time
    // The reader takes a date alone too; a time of day is written with ":" or 时, or as the six
    // digits after eight date digits.
    const std::string text = trimBlanks(orderTime);
    const bool digitsOnly =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return text.find(':') != std::string_view::npos || findText(text, hourMark) > 0 ||
           (digitsOnly && text.size() == 14);
}

std::size_t namePrefixLength(std::string_view salesRecipient) {
    return salesRecipient.size() <= 4 ? 2 : 4;
}

bool isShippingCandidate(std::string_view salesCarrier, std::string_view salesRecipient) {
    return salesCarrier.empty() && !salesRecipient.empty();
}

bool isShippingCandidate(const OrderList& sales, RowId row) {
    return isShippingCandidate(sales.cell(row, SalesColumn::Carrier),
                               sales.cell(row, SalesColumn::Recipient));
}

bool recipientMatches(const SalesRecipient& sales, std::string_view purchaseRecipient,
                      std::string_view purchaseMobile) {
    return firstBytes(purchaseRecipient, sales.namePrefix) == firstBytes(sales.recipient, sales.namePrefix) &&
           firstBytes(purchaseMobile, 3) == firstBytes(sales.mobile, 3) &&
           lastBytes(purchaseMobile, 4) == lastBytes(sales.mobile, 4);
}

bool isShippablePair(const SalesRecipient& sales, std::string_view purchaseRecipient,
                     std::string_view purchaseMobile, std::string_view purchaseWaybill,
                     std::string_view purchaseOrderTime) {
    // Both times have a resolution of one second and are real calendar values (or the earliest
    // one), so "at least one whole second later" is "later".
    return sales.orderTimeValid && recipientMatches(sales, purchaseRecipient, purchaseMobile) &&
           !purchaseWaybill.empty() && textToDateTime(purchaseOrderTime) > sales.orderTime;
}

bool isShippablePair(const SalesRecipient& sales, const OrderList& purchases, RowId purchase) {
    if (!sales.orderTimeValid)
        return false;
    // Cell by cell, in the order of the conditions: most rows fail on the first one.
    if (firstBytes(purchases.cell(purchase, PurchaseColumn::Recipient), sales.namePrefix) !=
        firstBytes(sales.recipient, sales.namePrefix))
        return false;
    const std::string mobile = purchases.cell(purchase, PurchaseColumn::Mobile);
    if (firstBytes(mobile, 3) != firstBytes(sales.mobile, 3) ||
        lastBytes(mobile, 4) != lastBytes(sales.mobile, 4))
        return false;
    return !purchases.cell(purchase, PurchaseColumn::WaybillNumber).empty() &&
           textToDateTime(purchases.cell(purchase, PurchaseColumn::OrderTime)) > sales.orderTime;
}

} // namespace dropship
