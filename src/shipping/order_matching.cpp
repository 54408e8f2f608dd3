#include "shipping/order_matching.h"

#include "model/order_columns.h"
#include "text/date_time_text.h"

namespace dropship {

SalesRecipient SalesRecipient::read(const OrderList& sales, RowId row) {
    SalesRecipient read;
    read.recipient = sales.cell(row, SalesColumn::Recipient);
    read.mobile = sales.cell(row, SalesColumn::Mobile);
    read.orderTime = textToDateTime(sales.cell(row, SalesColumn::OrderTime));
    read.namePrefix = namePrefixLength(read.recipient);
    return read;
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
    return recipientMatches(sales, purchaseRecipient, purchaseMobile) && !purchaseWaybill.empty() &&
           textToDateTime(purchaseOrderTime) > sales.orderTime;
}

bool isShippablePair(const SalesRecipient& sales, const OrderList& purchases, RowId purchase) {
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
