#include "shipping/shipping_journal.h"

#include "text/date_time_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace dropship {
namespace {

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
                                "ended_at TEXT NOT NULL DEFAULT '');"
                                "CREATE INDEX IF NOT EXISTS attempts_by_order ON attempts(order_number);";

std::string now() {
    return dateTimeText(currentDateTime(), 1);
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        m_ok = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_ok; }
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

// SQLite makes its files with mode 0644; the journal holds buyers' names, so it is made owner-only
// first, and its WAL and shared-memory files take the database file's mode.
bool createOwnerOnly(const std::filesystem::path& file, std::string& error) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    if (errno == EEXIST)
        return true;
    error = "cannot create " + file.string() + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool isUnresolved(AttemptOutcome outcome) {
    return outcome == AttemptOutcome::Pending || outcome == AttemptOutcome::StoppedAfterSubmit;
}

const char* outcomeText(AttemptOutcome outcome) {
    switch (outcome) {
    case AttemptOutcome::Pending:
        return "结果不明";
    case AttemptOutcome::Shipped:
        return "发货成功";
    case AttemptOutcome::Failed:
        return "发货失败";
    case AttemptOutcome::Captcha:
        return "出现验证码";
    case AttemptOutcome::StoppedBeforeSubmit:
        return "提交前停止";
    case AttemptOutcome::StoppedAfterSubmit:
        return "提交后停止，结果不明";
    case AttemptOutcome::FoundShipped:
        return "查得已发货";
    case AttemptOutcome::FoundUnshipped:
        return "查得未发货";
    }
    return "";
}

std::unique_ptr<ShippingJournal> ShippingJournal::open(const std::filesystem::path& file,
                                                       std::string& error) {
    if (!createOwnerOnly(file, error))
        return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<ShippingJournal> journal(new ShippingJournal(db));
    sqlite3_busy_timeout(db, 5000);
    std::lock_guard lock(journal->m_mutex);
    // WAL: a commit is one append to the log, and a reader (the journal window) never blocks the
    // shipping job. FULL: the log is synced at every commit, so a committed record survives power loss.
    Statement mode(db, "PRAGMA journal_mode=WAL");
    if (mode.step() != SQLITE_ROW || mode.bytes(0) != "wal") {
        error = "cannot use write-ahead logging in " + file.string() + ": " + sqlite3_errmsg(db);
        return nullptr;
    }
    if (!journal->execute("PRAGMA synchronous=FULL") || !journal->execute(kSchema)) {
        error = "cannot set up " + file.string() + ": " + journal->m_error;
        return nullptr;
    }
    return journal;
}

ShippingJournal::~ShippingJournal() {
    sqlite3_close(m_db);
}

bool ShippingJournal::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    return false;
}

std::optional<long long> ShippingJournal::begin(const AttemptRecord& record) {
    std::lock_guard lock(m_mutex);
    Statement insert(m_db, "INSERT INTO attempts(order_number, recipient, purchase_order, waybill, carrier, "
                           "carrier_code, started_at, outcome) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.bind(1, record.orderNumber);
    insert.bind(2, record.recipient);
    insert.bind(3, record.purchaseOrder);
    insert.bind(4, record.waybill);
    insert.bind(5, record.carrier);
    insert.bind(6, record.carrierCode);
    insert.bindText(7, now());
    insert.bind(8, static_cast<long long>(AttemptOutcome::Pending));
    if (insert.step() != SQLITE_DONE) {
        m_error = sqlite3_errmsg(m_db);
        return std::nullopt;
    }
    return sqlite3_last_insert_rowid(m_db);
}

bool ShippingJournal::finish(long long id, AttemptOutcome outcome) {
    std::lock_guard lock(m_mutex);
    Statement update(m_db, "UPDATE attempts SET outcome = ?1, ended_at = ?2 WHERE id = ?3");
    update.bind(1, static_cast<long long>(outcome));
    update.bindText(2, now());
    update.bind(3, id);
    if (update.step() != SQLITE_DONE || sqlite3_changes(m_db) != 1) {
        m_error = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool ShippingJournal::resolve(const std::string& orderNumber, AttemptOutcome found) {
    std::lock_guard lock(m_mutex);
    Statement update(m_db, "UPDATE attempts SET outcome = ?1, ended_at = ?2 "
                           "WHERE order_number = ?3 AND outcome IN (?4, ?5)");
    update.bind(1, static_cast<long long>(found));
    update.bindText(2, now());
    update.bind(3, orderNumber);
    update.bind(4, static_cast<long long>(AttemptOutcome::Pending));
    update.bind(5, static_cast<long long>(AttemptOutcome::StoppedAfterSubmit));
    if (update.step() != SQLITE_DONE) {
        m_error = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

std::optional<OrderStanding> ShippingJournal::standing(const std::string& orderNumber) {
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT outcome FROM attempts WHERE order_number = ?1");
    query.bind(1, orderNumber);
    OrderStanding standing = OrderStanding::Clear;
    int step = SQLITE_ROW;
    while ((step = query.step()) == SQLITE_ROW) {
        const auto outcome = static_cast<AttemptOutcome>(query.integer(0));
        if (outcome == AttemptOutcome::Shipped || outcome == AttemptOutcome::FoundShipped)
            return OrderStanding::Shipped;
        if (isUnresolved(outcome))
            standing = OrderStanding::Unknown;
    }
    if (step != SQLITE_DONE) {
        m_error = sqlite3_errmsg(m_db);
        return std::nullopt;
    }
    return standing;
}

std::optional<std::vector<JournalEntry>> ShippingJournal::entries() {
    std::lock_guard lock(m_mutex);
    Statement query(m_db,
                    "SELECT id, order_number, recipient, purchase_order, waybill, carrier, carrier_code, "
                    "started_at, outcome, ended_at FROM attempts ORDER BY id");
    std::vector<JournalEntry> entries;
    int step = SQLITE_ROW;
    while ((step = query.step()) == SQLITE_ROW) {
        JournalEntry& entry = entries.emplace_back();
        entry.id = query.integer(0);
        entry.record = {query.bytes(1), query.bytes(2), query.bytes(3),
                        query.bytes(4), query.bytes(5), query.bytes(6)};
        entry.startedAt = query.bytes(7);
        entry.outcome = static_cast<AttemptOutcome>(query.integer(8));
        entry.endedAt = query.bytes(9);
    }
    if (step != SQLITE_DONE) {
        m_error = sqlite3_errmsg(m_db);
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
    execute(("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
}

} // namespace dropship
