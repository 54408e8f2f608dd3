/*
 * Reads an order file into sales rows, merges them into the sales list, and builds the message the
 * owner sees afterwards. runOrderImport runs the steps in order: chosenImportFile picks the path,
 * readOrderFile fills an OrderFileImport, mergeImportedRows runs only when reading succeeded, and
 * importNotice turns the error or the counts into text. importOrderSheet feeds a sheet already in
 * memory through the same OrderSheetImport sink, so its rows are filtered and merged the same way
 * as a file's. Messages are built in UTF-8 and converted to GBK only when they reach the views.
 */
#include "sheets/order_import.h"

#include "jobs/job_gate.h"
#include "model/order_columns.h"
#include "sales/sales_merge.h"
#include "sheets/sheet_file.h"
#include "text/gbk.h"

#include <algorithm>
#include <array>

namespace dropship {

namespace {

// "第 3、5、9 行", at most ten of them.
std::string rowList(const std::vector<int>& rows) {
    std::string text = "第 ";
    // With twelve rows, only rows[0] to rows[9] are written and the text ends in " 等行" instead of
    // " 行".
    const std::size_t shown = std::min<std::size_t>(rows.size(), 10);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? "、" : "") + std::to_string(rows[i]);
    return text + (rows.size() > shown ? " 等行" : " 行");
}

// Each name is wrapped in Chinese quotes, with 、 between names: {"A", "B"} gives “A”、“B”. An empty
// list gives an empty string.
std::string quotedList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "“" : "、“") + name + "”";
    return text;
}

} // namespace

OrderFileImport readOrderFile(const std::filesystem::path& file, const ReadControl& control) {
    OrderSheetImport sink;
    ReadLimits limits;
    // The reader drops cells past kImportColumnLimit, the same limit the sink applies to its own
    // columns.
    limits.maxColumns = kImportColumnLimit;
    OrderFileImport import;
    import.error = readSheetFileRows(file, sink, limits, control);
    // A stop is reported as kStoppedReading even when the reader itself returned no error, so the
    // rows read up to then are not merged.
    if (import.ok() && control.stop.stop_requested())
        import.error = kStoppedReading;
    import.found = sink.take();
    // On any error the rows are dropped, so no caller can merge part of a file. The header and
    // sheet details are kept for the notice.
    if (!import.ok())
        import.found.rows.clear();
    return import;
}

std::string importNotice(const OrderFileImport& import, const MergeCounts& merged, bool& warning) {
    // A read error and a missing header are warnings. An import with rounded or time-only rows is
    // still information.
    warning = !import.ok() || !import.found.headerFound;
    if (!import.ok())
        return import.error;
    const OrderImportRows& found = import.found;
    if (!found.headerFound) {
        std::string text = "没有导入任何订单：在";
        text += found.sheetsSeen.size() > 1 ? "每个可见工作表" : "工作表";
        text += "的前 " + std::to_string(kHeaderSearchRows) + " 行中都没有找到“订单编号”或“订单号”表头";
        // The searched sheets are named when there were several, or when the single sheet had a
        // name. A single unnamed sheet adds nothing.
        if (found.sheetsSeen.size() > 1 ||
            (found.sheetsSeen.size() == 1 && !found.sheetsSeen.front().empty()))
            text += "（查看了工作表" + quotedList(found.sheetsSeen) + "）";
        if (!found.hiddenSheets.empty())
            text += "；隐藏的工作表" + quotedList(found.hiddenSheets) + "没有查看，如要导入请先取消隐藏";
        // With no visible sheet, the text built above is replaced entirely, because there was
        // nothing to search.
        if (found.sheetsSeen.empty())
            text = "没有导入任何订单：工作簿中没有可见的工作表" +
                   (found.hiddenSheets.empty()
                        ? std::string()
                        : "（隐藏的工作表" + quotedList(found.hiddenSheets) + "没有查看）");
        return text;
    }
    std::string text = "导入完成：" + merged.text();
    // The source sheet and header row are named only when they may not be the ones the owner
    // expects: the header is below row 1, hidden sheets were skipped, or several sheets were
    // searched.
    if (found.headerRow > 1 || !found.hiddenSheets.empty() || found.sheetsSeen.size() > 1)
        text +=
            "（取自工作表“" + found.sheetName + "”，表头在第 " + std::to_string(found.headerRow) + " 行）";
    if (!found.roundedNumberRows.empty())
        text += "\n" + std::to_string(found.roundedNumberRows.size()) +
                " 个订单编号被表格软件存成了数字，末几位可能不对（" + rowList(found.roundedNumberRows) +
                "，状态为“" + kRoundedOrderNumberStatus + "”），请从店铺后台重新导出订单";
    if (!found.timeOnlyRows.empty())
        text += "\n" + std::to_string(found.timeOnlyRows.size()) +
                " 个订单没有导入：订单创建时间只有时刻没有日期（" + rowList(found.timeOnlyRows) + "）";
    return text;
}

