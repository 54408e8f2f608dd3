#pragma once
// How the address query writes an address, and how the sales merge knows that form again: the
// address with the postcode directly after it, no separator. The report gives the address without
// the postcode, so the next fetch must not take the two forms for a change of address.

#include <string>
#include <string_view>

namespace dropship {

std::string addressWithPostcode(std::string_view address, std::string_view postcode);

// Whether held is address with a six-digit postcode written after it as addressWithPostcode does.
bool isAddressWithPostcode(std::string_view held, std::string_view address);

} // namespace dropship
