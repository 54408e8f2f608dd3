/*
 * Keeps a record of every shipping attempt in a SQLite table, so an order's shipping state can be
 * read back across runs. open creates the file owner-only, switches it to WAL with full sync, and
 * creates or extends the attempts table in one write transaction. openForReading instead learns
 * which columns an existing file has and reads the missing ones as ''. begin writes an attempt as
 * Pending and finish closes it; recordHeld writes a held attempt whole; resolve rewrites the
 * unresolved attempts of an order and releaseOrder sets all of its attempts aside. standing reads
 * an order's rows back, and standingOf decides from the unreleased ones whether the order counts
 * as shipped, unknown, closed or clear.
 */
#include "shipping/shipping_journal.h"

#include "text/date_time_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace dropship {
namespace {

// The byte columns are BLOBs, so names and numbers are stored exactly as bound, without text
// conversion; times and notes are TEXT. The index on order_number serves the per-order queries of
// recordHeld, resolve, releaseOrder and standing.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS attempts("
                                "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                "order_number BLOB NOT NULL,"
                                "recipient BLOB NOT NULL,"
                                "purchase_order BLOB NOT NULL,"
                                "waybill BLOB NOT NULL,"
                                "carrier BLOB NOT NULL,"
                                "carrier_code BLOB NOT NULL,"
                                "started_at TEXT NOT NULL,"
                                "outcome INTEGER NOT NULL,"
                                "ended_at TEXT NOT NULL DEFAULT '',"
                                "seen_waybill BLOB NOT NULL DEFAULT '',"
                                "seen_carrier BLOB NOT NULL DEFAULT '',"
                                "released_at TEXT NOT NULL DEFAULT '',"
                                "mobile BLOB NOT NULL DEFAULT '',"
                                "note TEXT NOT NULL DEFAULT '');"
                                "CREATE INDEX IF NOT EXISTS attempts_by_order ON attempts(order_number);";

// Columns added after the first files were written; an older file gets them, empty, when opened.
constexpr const char* kAddedColumns[][2] = {
    {"seen_waybill", "ALTER TABLE attempts ADD COLUMN seen_waybill BLOB NOT NULL DEFAULT ''"},
    {"seen_carrier", "ALTER TABLE attempts ADD COLUMN seen_carrier BLOB NOT NULL DEFAULT ''"},
    {"released_at", "ALTER TABLE attempts ADD COLUMN released_at TEXT NOT NULL DEFAULT ''"},
    {"mobile", "ALTER TABLE attempts ADD COLUMN mobile BLOB NOT NULL DEFAULT ''"},
    {"note", "ALTER TABLE attempts ADD COLUMN note TEXT NOT NULL DEFAULT ''"},
};

// readEntry reads results by position in this list, so a new column has to go at the same place
// here and in readEntry.
constexpr const char* kEntryColumnNames[] = {"id",          "order_number", "recipient",    "purchase_order",
                                             "waybill",     "carrier",      "carrier_code", "started_at",
                                             "outcome",     "ended_at",     "seen_waybill", "seen_carrier",
                                             "released_at", "mobile",       "note"};

// The SELECT list of an entry; a column the table lacks reads as ''.
std::string entryColumns(const std::vector<std::string>& present) {
    // An empty present list means every column exists, which is open's case after upgradeTable. A
    // missing column is selected as the literal '', so the positions do not shift: a file without
    // note yields ..., mobile, ''.
    std::string list;
    for (const char* name : kEntryColumnNames) {
        if (!list.empty())
            list += ", ";
        const bool found =
            present.empty() || std::find(present.begin(), present.end(), name) != present.end();
        list += found ? name : "''";
    }
    return list;
}

// Local time, as the lists write times.
std::string localTimeText(Clock::WallTime time) {
    // localtime_r fills the caller's tm instead of a shared static one.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, hence the corrections.
    return dateTimeText(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                 local.tm_min, local.tm_sec},
                        1);
}