ImportMerge mergeImportedRows(OrderImportRows& found, OrderList& sales, SalesMerge& merge, JobGate& gate) {
    // The status marker is compared in GBK, because addRow stores the row texts in GBK. It is
    // converted once and kept for later calls.
    static const std::string rounded = utf8ToGbk(kRoundedOrderNumberStatus);
    ImportMerge result;
    // The whole loop runs inside gate.run as one step. result.done tells whether it ran; when it
    // did not, the counts and activity lines stay empty.
    result.done = gate.run([&] {
        // These views point into the current row, so they are used only before that row is
        // replaced at the end of the iteration.
        std::array<std::string_view, SalesColumn::Count> cells;
        for (PackedRow& row : found.rows) {
            for (int column = 0; column < SalesColumn::Count; ++column)
                cells[static_cast<std::size_t>(column)] = row.cell(column);
            // Imported rows leave NO empty, as they always did.
            const RecordMerge merged = merge.mergeInStep(
                sales, cells, {.mayMerge = cells[SalesColumn::Status] != rounded, .numbered = false});
            result.counts.add(merged);
            for (std::string& line : SalesMerge::activityLines(merged, cells))
                result.activityLines.push_back(std::move(line));
            row = PackedRow(); // the list holds its own copy: a large file is not held twice
        }
    });
    return result;
}

// Drives the sink as a reader would: one sheet, rows in order, with empty rows skipped. The sink
// counts each skipped row as a gap and fills it with an empty sales row when a later row arrives.
MergeCounts importOrderSheet(const Sheet& sheet, OrderList& sales, SalesMerge& merge) {
    OrderSheetImport sink;
    // If the sink refuses the sheet, nothing is merged and the counts stay zero.
    if (sink.beginSheet(SheetInfo{}) != ReadStep::Continue)
        return {};
    std::vector<SheetCell> cells;
    for (int row = 0; row < sheet.rowCount(); ++row) {
        const auto& source = sheet.rows[static_cast<std::size_t>(row)];
        if (source.empty())
            continue;
        cells.assign(std::min<std::size_t>(source.size(), kImportColumnLimit), {});
        // Before the header is found every column is copied. After that, only the mapped columns
        // are copied and the other cells stay empty.
        for (std::size_t column = 0; column < cells.size(); ++column)
            if (sink.wantsColumn(static_cast<int>(column)))
                cells[column] = source[column];
        // Once ten rows have passed without a header, the sink asks for the next sheet, and with a
        // single sheet that ends the loop.
        if (sink.row(row, cells) != ReadStep::Continue)
            break;
    }
    OrderImportRows found = sink.take();
    JobGate gate;
    return mergeImportedRows(found, sales, merge, gate).counts;
}

std::filesystem::path chosenImportFile(CommandViews& views, const std::filesystem::path& workingFolder,
                                       std::string& displayName) {
    if (auto chosen = views.chooseOrderFile(workingFolder)) {
        // The box shows the name in GBK, which cannot hold every character of a file name: the
        // chosen file itself is read, not the name read back from the box.
        views.setImportFileText(utf8ToGbk(chosen->string()));
        displayName = chosen->string();
        return std::move(*chosen);
    }
    // On cancel, the file is whatever the box holds, converted back from GBK. An empty name stays
    // empty instead of becoming the working folder itself.
    displayName = gbkToUtf8(views.importFileText());
    std::filesystem::path file = displayName;
    // A relative name resolves against the working folder: "orders.xlsx" becomes
    // workingFolder/orders.xlsx.
    if (!displayName.empty() && file.is_relative())
        file = workingFolder / file;
    return file;
}

void runOrderImport(CommandViews& views, OrderList& sales, SalesMerge& merge,
                    const std::filesystem::path& workingFolder) {
    std::string name;
    const std::filesystem::path file = chosenImportFile(views, workingFolder, name);
    OrderFileImport import = readOrderFile(file);
    MergeCounts merged;
    // When reading fails, the merge is skipped and importNotice receives zero counts.
    if (import.ok()) {
        JobGate gate;
        merged = mergeImportedRows(import.found, sales, merge, gate).counts;
    }
    bool warning = false;
    const std::string notice = importNotice(import, merged, warning);
    // A read failure puts the file name before the reason. A missing header is a warning without
    // the file name.
    if (!import.ok())
        views.showWarning(utf8ToGbk("无法导入订单文件“" + name + "”：" + notice));
    else if (warning)
        views.showWarning(utf8ToGbk(notice));
    else
        views.showInformation(utf8ToGbk(notice));
}

} // namespace dropship
