#pragma once
// Registers the spreadsheet commands: the import of an order file (导入) and the export of the
// purchase list (按钮1导出到EXCEL), both in the working folder, both on threads of their own.

namespace dropship {

class Application;

void wireSheetCommands(Application& app);

} // namespace dropship
