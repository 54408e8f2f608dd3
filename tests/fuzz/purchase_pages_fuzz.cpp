// Pages of any bytes read with the purchase and wholesale patterns: the page count stays in its
// range, a page that matched nothing gives no text, each order number is sixteen digits, and every
// text read is a piece of the page when the page converts to UTF-8 and back unchanged.

#include "fuzz_support.h"
#include "purchases/purchase_details.h"
#include "purchases/wholesale_purchases.h"
#include "text/gbk.h"
#include "text/text_ops.h"

#include <algorithm>
#include <limits>

namespace {

using namespace dropship;
using namespace dropship::fuzz;

void checkDetails(const PurchaseDetails& details, std::string_view page, const char* kind) {
    const std::string texts[] = {details.recipient, details.mobile, details.address, details.waybillNumber,
                                 details.carrier};
    if (!details.found)
        check(std::all_of(std::begin(texts), std::end(texts), [](const std::string& t) { return t.empty(); }),
              std::string(kind) + ": a page that matched nothing gave a text");
    if (utf8ToGbk(gbkToUtf8(page)) != page)
        return;
    for (const std::string& text : texts)
        check(page.find(text) != std::string_view::npos,
              std::string(kind) + ": a text that is not in the page", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    checkDetails(readTracePage(page), page, "trace page");
    checkDetails(readWholesaleDetailPage(page), replaceAll(page, "86-", ""), "wholesale detail page");

    const int pages = wholesalePageCount(page);
    check(pages >= 0 && pages < std::numeric_limits<int>::max(), "a page count out of range",
          std::to_string(pages));

    const bool roundTrips = utf8ToGbk(gbkToUtf8(page)) == page;
    for (const WholesaleOrder& order : wholesaleOrdersOnPage(page)) {
        check(order.number.size() == 16 && std::all_of(order.number.begin(), order.number.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; }),
              "an order number that is not sixteen digits", order.number);
        if (roundTrips)
            check(page.find(order.time) != std::string_view::npos &&
                      page.find(order.number) != std::string_view::npos,
                  "an order text that is not in the page", order.time);
    }
    return 0;
}