// Why the last call on db failed (UTF-8). A full disk says so first: SQLite's own words for it
// ("database or disk is full", or only "disk I/O error" when the shared-memory file could not grow)
// do not tell the owner what to do.
std::string failureReason(sqlite3* db) {
    const std::string message = sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db);
    // (code & 0xff) takes the primary result code out of an extended one, so every SQLITE_FULL
    // variant matches; ENOSPC catches a full disk reported only through the OS error.
    if ((code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_SHMSIZE || sqlite3_system_errno(db) == ENOSPC)
        return "磁盘已满（" + message + "）";
    return message;
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
  public:
    // A failed prepare leaves m_ok false. Every later bind then does nothing and step returns
    // SQLITE_ERROR, so callers need to check only step's result.
    Statement(sqlite3* db, const char* sql) {
        m_ok = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK;
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no separate case.
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_ok; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before step.
    void bind(int index, const std::string& bytes) {
        m_ok = m_ok && sqlite3_bind_blob(m_statement, index, bytes.data(), static_cast<int>(bytes.size()),
                                         SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void bindText(int index, const std::string& text) {
        m_ok = m_ok && sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                                         SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void bind(int index, long long value) {
        m_ok = m_ok && sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_ok ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    // sqlite3_column_blob returns null for a NULL or empty value, and both read as an empty
    // string. A TEXT column read this way gives its stored bytes.
    std::string bytes(int column) {
        const void* data = sqlite3_column_blob(m_statement, column);
        return data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, column))
                    : std::string();
    }
    long long integer(int column) { return sqlite3_column_int64(m_statement, column); }

  private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_ok = false;
};

// Positions follow kEntryColumnNames. The record takes columns 1 to 6, and mobile, column 13, is
// set separately after the initializer.
JournalEntry readEntry(Statement& query) {
    JournalEntry entry;
    entry.id = query.integer(0);
    entry.record = {query.bytes(1), query.bytes(2), query.bytes(3),
                    query.bytes(4), query.bytes(5), query.bytes(6)};
    entry.startedAt = query.bytes(7);
    entry.outcome = static_cast<AttemptOutcome>(query.integer(8));
    entry.endedAt = query.bytes(9);
    entry.seen = {query.bytes(10), query.bytes(11)};
    entry.releasedAt = query.bytes(12);
    entry.record.mobile = query.bytes(13);
    entry.note = query.bytes(14);
    return entry;
}

// SQLite makes its files with mode 0644; the journal holds buyers' names, so it is made owner-only
// first, and its WAL and shared-memory files take the database file's mode.
bool createOwnerOnly(const std::filesystem::path& file, std::string& error) {
    // O_EXCL creates the file with mode 0600 only when it is absent. An existing file (EEXIST)
    // keeps its mode and is opened by SQLite as it is.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    if (errno == EEXIST)
        return true;
    // A full disk gets the same words that failureReason uses.
    error = "cannot create " + file.string() + ": " + (errno == ENOSPC ? "磁盘已满" : std::strerror(errno));
    return false;
}

} // namespace

bool isUnresolved(AttemptOutcome outcome) {
    // These are the outcomes after a submit whose result was not seen; resolve rewrites exactly
    // these.
    return outcome == AttemptOutcome::Pending || outcome == AttemptOutcome::StoppedAfterSubmit ||
           outcome == AttemptOutcome::Unconfirmed || outcome == AttemptOutcome::CaptchaAfterSubmit;
}

bool showsShipped(AttemptOutcome outcome) {
    return outcome == AttemptOutcome::Shipped || outcome == AttemptOutcome::ConfirmedLater ||
           outcome == AttemptOutcome::FoundShipped;
}

const char* outcomeText(AttemptOutcome outcome) {
    // A stored outcome number outside this switch yields an empty string.
    switch (outcome) {
    case AttemptOutcome::Pending:
        return "结果不明";
    case AttemptOutcome::Shipped:
        return "提交后确认已发货";
    case AttemptOutcome::Failed:
        return "发货失败";
    case AttemptOutcome::Captcha:
        return "出现验证码";
    case AttemptOutcome::StoppedBeforeSubmit:
        return "提交前停止";
    case AttemptOutcome::StoppedAfterSubmit:
        return "提交后停止，结果不明";
    case AttemptOutcome::ConfirmedLater:
        return "提交后稍后查得已发货";
    case AttemptOutcome::Refused:
        return "提交后查得未发货";
    case AttemptOutcome::Unconfirmed:
        return "已提交，未见确认";
    case AttemptOutcome::NotPressed:
        return "没有找到发货按钮，未提交";
    case AttemptOutcome::FoundShipped:
        return "查得已在别处发货";
    case AttemptOutcome::Closed:
        return "交易已关闭";
    case AttemptOutcome::CaptchaAfterSubmit:
        return "提交后出现验证码，结果不明";
    case AttemptOutcome::Held:
        return "被拦下，未提交";
    }
    return "";
}

std::string JournalEntry::shippedWaybill() const {
    // The waybill the page showed after the attempt takes precedence over the one pressed.
    return seen.waybill.empty() ? record.waybill : seen.waybill;
}

std::string JournalEntry::shippedCarrier() const {
    if (!seen.carrier.empty())
        return seen.carrier;
    // Another waybill than the one pressed came with a carrier the page did not name.
    return seen.waybill.empty() || seen.waybill == record.waybill ? record.carrier : std::string();
}

std::optional<Clock::WallTime> JournalEntry::startedWallTime() const {
    // Turns the local started_at text back into a wall-clock time; tm_isdst -1 lets mktime decide
    // whether daylight saving time applied. Text that reads as the earliest time, or a time mktime
    // cannot represent, gives nullopt.
    const DateTime local = textToDateTime(startedAt);
    if (local == textToDateTime(""))
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = local.year - 1900;
    parts.tm_mon = local.month - 1;
    parts.tm_mday = local.day;
    parts.tm_hour = local.hour;
    parts.tm_min = local.minute;
    parts.tm_sec = local.second;
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

OrderStanding standingOf(const std::vector<JournalEntry>& attempts, const JournalEntry** deciding) {
    const JournalEntry* shipped = nullptr;
    const JournalEntry* unknown = nullptr;
    const JournalEntry* closed = nullptr;
    // Attempts come in id order, so each pointer ends on the latest unreleased attempt of its
    // kind.
    for (const JournalEntry& attempt : attempts) {
        if (!attempt.releasedAt.empty())
            continue;
        if (showsShipped(attempt.outcome))
            shipped = &attempt;
        else if (isUnresolved(attempt.outcome))
            unknown = &attempt;
        else if (attempt.outcome == AttemptOutcome::Closed)
            closed = &attempt;
    }
    // Shipped beats unknown, and unknown beats closed: Pending, then Shipped, then Closed gives
    // Shipped, with the Shipped attempt deciding. Failed, Refused, Held and the other outcomes
    // count for nothing, so an order with only those is Clear.
    const JournalEntry* decided = shipped ? shipped : unknown ? unknown : closed;
    if (deciding)
        *deciding = decided;
    return shipped   ? OrderStanding::Shipped
           : unknown ? OrderStanding::Unknown
           : closed  ? OrderStanding::Closed
                     : OrderStanding::Clear;
}

std::unique_ptr<ShippingJournal> ShippingJournal::open(const std::filesystem::path& file, std::string& error,
                                                       Clock& clock) {
    // The file must exist before sqlite3_open_v2, which is not passed SQLITE_OPEN_CREATE, so a
    // file that cannot be created stops the open here.
    if (!createOwnerOnly(file, error))
        return nullptr;
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOFOLLOW makes the open fail when the path is a symbolic link.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        // db is null only when SQLite could not allocate a handle; otherwise the handle must still
        // be closed after a failed open.
        error = "cannot open " + file.string() + ": " + (db ? failureReason(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // From here the journal owns db, and its destructor closes it on every return below.
    std::unique_ptr<ShippingJournal> journal(new ShippingJournal(db, clock));
    // An empty list selects every column, because upgradeTable adds any that are missing below.
    journal->m_entryColumns = entryColumns({});
    // A statement waits up to five seconds for another connection's lock before failing with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    std::lock_guard lock(journal->m_mutex);
    // WAL: a commit is one append to the log, and a reader (the journal window) never blocks the
    // shipping job. FULL: the log is synced at every commit, so a committed record survives power loss.
    {
        // Finalized before anything is written: while a statement is active, the writes after it
        // commit only when it ends, and a commit that then fails (a full disk) goes unseen.
        Statement mode(db, "PRAGMA journal_mode=WAL");
        if (mode.step() != SQLITE_ROW || mode.bytes(0) != "wal") {
            error = "cannot use write-ahead logging in " + file.string() + ": " + failureReason(db);
            return nullptr;
        }
    }
    // The table is made or brought up to date in one write transaction: another program or window
    // opening the same file meanwhile waits for it, and then finds the table as it is now.
    if (!journal->execute("PRAGMA synchronous=FULL") || !journal->execute("BEGIN IMMEDIATE")) {
        error = "cannot set up " + file.string() + ": " + journal->m_error;
        return nullptr;
    }
    // The ROLLBACK undoes a half-made table or half-added columns, and its own result is ignored
    // because the setup has already failed.
    if (!journal->execute(kSchema) || !journal->upgradeTable() || !journal->execute("COMMIT")) {
        error = "cannot set up " + file.string() + ": " + journal->m_error;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return nullptr;
    }
    return journal;
}

std::unique_ptr<ShippingJournal> ShippingJournal::openForReading(const std::filesystem::path& file,
                                                                 std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (db ? failureReason(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // The system clock is used, since a journal opened read-only writes no times.
    std::unique_ptr<ShippingJournal> journal(new ShippingJournal(db, systemClock()));
    sqlite3_busy_timeout(db, 5000);
    std::lock_guard lock(journal->m_mutex);
    std::vector<std::string> columns;
    {
        // table_info yields one row per column with the name in column 1; no rows at all means the
        // file has no attempts table.
        Statement info(db, "PRAGMA table_info(attempts)");
        int step = SQLITE_ROW;
        while ((step = info.step()) == SQLITE_ROW)
            columns.push_back(info.bytes(1));
        if (step != SQLITE_DONE || columns.empty()) {
            error = "cannot read " + file.string() + ": " +
                    (step != SQLITE_DONE ? failureReason(db) : std::string("no shipping records table"));
            return nullptr;
        }
    }
    // Columns missing from an older file are selected as '', so the same readEntry serves every
    // file.
    journal->m_entryColumns = entryColumns(columns);
    return journal;
}

ShippingJournal::~ShippingJournal() {
    sqlite3_close(m_db);
}

std::string ShippingJournal::now() const {
    return localTimeText(m_clock.wallNow());
}

void ShippingJournal::noteError() {
    m_error = failureReason(m_db);
}

// sqlite3_exec allocates its own message, which is freed here; the reason kept for lastError comes
// from failureReason instead.
bool ShippingJournal::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    noteError();
    sqlite3_free(message);
    return false;
}

// Runs inside open's transaction: an ALTER that fails returns false, and open rolls back every
// column added before it.
bool ShippingJournal::upgradeTable() {
    std::vector<std::string> columns;
    {
        Statement info(m_db, "PRAGMA table_info(attempts)");
        while (info.step() == SQLITE_ROW)
            columns.push_back(info.bytes(1));
    }
    for (const auto& [name, sql] : kAddedColumns)
        if (std::find(columns.begin(), columns.end(), name) == columns.end() && !execute(sql))
            return false;
    return true;
}

namespace {

// The record's first six columns, as both kinds of insert name them.
void bindRecord(Statement& insert, const AttemptRecord& record) {
    insert.bind(1, record.orderNumber);
    insert.bind(2, record.recipient);
    insert.bind(3, record.purchaseOrder);
    insert.bind(4, record.waybill);
    insert.bind(5, record.carrier);
    insert.bind(6, record.carrierCode);
}

} // namespace

// Each call commits on its own, since no transaction is open, and is synced because of
// synchronous=FULL. The returned id is what finish needs later.
std::optional<long long> ShippingJournal::begin(const AttemptRecord& record) {
    std::lock_guard lock(m_mutex);
    Statement insert(m_db,
                     "INSERT INTO attempts(order_number, recipient, purchase_order, waybill, carrier, "
                     "carrier_code, started_at, outcome, mobile) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    bindRecord(insert, record);
    insert.bindText(7, now());
    insert.bind(8, static_cast<long long>(AttemptOutcome::Pending));
    insert.bind(9, record.mobile);
    if (insert.step() != SQLITE_DONE) {
        noteError();
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(m_db);
}

bool ShippingJournal::recordHeld(const AttemptRecord& record, const std::string& reason) {
    std::lock_guard lock(m_mutex);
    {
        // If the order's latest row is already Held, for the same waybill and reason, and not
        // released, nothing is written, so holding an order again adds no row.
        Statement last(m_db,
                       "SELECT outcome, waybill, note, released_at FROM attempts WHERE order_number = ?1 "
                       "ORDER BY id DESC LIMIT 1");
        last.bind(1, record.orderNumber);
        const int step = last.step();
        if (step == SQLITE_ROW && last.integer(0) == static_cast<long long>(AttemptOutcome::Held) &&
            last.bytes(1) == record.waybill && last.bytes(2) == reason && last.bytes(3).empty())
            return true;
        // SQLITE_DONE here only means the order has no rows yet; any other code is a failure.
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            noteError();
            return false;
        }
    }
    const std::string time = now();
    Statement insert(m_db, "INSERT INTO attempts(order_number, recipient, purchase_order, waybill, carrier, "
                           "carrier_code, started_at, outcome, ended_at, mobile, note) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    bindRecord(insert, record);
    insert.bindText(7, time);
    insert.bind(8, static_cast<long long>(AttemptOutcome::Held));
    // A held attempt starts and ends at once, with the same time.
    insert.bindText(9, time);
    insert.bind(10, record.mobile);
    insert.bindText(11, reason);
    if (insert.step() != SQLITE_DONE) {
        noteError();
        return false;
    }
    return true;
}

bool ShippingJournal::finish(long long id, AttemptOutcome outcome, const SeenShipment& seen) {
    std::lock_guard lock(m_mutex);
    Statement update(m_db,
                     "UPDATE attempts SET outcome = ?1, ended_at = ?2, seen_waybill = ?3, seen_carrier = ?4 "
                     "WHERE id = ?5");
    update.bind(1, static_cast<long long>(outcome));
    update.bindText(2, now());
    update.bind(3, seen.waybill);
    update.bind(4, seen.carrier);
    update.bind(5, id);
    // An id with no row updates nothing, which step alone would still report as SQLITE_DONE;
    // sqlite3_changes must therefore be exactly 1.
    if (update.step() != SQLITE_DONE || sqlite3_changes(m_db) != 1) {
        noteError();
        return false;
    }
    return true;
}

bool ShippingJournal::resolve(const std::string& orderNumber, AttemptOutcome outcome,
                              const SeenShipment& seen) {
    std::lock_guard lock(m_mutex);
    // Updates every unreleased, unresolved row of the order, which may be none; zero changed rows
    // still counts as success.
    Statement update(m_db,
                     "UPDATE attempts SET outcome = ?1, ended_at = ?2, seen_waybill = ?3, seen_carrier = ?4 "
                     "WHERE order_number = ?5 AND released_at = '' AND outcome IN (?6, ?7, ?8, ?9)");
    update.bind(1, static_cast<long long>(outcome));
    update.bindText(2, now());
    update.bind(3, seen.waybill);
    update.bind(4, seen.carrier);
    update.bind(5, orderNumber);
    update.bind(6, static_cast<long long>(AttemptOutcome::Pending));
    update.bind(7, static_cast<long long>(AttemptOutcome::StoppedAfterSubmit));
    update.bind(8, static_cast<long long>(AttemptOutcome::Unconfirmed));
    // The outcomes isUnresolved names.
    update.bind(9, static_cast<long long>(AttemptOutcome::CaptchaAfterSubmit));
    if (update.step() != SQLITE_DONE) {
        noteError();
        return false;
    }
    return true;
}

bool ShippingJournal::releaseOrder(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    // Only rows not yet released are stamped, so a row keeps its first release time; standingOf
    // skips released rows from then on.
    Statement update(m_db,
                     "UPDATE attempts SET released_at = ?1 WHERE order_number = ?2 AND released_at = ''");
    update.bindText(1, now());
    update.bind(2, orderNumber);
    if (update.step() != SQLITE_DONE) {
        noteError();
        return false;
    }
    return true;
}

std::optional<OrderStanding> ShippingJournal::standing(const std::string& orderNumber,
                                                       JournalEntry* deciding) {
    std::vector<JournalEntry> attempts;
    {
        // The rows are read under the lock, and the decision is made after it is released.
        std::lock_guard lock(m_mutex);
        const std::string sql =
            "SELECT " + m_entryColumns + " FROM attempts WHERE order_number = ?1 ORDER BY id";
        Statement query(m_db, sql.c_str());
        query.bind(1, orderNumber);
        int step = SQLITE_ROW;
        while ((step = query.step()) == SQLITE_ROW)
            attempts.push_back(readEntry(query));
        if (step != SQLITE_DONE) {
            noteError();
            return std::nullopt;
        }
    }
    const JournalEntry* decided = nullptr;
    const OrderStanding standing = standingOf(attempts, &decided);
    if (deciding)
        *deciding = decided ? *decided : JournalEntry{};
    return standing;
}

std::optional<std::vector<JournalEntry>> ShippingJournal::entries() {
    std::lock_guard lock(m_mutex);
    // Every row of the file in id order, released ones included.
    const std::string sql = "SELECT " + m_entryColumns + " FROM attempts ORDER BY id";
    Statement query(m_db, sql.c_str());
    std::vector<JournalEntry> entries;
    int step = SQLITE_ROW;
    while ((step = query.step()) == SQLITE_ROW)
        entries.push_back(readEntry(query));
    if (step != SQLITE_DONE) {
        noteError();
        return std::nullopt;
    }
    return entries;
}

std::string ShippingJournal::lastError() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void ShippingJournal::limitPagesForTest(int pages) {
    std::lock_guard lock(m_mutex);
    // Caps the database at the given number of pages, so a write beyond it fails as on a full
    // disk.
    execute(("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
}

} // namespace dropship
