#pragma once
// What the shipping journal asks of an attempt: before it, the order's standing in the journal
// (never submit an order shipped already; check an order whose last outcome was never learned),
// and around it, its record, written before the confirm button is pressed and finished with its
// outcome.

#include "shipping/matching_scan.h"
#include "shipping/shipping_journal.h"

#include <optional>

namespace dropship {

struct ConsignTools;
class JobContext;

// Whether the journal holds the pair's order back, and how: none when the attempt may go on.
// An order the journal shows shipped is not submitted (OrderHeld). One whose outcome was never
// learned is checked on its consign page over HTTP: shipped there, it is recorded so and held;
// shown unshipped (the page offers the form), it is recorded so and may go on; a page that says
// neither (a failed request, a log-in page) holds it for this run. A journal that cannot be read
// ends the run with a notice, since nothing could then be promised.
std::optional<ShipResult> journalHold(JobContext& job, const ConsignTools& tools, const ShippingPair& pair);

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
    void submitting() { m_submitted = true; }
    void finish(AttemptOutcome outcome);

  private:
    ShippingJournal* m_journal;
    std::optional<long long> m_id;
    bool m_submitted = false;
};

// Ends the run because the journal cannot be written or read: the start button enabled, a notice
// with the reason, the run ended as a failure.
ShipResult endRunForJournal(JobContext& job, const std::string& reason);

} // namespace dropship
