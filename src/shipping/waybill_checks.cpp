/*
 * Implements the hard checks, the risks and their texts for one pair. waybillHold runs its tests
 * in the order the enum lists them, up to PrefixContradicts, and returns the first that fails, so
 * a later reason appears only when all earlier tests pass. waybillRisks tests the waybill's shape
 * against the table entry for the carrier code and, apart from that, compares the two order times.
 * riskText turns the risk bits into text.
 */
#include "shipping/waybill_checks.h"

#include "text/date_time_text.h"
#include "text/gbk.h"
#include "text/text_ops.h"

#include <algorithm>
#include <initializer_list>

namespace dropship {
namespace {

constexpr std::size_t kShortestWaybill = 8;
constexpr std::size_t kLongestWaybill = 30;
constexpr long long kLongAfterSaleSeconds = 30LL * 24 * 3600;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Expects letters in upper case and upper-cases the waybill's ASCII bytes, so "sf" matches "SF". A
// waybill shorter than letters fails, and empty letters always match.
bool startsWithLetters(std::string_view waybill, std::string_view letters) {
    if (waybill.size() < letters.size())
        return false;
    for (std::size_t at = 0; at < letters.size(); ++at)
        if (upper(waybill[at]) != letters[at])
            return false;
    return true;
}

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (isDigit(c))
            digits.push_back(c);
    return digits;
}

// A well-known prefix and the carrier it belongs to: its codes, or a part of its name (UTF-8) for
// carriers whose code the owner gives in the carrier file.
struct KnownPrefix {
    const char* letters;
    std::initializer_list<const char*> codes;
    const char* name;
};

const KnownPrefix kKnownPrefixes[] = {
    {"SF", {"SF"}, "顺丰"}, {"YT", {"YTO"}, "圆通"},          {"JT", {"JTSD"}, "极兔"},
    {"JD", {"JD"}, "京东"}, {"DPK", {"DBL", "DBKD"}, "德邦"},
};

// True when the pair's carrier code is one of the prefix's codes. Otherwise the prefix's name,
// converted to GBK like the cell, is looked for in the carrier cell with findText.
bool carrierIs(const KnownPrefix& prefix, const PairFacts& pair) {
    for (const char* code : prefix.codes)
        if (pair.carrierCode == code)
            return true;
    return findText(pair.carrier, utf8ToGbk(prefix.name)) > 0;
}

// Letters, then a number of digits in a range: one way a carrier writes its waybill numbers.
struct Shape {
    const char* letters;
    std::size_t minDigits;
    std::size_t maxDigits;
};

// The usual waybill numbers of the common carriers, by code; s10: also the international item
// number (two letters, eight digits and a check digit, two letters) that EMS and China Post use.
struct CarrierShapes {
    std::initializer_list<const char*> codes;
    std::initializer_list<Shape> shapes;
    bool s10 = false;
};

const CarrierShapes kCarrierShapes[] = {
    {{"SF"}, {{"SF", 13, 13}, {"", 12, 12}}},
    {{"YTO"}, {{"YT", 13, 13}, {"", 10, 10}, {"", 12, 12}}},
    {{"ZTO"}, {{"", 12, 15}}},
    {{"YUNDA"}, {{"", 13, 15}}},
    {{"STO"}, {{"", 12, 15}}},
    {{"HTKY"}, {{"", 12, 14}}},
    {{"EMS", "EYB", "POSTB"}, {{"", 13, 13}}, true},
    {{"DBL", "DBKD"}, {{"", 8, 10}, {"DPK", 12, 13}}},
    {{"ZJS"}, {{"", 10, 10}, {"ZJS", 12, 12}}},
    {{"JTSD"}, {{"JT", 13, 13}}},
};

bool fits(const Shape& shape, std::string_view waybill) {
    if (!startsWithLetters(waybill, shape.letters))
        return false;
    // The rest after the letters must be digits only, within the range. With shape {"SF", 13, 13},
    // SF1234567890123 fits and SF123456789012 does not.
    const std::string_view digits = waybill.substr(std::string_view(shape.letters).size());
    return digits.size() >= shape.minDigits && digits.size() <= shape.maxDigits &&
           std::all_of(digits.begin(), digits.end(), isDigit);
}

bool isS10(std::string_view waybill) {
    // Two letters, then nine digits at indexes 2 to 10 (eight plus the check digit), then two
    // letters, for exactly 13 bytes.
    return waybill.size() == 13 && isLetter(waybill[0]) && isLetter(waybill[1]) && isLetter(waybill[11]) &&
           isLetter(waybill[12]) && std::all_of(waybill.begin() + 2, waybill.begin() + 11, isDigit);
}

const CarrierShapes* shapesOf(std::string_view code) {
    for (const CarrierShapes& carrier : kCarrierShapes)
        for (const char* known : carrier.codes)
            if (code == known)
                return &carrier;
    return nullptr;
}

long long secondsOf(const DateTime& t) {
    // Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
    const int year = t.month <= 2 ? t.year - 1 : t.year;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

} // namespace

const char* holdText(WaybillHold hold) {
    switch (hold) {
    case WaybillHold::None:
        return "";
    case WaybillHold::Empty:
        return "快递单号为空";
    case WaybillHold::BlankOrControl:
        return "快递单号中有空白或控制字符";
    case WaybillHold::OtherCharacter:
        return "快递单号中有字母、数字和-以外的字符";
    case WaybillHold::Length:
        return "快递单号长度不在8到30之间";
    case WaybillHold::OrderNumber:
        return "快递单号与订单号相同";
    case WaybillHold::PhoneNumber:
        return "快递单号与手机号相同";
    case WaybillHold::PrefixContradicts:
        return "快递单号的开头与快递公司不符";
    case WaybillHold::OtherRecipient:
        return "同一单号已用于其他收件人";
    }
    return "";
}

WaybillHold waybillHold(const PairFacts& pair) {
    const std::string_view waybill = pair.waybill;
    if (trimBlanks(waybill).empty())
        return WaybillHold::Empty;
    // A full-width blank is not ASCII, so the byte loop below does not see it. This search reports
    // it as a blank instead of letting the next loop report it as another character.
    static const std::string fullWidthBlank = utf8ToGbk("　");
    for (const char c : waybill)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return WaybillHold::BlankOrControl;
    if (findText(waybill, fullWidthBlank) > 0)
        return WaybillHold::BlankOrControl;
    for (const char c : waybill)
        if (!isDigit(c) && !isLetter(c) && c != '-')
            return WaybillHold::OtherCharacter;
    // Every byte is ASCII by now, so the byte size is the character count.
    if (waybill.size() < kShortestWaybill || waybill.size() > kLongestWaybill)
        return WaybillHold::Length;
    if (waybill == pair.salesOrder || waybill == pair.purchaseOrder)
        return WaybillHold::OrderNumber;
    // Each mobile is compared as written and as its digits alone, so a cell 139-1234-5678 also
    // holds back the waybill 13912345678. An empty mobile is skipped.
    for (const std::string* mobile : {&pair.salesMobile, &pair.purchaseMobile})
        if (!mobile->empty() && (waybill == *mobile || waybill == digitsOf(*mobile)))
            return WaybillHold::PhoneNumber;
    // A waybill starting with a known prefix, such as JD1234567890, is held unless the pair's
    // carrier is that prefix's carrier by code or by name.
    for (const KnownPrefix& prefix : kKnownPrefixes)
        if (startsWithLetters(waybill, prefix.letters) && !carrierIs(prefix, pair))
            return WaybillHold::PrefixContradicts;
    return WaybillHold::None;
}

unsigned waybillRisks(const PairFacts& pair) {
    unsigned risks = 0;
    // Only carriers in the shape table are tested. For any other code, no shape or check-digit
    // risk is raised.
    if (const CarrierShapes* carrier = shapesOf(pair.carrierCode)) {
        // For an S10-shaped number on one of the codes marked s10, the check digit is tested
        // instead of the shapes, so a valid one raises nothing.
        if (carrier->s10 && isS10(pair.waybill)) {
            if (!hasS10CheckDigit(std::string_view(pair.waybill).substr(2, 9)))
                risks |= kWrongCheckDigit;
        } else if (std::none_of(carrier->shapes.begin(), carrier->shapes.end(),
                                [&](const Shape& shape) { return fits(shape, pair.waybill); })) {
            risks |= kUnusualShape;
        }
    }
    // Tested only when both times are valid. A purchase before the sale gives a negative
    // difference, and exactly 30 days is not yet a risk.
    if (isValidDateTime(pair.salesTime) && isValidDateTime(pair.purchaseTime) &&
        secondsOf(pair.purchaseTime) - secondsOf(pair.salesTime) > kLongAfterSaleSeconds)
        risks |= kPurchaseLongAfterSale;
    return risks;
}

std::string riskText(unsigned risks) {
    std::string text;
    // Bits are written in this fixed order whatever order they were set in. Bits outside these
    // three are ignored, and 0 gives an empty text.
    for (const auto& [bit, words] : {std::pair{kUnusualShape, "快递单号不像该快递公司的单号"},
                                     std::pair{kWrongCheckDigit, "EMS单号校验位不对"},
                                     std::pair{kPurchaseLongAfterSale, "采购单比销售单晚30天以上"}})
        if (risks & bit)
            text += (text.empty() ? "" : "；") + std::string(words);
    return text;
}

bool hasS10CheckDigit(std::string_view digits) {
    if (digits.size() != 9 || !std::all_of(digits.begin(), digits.end(), isDigit))
        return false;
    // Example: the digits 12345678 weighted give 8+12+12+8+15+30+63+56 = 204, and 204 % 11 = 6, so
    // the check is 11 - 6 = 5 and 123456785 passes. A remainder of 0 gives 11, mapped to 5; a
    // remainder of 1 gives 10, mapped to 0.
    constexpr int kWeights[8] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (std::size_t at = 0; at < 8; ++at)
        sum += (digits[at] - '0') * kWeights[at];
    int check = 11 - sum % 11;
    if (check == 10)
        check = 0;
    else if (check == 11)
        check = 5;
    return digits[8] - '0' == check;
}

} // namespace dropship
