#pragma once
// What the list file's documented format says a load and a save give, written out plainly (a walk
// over GBK characters from the start of the text) so that the targets can hold the real loader and
// saver, which scan faster and differently, against it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {
class OrderList;
}

namespace dropship::fuzz {

using Rows = std::vector<std::vector<std::string>>;

// The rows a load of text gives into a list of that many columns: NUL bytes read as blanks, a CR LF
// ends a line wherever it stands, a separator counts on a character boundary.
Rows rowsOfListText(std::string_view text, std::size_t columns);

// The text a cell comes back with after a save and a load: first its NUL bytes go (a lead byte
// before one becoming "?"), then a line break (CR, LF or CR LF) becomes one blank, the separator
// "<->" and a lead byte at the end "?".
std::string cellAfterSave(std::string_view cell);

// Saves list to file, loads the file into a new list of the same columns, and checks that every row
// came back with each cell as cellAfterSave says; returns the saved bytes.
std::string checkSaveThenLoad(const OrderList& list, const std::filesystem::path& file);

std::string readFile(const std::filesystem::path& file);

} // namespace dropship::fuzz
