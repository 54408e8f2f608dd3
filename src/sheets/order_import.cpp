#include "sheets/order_import.h"

#include "jobs/job_list.h"
#include "model/order_columns.h"
#include "sheets/sheet_file.h"
#include "text/gbk.h"
#include "text/text_ops.h"

#include <array>
#include <optional>

namespace dropship {

namespace {

// A recognised header: the sales column it fills and how its texts are compared and cleaned.
struct ImportColumn {
    int sheetColumn;
    int salesColumn;
    bool removeApostrophes;
};

std::optional<ImportColumn> recognise(int sheetColumn, const std::string& header) {
    struct Header {
        const char* text;
        bool trimmed;
        int salesColumn;
        bool removeApostrophes;
    };
    static const Header headers[] = {
        {"订单编号", false, SalesColumn::OrderNumber, false},
        {"收货人姓名", false, SalesColumn::Recipient, false},
        {"订单创建时间", false, SalesColumn::OrderTime, false},
        {"宝贝标题", true, SalesColumn::ItemTitle, false},
        {"联系手机", false, SalesColumn::Mobile, true},
        {"收货地址", true, SalesColumn::Address, false},
    };
    const std::string gbkHeader = utf8ToGbk(header);
    for (const Header& h : headers) {
        const std::string compared = h.trimmed ? trimBlanks(gbkHeader) : gbkHeader;
        if (compared == utf8ToGbk(h.text))
            return ImportColumn{sheetColumn, h.salesColumn, h.removeApostrophes};
    }
    return std::nullopt;
}

std::string withoutApostrophes(std::string text) {
    std::erase(text, '\'');
    return text;
}

} // namespace

int importOrderSheet(const Sheet& sheet, OrderList& sales) {
    std::vector<ImportColumn> columns;
    const int headerCount = sheet.rows.empty() ? 0 : static_cast<int>(sheet.rows.front().size());
    for (int column = 0; column < std::min(headerCount, kImportColumnLimit); ++column)
        if (auto recognised = recognise(column, sheet.text(0, column)))
            columns.push_back(*recognised);
    // The first order-number column goes first; any other recognised column follows in sheet
    // order (a second "订单编号" column rewrites the order numbers of the same rows).
    const auto creator = std::find_if(columns.begin(), columns.end(), [](const ImportColumn& c) {
        return c.salesColumn == SalesColumn::OrderNumber;
    });
    if (creator == columns.end() || sheet.rowCount() < 2)
        return 0;
    std::rotate(columns.begin(), creator, creator + 1);

    RowBatch batch(sales.columnCount());
    batch.reserve(static_cast<std::size_t>(sheet.rowCount() - 1));
    std::array<std::string, SalesColumn::Count> cells;
    std::array<std::string_view, SalesColumn::Count> views;
    for (int row = 1; row < sheet.rowCount(); ++row) {
        for (std::string& cell : cells)
            cell.clear();
        for (const ImportColumn& column : columns) {
            // A NUL byte of the file would stay in the cell: an order number holding one cannot be
            // asked for, and the saved list leaves it out.
            std::string text = withoutNulBytes(utf8ToGbk(sheet.text(row, column.sheetColumn)));
            cells[static_cast<std::size_t>(column.salesColumn)] =
                column.removeApostrophes ? withoutApostrophes(std::move(text)) : std::move(text);
        }
        for (std::size_t i = 0; i < cells.size(); ++i)
            views[i] = cells[i];
        batch.add(views);
    }
    const int appended = static_cast<int>(batch.size());
    sales.appendRows(std::move(batch));
    return appended;
}

void runOrderImport(CommandViews& views, OrderList& sales, const std::filesystem::path& workingFolder) {
    std::filesystem::path file;
    std::string name; // UTF-8, for the message
    if (auto chosen = views.chooseOrderFile(workingFolder)) {
        // The box shows the name in GBK, which cannot hold every character of a file name: the
        // chosen file itself is read, not the name read back from the box.
        views.setImportFileText(utf8ToGbk(chosen->string()));
        name = chosen->string();
        file = std::move(*chosen);
    } else {
        name = gbkToUtf8(views.importFileText());
        file = name;
        if (!name.empty() && file.is_relative())
            file = workingFolder / file;
    }

    ReadLimits limits;
    limits.maxColumns = kImportColumnLimit;
    const SheetRead read = readSheetFile(file, limits);
    if (!read.ok()) {
        views.showWarning(utf8ToGbk("无法导入订单文件“" + name + "”：" + read.error));
        return;
    }
    importOrderSheet(read.sheet, sales);
    views.showInformation(utf8ToGbk("导入完成"));
}

} // namespace dropship
