#pragma once
// Merging fetched records into an order list by order number, so that a fetch run every half hour
// leaves each order once in its list. A record whose order is not in the list yet is appended, as a
// fetch always did; a known order's row takes the record's cells where they bring something new:
//
// - a cell the record leaves empty is never written, so a cell the program or the user wrote later
//   (the address query's recipient, shipping texts, marks) is never blanked;
// - an empty cell is filled, and a cell holding another non-empty text takes the record's text;
// - a watched cell (the recipient of a sale, the waybill of a purchase) that changed from one
//   non-empty text to another is told, and the row is flagged when the rules say so: the flag text
//   goes before what the flag column holds, so the mark the row carried stays readable beside it.
//
// A list saved before merging existed may hold several rows of one order: each of them is updated.
// A record with an empty order number names no order and is always appended.

#include "model/order_list.h"
#include "model/order_number_index.h"

#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

struct MergeRules {
    std::vector<int> keyColumns;     // the cells that name an order, the order number last
    int ordinalColumn = -1;          // a new row's NO: the list's row count right after the append
    std::vector<int> watchedColumns; // a change of one of these is told, and may flag the row
    int flagColumn = -1;
    std::string flagText; // GBK
    // Whether a row whose watched cells changed is flagged, judged on its cells before the merge.
    // Runs inside the merge, one merge at a time.
    std::function<bool(const std::vector<std::string>& before)> flagWhen;
    // Whether a record's text says what the held text of that column says, in the form another
    // writer of the cell gave it: the cell keeps its text, and nothing is told. Optional.
    std::function<bool(int column, std::string_view held, std::string_view text)> sameText;
};

// How one record is merged.
struct MergeOptions {
    bool mayMerge = true; // false: appended as it is (its order number cannot be trusted)
    bool numbered = true; // false: appended without NO (the import leaves it empty)
};

// What merging one record did.
struct RecordMerge {
    enum class Result { Appended, Updated, Unchanged };
    Result result = Result::Appended;
    RowId row = 0;                   // the new row, or the first row of the known order
    int rows = 0;                    // rows appended or written
    std::vector<int> changedColumns; // ascending; the cells that took the record's text
    std::vector<std::string> before; // what those cells held (in the first row that changed)
    bool watchedChanged = false;     // a watched cell went from one non-empty text to another
    bool flagged = false;
};

// The closing words of a fetch or an import.
struct MergeCounts {
    int appended = 0;
    int updated = 0;
    int unchanged = 0;

    void add(const RecordMerge& merged);
    int merged() const { return appended + updated + unchanged; }
    // "新增 N 行，更新 M 行，未变 K 行" (UTF-8): records appended, records that changed a known
    // order's row, records that found it as they left it.
    std::string text() const;
};

// A flag column's text with the flag in front of what it held (GBK); as it was when the flag is
// there already.
std::string withFlag(const std::string& gbkFlag, const std::string& gbkHeld);

class JobList;
class ListMerge;

// What the activity log says of a merged record (UTF-8).
using MergeLines = std::vector<std::string> (*)(const RecordMerge& merged,
                                                std::span<const std::string_view> record);

// Merges one record into the job's list as one step of its gate (see JobList::merge), counts it and
// tells its lines to log. False, with nothing written, once the job has been stopped.
bool mergeAndTell(JobList& list, ListMerge& merge, std::span<const std::string_view> record,
                  MergeCounts& counts, MergeLines lines, const std::function<void(std::string)>& log);

class ListMerge {
  public:
    // Indexes the list now and follows it from then on (see OrderNumberIndex).
    ListMerge(const OrderList& list, MergeRules rules);

    // Merges the record (the cells a new row would get, as many as the list has columns) into list,
    // the list this merge was made for. Call it inside the job's stop gate: what one call writes is
    // one step. Merges of one list are made one at a time, from any thread.
    RecordMerge merge(OrderList& list, std::span<const std::string_view> record, MergeOptions options = {});

  private:
    RecordMerge append(OrderList& list, std::span<const std::string_view> record, bool numbered);
    // Writes the record's new cells into one known row; false when it brought nothing new.
    bool update(OrderList& list, RowId row, std::span<const std::string_view> record, RecordMerge& merged);

    const MergeRules m_rules;
    std::mutex m_mutex;       // one merge at a time
    OrderNumberIndex m_index; // refreshed and read under m_mutex
};

} // namespace dropship
