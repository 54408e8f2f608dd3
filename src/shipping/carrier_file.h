#pragma once
// The owner's own carrier rules: a UTF-8 text file in the working folder, one rule a line,
//
//   名称、名称 | 前缀 | 代码
//
// the exact names (GBK can write them) separated by "、" or ",", the optional prefix of two
// Chinese characters, and the code the consign page uses for the carrier (ASCII letters, digits,
// '_'). Blank lines and lines beginning with '#' are comments. A line that does not read as a rule
// is skipped and reported with its number, never dropped in silence.

#include "shipping/carrier_table.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dropship {

inline constexpr const char* kCarrierFile = "快递公司表.txt";

struct CarrierFileProblem {
    int line = 0;     // 1-based
    std::string text; // UTF-8, what is wrong and what became of the line
};

struct CarrierFileRead {
    std::vector<CarrierRule> rules; // the added rules, in the order of the file
    std::vector<CarrierFileProblem> problems;
    std::string error; // UTF-8: the file exists but could not be read; empty otherwise
};

// The rules of a file's text (UTF-8, a byte order mark allowed). Besides the skipped lines, a name
// that a built-in rule already takes is reported: the built-in rule decides for it.
CarrierFileRead parseCarrierFile(std::string_view utf8Text);
// The file; a missing file is an empty table without problems.
CarrierFileRead readCarrierFile(const std::filesystem::path& file);
// The table of the file in the folder: the built-in rules and the file's readable ones.
CarrierTable carrierTableIn(const std::filesystem::path& workingFolder, CarrierFileRead* read = nullptr);
// Writes the text as the file (UTF-8), whole or not at all; a readable reason (UTF-8) on failure,
// empty on success.
std::string writeCarrierFile(const std::filesystem::path& file, std::string_view utf8Text);

// One rule as a line of the file (UTF-8, without the line end).
std::string carrierRuleLine(const std::vector<std::string>& utf8Names, std::string_view utf8Prefix,
                            std::string_view code);
// The comment lines a new file starts with.
std::string carrierFileHeader();
// "第 N 行：…", one line per problem (UTF-8).
std::string carrierProblemsText(const std::vector<CarrierFileProblem>& problems);

} // namespace dropship
