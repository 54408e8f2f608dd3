#pragma once
// The five background jobs of the window, one per start button.

namespace dropship {

enum class JobKind { PurchaseFetch, PurchaseDetails, SalesFetch, AddressQuery, BatchShipping };
inline constexpr int kJobKindCount = 5;

} // namespace dropship
