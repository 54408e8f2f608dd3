#pragma once
// A table as CSV text for a spreadsheet: GBK, a caption line, every field quoted (a quote doubled)
// so that long numbers stay text, CR LF after each line.

#include <string>
#include <vector>

namespace dropship {

// Captions in UTF-8, cells in GBK.
std::string tableCsv(const std::vector<std::string>& utf8Captions,
                     const std::vector<std::vector<std::string>>& gbkRows);

} // namespace dropship
