#pragma once
// The shipping journal: every attempt to ship an order on the consign page, kept in an SQLite
// database in the working folder, so that no run (this one or a later one, after the sales list
// was fetched again or the program was killed) submits an order a second time that the
// marketplace already holds as shipped.
//
// Each record is its own transaction, committed to disk (WAL, synchronous FULL) before the call
// returns: an attempt is recorded before the confirm button is pressed, so whatever ends the
// process afterwards, the attempt is there, at worst without its outcome. Texts are kept as the
// lists hold them (GBK bytes). Time stamps come from the clock the journal is opened with.

#include "clock/clock.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace dropship {

// The journal's file name in the working folder.
inline constexpr const char* kShippingJournalFile = "发货记录.db";

// What we did and what we saw, one meaning each. The numbers are stored: they never change, so that
// older journal files read the same.
enum class AttemptOutcome : int {
    Pending = 0,             // recorded before the page was opened; no outcome yet (the process ended)
    Shipped = 1,             // pressed, and the page then showed the shipment with the waybill pressed
    Failed = 2,              // older files only: failed, whether or not the button was pressed
    Captcha = 3,             // the marketplace asked for a verification code before anything was pressed
    StoppedBeforeSubmit = 4, // stopped before the confirm button was pressed: nothing was submitted
    StoppedAfterSubmit = 5,  // stopped after the press, before the outcome was known
    ConfirmedLater = 6,      // pressed, outcome not learned then; the page showed the shipment later
    Refused = 7,             // pressed, outcome not learned then; the page showed the order unshipped later
    Unconfirmed = 8,         // pressed; the checks after it never saw the shipment
    NotPressed = 9,    // the page had no confirm button to press (layout, not loaded): nothing submitted
    FoundShipped = 10, // the page showed the order shipped, not by this press (by hand, another tool)
    Closed = 11,       // the page showed the trade closed (refunded): nothing can be shipped
    // pressed, and the marketplace then asked for a verification code that was not given: whether
    // the press took is not known
    CaptchaAfterSubmit = 12,
    Held = 13, // the checks before submission held the pair (note says why): nothing submitted
};

// Whether an outcome leaves it open if the marketplace took the shipment: look before acting again.
bool isUnresolved(AttemptOutcome outcome);
// Whether the marketplace holds the order shipped after an attempt with this outcome.
bool showsShipped(AttemptOutcome outcome);
// The outcome as the journal window shows it (UTF-8).
const char* outcomeText(AttemptOutcome outcome);

struct AttemptRecord {
    std::string orderNumber;   // sales 订单号
    std::string recipient;     // sales 收件人
    std::string purchaseOrder; // purchase 订单号
    std::string waybill;
    std::string carrier;     // as the purchase row holds it
    std::string carrierCode; // the consign page's code for it
    std::string mobile{};    // sales 手机号; empty in records older than this field
};

// What the consign page showed of a shipment (empty when it showed none or could not be read).
struct SeenShipment {
    std::string waybill;
    std::string carrier; // the carrier's name, when the page told which one
};

struct JournalEntry {
    long long id = 0;
    AttemptRecord record;
    std::string startedAt; // yyyy-MM-dd hh:mm:ss, local time
    AttemptOutcome outcome = AttemptOutcome::Pending;
    std::string endedAt; // empty while pending
    SeenShipment seen;
    std::string releasedAt; // not empty: the user allowed the order to be shipped again
    std::string note;       // UTF-8: why a held pair was held

    // The waybill and carrier the marketplace holds after this attempt, when it shows the order
    // shipped: what the page showed, else what was pressed.
    std::string shippedWaybill() const;
    std::string shippedCarrier() const;
    // When the attempt began, on the clock the journal was written with; none for a time stamp
    // that cannot be read.
    std::optional<Clock::WallTime> startedWallTime() const;
};

// What the journal says of an order before a new attempt.
enum class OrderStanding {
    Clear,   // never shipped by us, and every attempt's outcome is known
    Shipped, // the marketplace showed it shipped: never submit it again
    Unknown, // an attempt may have submitted it, with no outcome learned: check the page first
    Closed,  // the page showed the trade closed: not tried again
};

class ShippingJournal {
  public:
    // Opens the journal file, creating it owner-only (mode 0600, like the list files; an existing
    // file keeps its mode), and brings an older file's table up to date. Null, with the reason in
    // error (UTF-8), when it cannot be opened or set up.
    static std::unique_ptr<ShippingJournal> open(const std::filesystem::path& file, std::string& error,
                                                 Clock& clock = systemClock());
    // Opens an existing journal file for reading only, as a look from outside does (a summary over
    // several shops while their programs run): nothing is created or written and no write lock is
    // taken; the columns an older file lacks read as empty. Null, with the reason in error (UTF-8),
    // when it cannot be read. Only standing() and entries() make sense on it.
    static std::unique_ptr<ShippingJournal> openForReading(const std::filesystem::path& file,
                                                           std::string& error);
    ~ShippingJournal();
    ShippingJournal(const ShippingJournal&) = delete;
    ShippingJournal& operator=(const ShippingJournal&) = delete;

    // Records an attempt as pending; its id once it is on disk, none when it could not be written
    // (then the attempt must not be made).
    std::optional<long long> begin(const AttemptRecord& record);
    // Records the outcome of an attempt and what the page showed; false when it could not be written.
    bool finish(long long id, AttemptOutcome outcome, const SeenShipment& seen = {});
    // Records a later look at the order's page: every unresolved attempt of the order gets the
    // outcome. False when it could not be written.
    bool resolve(const std::string& orderNumber, AttemptOutcome outcome, const SeenShipment& seen = {});
    // Records a pair the checks held before submission, with the reason (UTF-8), unless the order's
    // last record is that hold already (a held pair is met again at every run). False when it
    // could not be written.
    bool recordHeld(const AttemptRecord& record, const std::string& reason);
    // The user allows the order to be shipped again: every attempt of it recorded so far stops
    // holding it back (they stay in the journal, marked released). False when it could not be written.
    bool releaseOrder(const std::string& orderNumber);

    // None when the journal cannot be read. deciding, when given, receives the attempt the standing
    // rests on: the last one that showed the order shipped, the last unresolved one, or the last
    // one that found it closed. Released attempts count for nothing.
    std::optional<OrderStanding> standing(const std::string& orderNumber, JournalEntry* deciding = nullptr);
    // Every attempt, oldest first; none when the journal cannot be read.
    std::optional<std::vector<JournalEntry>> entries();
    // The last failure's reason (UTF-8); a full disk is named as such.
    std::string lastError() const;

    // Caps the database at a number of pages: lets a test see what a full database does.
    void limitPagesForTest(int pages);

  private:
    ShippingJournal(sqlite3* db, Clock& clock) : m_db(db), m_clock(clock) {}
    bool execute(const char* sql); // under m_mutex
    bool upgradeTable();           // under m_mutex
    void noteError();              // under m_mutex
    std::string now() const;

    mutable std::mutex m_mutex;
    sqlite3* m_db; // guarded by m_mutex
    // The columns an entry is read from; an older file opened for reading gives '' for its missing ones.
    std::string m_entryColumns; // guarded by m_mutex
    Clock& m_clock;
    std::string m_error; // guarded by m_mutex
};

// The standing of an order given all its attempts, oldest first (what standing() computes).
OrderStanding standingOf(const std::vector<JournalEntry>& attempts, const JournalEntry** deciding = nullptr);

} // namespace dropship
