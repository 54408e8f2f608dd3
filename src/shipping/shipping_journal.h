#pragma once
// The shipping journal: every attempt to ship an order on the consign page, kept in an SQLite
// database in the working folder, so that no run (this one or a later one, after the sales list
// was fetched again or the program was killed) submits an order a second time that the
// marketplace already holds as shipped.
//
// Each record is its own transaction, committed to disk (WAL, synchronous FULL) before the call
// returns: an attempt is recorded before the confirm button is pressed, so whatever ends the
// process afterwards, the attempt is there, at worst without its outcome. Texts are kept as the
// lists hold them (GBK bytes).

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

enum class AttemptOutcome : int {
    Pending = 0,             // recorded before the page was opened; no outcome yet (a crash leaves this)
    Shipped = 1,             // the consign page showed the shipment
    Failed = 2,              // it did not, after every check
    Captcha = 3,             // the marketplace asked for a verification code
    StoppedBeforeSubmit = 4, // stopped before the confirm button was pressed: nothing was submitted
    StoppedAfterSubmit = 5,  // stopped after the press, before the outcome was known
    FoundShipped = 6,        // an outcome never learned, checked later: the page showed the shipment
    FoundUnshipped = 7,      // checked later: the page showed the order not shipped
};

// Whether an outcome leaves it open if the marketplace took the shipment.
bool isUnresolved(AttemptOutcome outcome);
// The outcome as the journal window shows it (UTF-8).
const char* outcomeText(AttemptOutcome outcome);

struct AttemptRecord {
    std::string orderNumber;   // sales 订单号
    std::string recipient;     // sales 收件人
    std::string purchaseOrder; // purchase 订单号
    std::string waybill;
    std::string carrier;     // as the purchase row holds it
    std::string carrierCode; // the consign page's code for it
};

struct JournalEntry {
    long long id = 0;
    AttemptRecord record;
    std::string startedAt; // yyyy-MM-dd hh:mm:ss, local time
    AttemptOutcome outcome = AttemptOutcome::Pending;
    std::string endedAt; // empty while pending
};

// What the journal says of an order before a new attempt.
enum class OrderStanding {
    Clear,   // never shipped by us, and every attempt's outcome is known
    Shipped, // an attempt shipped it (or a check found it shipped): never submit it again
    Unknown, // an attempt may have submitted it, with no outcome learned: check the page first
};

class ShippingJournal {
  public:
    // Opens the journal file, creating it owner-only (mode 0600, like the list files; an existing
    // file keeps its mode). Null, with the reason in error (UTF-8), when it cannot be opened.
    static std::unique_ptr<ShippingJournal> open(const std::filesystem::path& file, std::string& error);
    ~ShippingJournal();
    ShippingJournal(const ShippingJournal&) = delete;
    ShippingJournal& operator=(const ShippingJournal&) = delete;

    // Records an attempt as pending; its id once it is on disk, none when it could not be written
    // (then the attempt must not be made).
    std::optional<long long> begin(const AttemptRecord& record);
    // Records the outcome of an attempt; false when it could not be written.
    bool finish(long long id, AttemptOutcome outcome);
    // Records the page check of an order: every unresolved attempt of the order gets the outcome
    // (FoundShipped or FoundUnshipped). False when it could not be written.
    bool resolve(const std::string& orderNumber, AttemptOutcome found);

    // None when the journal cannot be read.
    std::optional<OrderStanding> standing(const std::string& orderNumber);
    // Every attempt, oldest first; none when the journal cannot be read.
    std::optional<std::vector<JournalEntry>> entries();
    // The last failure's reason (UTF-8).
    std::string lastError() const;

    // Caps the database at a number of pages: lets a test see what a full disk does.
    void limitPagesForTest(int pages);

  private:
    explicit ShippingJournal(sqlite3* db) : m_db(db) {}
    bool execute(const char* sql); // under m_mutex

    mutable std::mutex m_mutex;
    sqlite3* m_db;       // guarded by m_mutex
    std::string m_error; // guarded by m_mutex
};

} // namespace dropship
