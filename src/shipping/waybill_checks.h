#pragma once
// What is looked at in a pair before its waybill number is submitted. A waybill number that cannot
// be right (empty, with blanks or other characters inside, too short or too long, the order number
// or a phone number copied into the wrong cell, a well-known carrier prefix on another carrier's
// waybill) would ship the order with a parcel that never reaches the buyer: such a pair is held.
// Other things only look unusual (a waybill whose shape does not fit its carrier, an EMS number
// whose check digit is wrong, a purchase placed long after the sale): the pair is still submitted,
// and they are shown as risks.

#include "text/date_time.h"

#include <string>
#include <string_view>

namespace dropship {

// The cells of one pair the checks read (GBK, as the rows hold them).
struct PairFacts {
    std::string waybill;       // purchase 快递单号
    std::string carrier;       // purchase 快递公司
    std::string carrierCode;   // its consign page code
    std::string salesOrder;    // sales 订单号
    std::string purchaseOrder; // purchase 订单号
    std::string salesMobile;   // sales 手机号
    std::string purchaseMobile;
    DateTime salesTime;
    DateTime purchaseTime;
};

// Why a pair is held, in the order the checks are made.
enum class WaybillHold {
    None,
    Empty,             // nothing left after trimming blanks
    BlankOrControl,    // a blank or a control character in it
    OtherCharacter,    // a character other than an ASCII letter, a digit or '-'
    Length,            // fewer than 8 or more than 30 characters
    OrderNumber,       // the order number of either row
    PhoneNumber,       // the phone number of either row
    PrefixContradicts, // a well-known carrier prefix that is not this carrier's
    OtherRecipient,    // the same waybill went, or goes in this run, to another recipient
};

// The reason as the sales row's 发货成功否 and the journal give it (UTF-8); empty for None.
const char* holdText(WaybillHold hold);

// The hard checks of the waybill itself, the first that fails (None when all pass). The waybill of
// two recipients is not among them: it needs the other orders (waybill_recipients.h).
WaybillHold waybillHold(const PairFacts& pair);

// Risks of a pair that is still submitted, as bits.
enum WaybillRisk : unsigned {
    kUnusualShape = 1,          // length or shape unlike the carrier's waybills
    kWrongCheckDigit = 2,       // an EMS / China Post number (two letters, nine digits, two letters)
                                // whose ninth digit is not its check digit
    kPurchaseLongAfterSale = 4, // the purchase placed more than 30 days after the sale
};
unsigned waybillRisks(const PairFacts& pair);
// The risks as the preview shows them (UTF-8), separated by "；".
std::string riskText(unsigned risks);

// Whether the nine digits of an S10 item number (the letters around them not included) end in
// their check digit (weights 8 6 4 2 3 5 9 7; 11 minus the sum modulo 11, 10 giving 0 and 11
// giving 5).
bool hasS10CheckDigit(std::string_view nineDigits);

} // namespace dropship
