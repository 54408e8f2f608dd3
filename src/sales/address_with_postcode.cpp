/*
 * Joins an address and postcode with no separator, and recognises that joined form: the address
 * followed by exactly six ASCII digits.
 */
#include "sales/address_with_postcode.h"

#include <algorithm>

namespace dropship {

std::string addressWithPostcode(std::string_view address, std::string_view postcode) {
    std::string text(address);
    text += postcode;
    return text;
}

bool isAddressWithPostcode(std::string_view held, std::string_view address) {
    constexpr std::size_t kPostcodeDigits = 6;
    // A five-digit, longer or missing postcode is not this form.
    if (held.size() != address.size() + kPostcodeDigits || !held.starts_with(address))
        return false;
    return std::ranges::all_of(held.substr(address.size()), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace dropship
