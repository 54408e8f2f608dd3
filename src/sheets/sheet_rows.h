#pragma once
// Reading a workbook row by row and sheet by sheet, for a caller that keeps only what it uses: the
// order import keeps six columns of 100,000 rows, not the whole workbook.

#include "sheets/sheet.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace dropship {

struct SheetInfo {
    std::string name; // UTF-8
    bool hidden = false;
};

enum class ReadStep { Continue, NextSheet, Stop };

// What a reader hands the worksheets to, in the workbook's order, on the reading thread.
class SheetRowSink {
  public:
    virtual ~SheetRowSink() = default;
    // A worksheet begins: Continue reads its rows, NextSheet skips it, Stop ends the reading.
    virtual ReadStep beginSheet(const SheetInfo& sheet) = 0;
    // Whether the cells of a column (0-based) are wanted; the others are not even decoded.
    virtual bool wantsColumn(int column) const = 0;
    // A row that holds a value in any column, rows in ascending order (0-based); cells[c] is the
    // wanted cell of column c (empty ones and unwanted ones empty; the vector may end early).
    virtual ReadStep row(int row, const std::vector<SheetCell>& cells) = 0;
};

// Where a reader tells how far it is, and when it must stop (it then ends with kStoppedReading).
struct ReadControl {
    std::stop_token stop;
    std::function<void(int permille)> progress; // may be empty
};

inline constexpr const char* kStoppedReading = "已停止";

// Collects one worksheet whole: the first one, or the first visible one.
class SheetCollector : public SheetRowSink {
  public:
    explicit SheetCollector(bool visibleOnly = false) : m_visibleOnly(visibleOnly) {}
    ReadStep beginSheet(const SheetInfo& sheet) override;
    bool wantsColumn(int) const override { return true; }
    ReadStep row(int row, const std::vector<SheetCell>& cells) override;

    Sheet sheet; // trimmed as a reader's sheet is
    bool found = false;

  private:
    bool m_visibleOnly;
};

// The first worksheet whole, from a reading that hands its rows to a sink and returns its error.
SheetRead readFirstSheet(const std::function<std::string(SheetRowSink&)>& read);

} // namespace dropship
