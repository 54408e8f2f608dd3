#pragma once
// Ships one order on the marketplace's consign page: opens it in the hidden browser, chooses the
// carrier the seller contacted himself, types the waybill number into that carrier's field and
// presses its confirm button, then reads the page again over HTTP until it shows the shipment.

#include "shipping/consign_page.h"
#include "shipping/consign_tools.h"
#include "shipping/matching_scan.h"

#include <string>
#include <string_view>

namespace dropship {

class JobContext;

// One attempt, with its pauses taken from the job (10 s before every eleventh attempt of the
// process, 2 s after opening the page, 1.5 s before each of at most five checks). Writes into both
// rows what the marketplace then holds (see ShipResult): shipped by our press; shipped without it
// (the page's waybill); closed; or, when the confirm button was pressed and no check saw the
// shipment, unconfirmed (the purchase row left as it was); only an attempt whose button was never
// pressed is a failure. On a verification-code page it enables the start button, shows the
// reminder and ends the job without writing anything of the pair. A stop ends it at once, writing
// nothing more. With a journal, the journal is asked first (journalHold), and the attempt is
// recorded before the page is opened and finished with its outcome before the rows are written.
ShipResult shipOnConsignPage(JobContext& job, const ConsignTools& tools, const ShippingPair& pair);

} // namespace dropship
