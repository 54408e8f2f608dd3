#pragma once
// What the shipping journal asks of an order: before an attempt, the order's standing (never
// submit an order the marketplace holds shipped or closed; look at the page of an order whose last
// press was never confirmed), and around the attempt, its record, written before the confirm button
// is pressed and finished with what we did and saw.

#include "shipping/matching_scan.h"
#include "shipping/shipping_journal.h"

#include <chrono>
#include <optional>

namespace dropship {

struct ConsignTools;
class JobContext;

// How long after a press the consign page must have had before a page that still offers the form
// is taken as a refusal: the marketplace may confirm a shipment late, and a second submission
// meanwhile would ship the order twice.
inline constexpr std::chrono::seconds kConfirmationGrace{60};

// Whether the journal holds the pair's order back, and how: none when the attempt may go on.
// Shipped already: OrderHeld, and the row says why. Closed: Closed. Unknown: lookAgain first.
// A journal that cannot be read ends the run with a notice, since nothing could then be promised.
std::optional<ShipResult> journalHold(JobContext& job, const ConsignTools& tools, const ShippingPair& pair);

// Looks again at the page of an order whose last press (attempt) was never confirmed, once the
// grace time since that press has passed (waiting out the rest), and records what it shows:
// - shipped with the pressed waybill: ConfirmedLater, both rows written as shipped; Shipped.
// - shipped with another waybill: FoundShipped, the sales row gets the page's waybill; FoundShipped.
// - closed: Closed. A verification code or the log-in page: the run ends (JobEnded).
// - the form (not shipped): Refused; none, so that the caller may submit again.
// - nothing it can read (a failed request): the order stays unknown; Unconfirmed.
// salesRow is the row of the order being worked on; the purchase row of the press is found by its
// waybill number and purchase order number.
std::optional<ShipResult> lookAgain(JobContext& job, const ConsignTools& tools, RowId salesRow,
                                    const JournalEntry& attempt);

// The record of one attempt. Without a journal it records nothing and every call succeeds.
class JournaledAttempt {
  public:
    explicit JournaledAttempt(ShippingJournal* journal) : m_journal(journal) {}
    // An attempt still open when it goes (a stop, an ended run) is finished as stopped, before or
    // after the confirm button was pressed.
    ~JournaledAttempt();
    JournaledAttempt(const JournaledAttempt&) = delete;
    JournaledAttempt& operator=(const JournaledAttempt&) = delete;

    // False when the record could not be written: then the attempt must not be made.
    bool begin(const AttemptRecord& record);
    // Called just before the confirm button is pressed.
    void pressing() { m_pressed = true; }
    bool pressed() const { return m_pressed; }
    void finish(AttemptOutcome outcome, const SeenShipment& seen = {});

  private:
    ShippingJournal* m_journal;
    std::optional<long long> m_id;
    bool m_pressed = false;
};

// Ends the run because the journal cannot be written or read: the start button enabled, a notice
// with the reason, the run ended as a failure.
ShipResult endRunForJournal(JobContext& job, const std::string& reason);

} // namespace dropship
