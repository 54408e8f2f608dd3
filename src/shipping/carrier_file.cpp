/*
 * Reads, checks and writes the owner's carrier rule file. parseCarrierFile cuts the text into
 * lines, skips blanks and '#' comments, and hands every other line to ruleOfLine. ruleOfLine
 * splits the line on '|', splits the names with namePieces and checks each field in turn. It turns
 * names and prefix into GBK so they compare byte for byte with purchase rows. Every rejected line,
 * and every name a built-in rule already takes, becomes a numbered problem; readCarrierFile and
 * carrierTableIn put the file system around the parse, and the last three helpers build text the
 * parser reads back.
 */
#include "shipping/carrier_file.h"

#include "model/atomic_file.h"
#include "text/gbk.h"
#include "text/text_ops.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace dropship {
namespace {

// Whether GBK holds the UTF-8 text as it is: not when it has bytes that are not UTF-8 or a
// character GBK lacks (each would become "?").
bool gbkWrites(std::string_view utf8) {
    // Round trip: converting to GBK and back must give the same bytes, so any character replaced
    // on the way makes the two differ.
    return gbkToUtf8(utf8ToGbk(utf8)) == utf8;
}

// Without the blanks around it: ASCII white space and the full-width space (U+3000).
std::string trimmed(std::string_view text) {
    constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
    // Keeps cutting from both ends until a pass removes nothing, so a mix of ASCII blanks and
    // full-width spaces on either side all goes; the range '\t' to '\r' takes tab, line feed,
    // vertical tab, form feed and carriage return.
    for (bool cut = true; cut;) {
        cut = false;
        if (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) {
            text.remove_prefix(1);
            cut = true;
        } else if (text.starts_with(kFullWidthSpace)) {
            text.remove_prefix(kFullWidthSpace.size());
            cut = true;
        }
        if (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) {
            text.remove_suffix(1);
            cut = true;
        } else if (text.ends_with(kFullWidthSpace)) {
            text.remove_suffix(kFullWidthSpace.size());
            cut = true;
        }
    }
    return std::string(text);
}

bool isCodeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The names of the first field: pieces between "、", "," or "，", blanks around each taken off.
// The field is UTF-8, in which a separator's bytes never occur inside another character, so a
// plain byte search finds them (the GBK-aware text helpers would not).
std::vector<std::string> namePieces(std::string_view field) {
    constexpr std::string_view kSeparators[] = {"、", "，", ","};
    std::vector<std::string> names;
    const auto take = [&names](std::string_view piece) {
        if (std::string name = trimmed(piece); !name.empty())
            names.push_back(std::move(name));
    };
    // Each pass takes the earliest of the three separators found after start; empty pieces are
    // dropped, so "圆通速递、、圆通快递," gives two names.
    for (std::size_t start = 0;;) {
        std::size_t next = std::string_view::npos;
        std::size_t length = 0;
        for (const std::string_view separator : kSeparators)
            if (const std::size_t at = field.find(separator, start); at < next) {
                next = at;
                length = separator.size();
            }
        if (next == std::string_view::npos) {
            take(field.substr(start));
            return names;
        }
        take(field.substr(start, next - start));
        start = next + length;
    }
}

// A line that reads as a rule; the reason (UTF-8) in why when it does not.
std::optional<CarrierRule> ruleOfLine(std::string_view line, std::string& why) {
    if (!gbkWrites(line)) {
        why = "有 GBK 写不出的字（或不是 UTF-8 的字节）";
        return std::nullopt;
    }
    // A line that ends in "|" has an empty last field (a rule without its code), not one field less.
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t bar = line.find('|', start);
        fields.emplace_back(
            line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // Example: "a|b" has 2 fields and "a|b|c|d" has 4; both are rejected with their count.
    if (fields.size() != 3) {
        why = "应是“名称 | 前缀 | 代码”三段，这一行有 " + std::to_string(fields.size()) + " 段";
        return std::nullopt;
    }
    CarrierRule rule;
    for (const std::string& name : namePieces(fields[0]))
        rule.names.push_back(utf8ToGbk(name));
    if (rule.names.empty()) {
        why = "没有名称";
        return std::nullopt;
    }
    // The prefix must be empty or exactly four GBK bytes forming two two-byte characters: "极兔"
    // passes, while "极" (2 bytes) and "JT" (two one-byte characters) fail.
    const std::string prefix = trimmed(fields[1]);
    rule.prefix = utf8ToGbk(prefix);
    const bool twoChineseCharacters =
        rule.prefix.size() == 4 && gbkCharLength(rule.prefix, 0) == 2 && gbkCharLength(rule.prefix, 2) == 2;
    if (!prefix.empty() && !twoChineseCharacters) {
        why = "前缀“" + prefix + "”不是两个汉字";
        return std::nullopt;
    }
    // The code is not converted and stays ASCII; the trim lets a trailing blank after the code
    // pass.
    rule.code = trimmed(fields[2]);
    if (rule.code.empty()) {
        why = "没有快递代码";
        return std::nullopt;
    }
    for (const char c : rule.code) {
        if (!isCodeCharacter(c)) {
            why = "快递代码“" + rule.code + "”只能有英文字母、数字和 _";
            return std::nullopt;
        }
    }
    return rule;
}

} // namespace

CarrierFileRead parseCarrierFile(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    CarrierFileRead read;
    int number = 0;
    std::size_t start = 0;
    // Lines are split on '\n' only, and the trim removes the '\r' a CRLF ending leaves; a final
    // '\n' ends the loop without counting an empty extra line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // Counted before blank and comment lines are skipped, so problem numbers are the file's
        // own line numbers.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        std::string why;
        std::optional<CarrierRule> rule = ruleOfLine(line, why);
        if (!rule) {
            read.problems.push_back({number, why + "，已跳过"});
            continue;
        }
        // lookupCarrier also matches by prefix, so a name such as "圆通国际" is reported as taken by
        // the YTO rule through its prefix 圆通; the rule is still kept, and only the names the
        // built-in rules take have no effect.
        for (const std::string& name : rule->names) {
            const CarrierLookup builtIn = lookupCarrier(name);
            if (builtIn.found())
                read.problems.push_back({number, "“" + gbkToUtf8(name) + "”由内置规则对应 " + builtIn.code +
                                                     "，这一行对它不起作用"});
        }
        read.rules.push_back(std::move(*rule));
    }
    return read;
}

CarrierFileRead readCarrierFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return {};
    // Binary mode keeps the bytes as stored, so the GBK check sees the file's real bytes.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Reaching the end of the file is normal; only other stream failures count as a read error.
    if (!in.good() && !in.eof()) {
        CarrierFileRead failed;
        failed.error = "无法读取 " + file.string();
        return failed;
    }
    return parseCarrierFile(bytes.str());
}

CarrierTable carrierTableIn(const std::filesystem::path& workingFolder, CarrierFileRead* read) {
    CarrierFileRead file = readCarrierFile(workingFolder / kCarrierFile);
    // The table copies the rules before the read is moved out; moving first would leave the table
    // without added rules.
    CarrierTable table(file.rules);
    if (read)
        *read = std::move(file);
    return table;
}

std::string writeCarrierFile(const std::filesystem::path& file, std::string_view text) {
    AtomicFileWriter writer(file);
    writer.append(text);
    return writer.commit();
}

std::string carrierRuleLine(const std::vector<std::string>& names, std::string_view prefix,
                            std::string_view code) {
    std::string line;
    // Example: names {"极兔速递","极兔快递"}, prefix "极兔" and code "JTSD" give "极兔速递、极兔快递 | 极兔 | JTSD",
    // which parseCarrierFile reads back because each field is trimmed; an empty prefix still
    // leaves three fields.
    for (const std::string& name : names)
        line += (line.empty() ? "" : "、") + name;
    return line + " | " + std::string(prefix) + " | " + std::string(code);
}

std::string carrierFileHeader() {
    // Every line starts with '#', so the parser treats the example line as a comment and never as
    // a rule.
    return "# 快递公司表：内置的 26 条规则之外再加的快递公司，内置规则先查。\n"
           "# 每行一条：名称（几个名称用“、”隔开） | 前缀（两个汉字，可以不填） | 发货页的快递代码\n"
           "# 以 # 开头的行是注释。例如：\n"
           "# 极兔速递、极兔快递 | 极兔 | JTSD\n";
}

std::string carrierProblemsText(const std::vector<CarrierFileProblem>& problems) {
    std::string text;
    // An empty list gives an empty string.
    for (const CarrierFileProblem& problem : problems)
        text += "第 " + std::to_string(problem.line) + " 行：" + problem.text + "\n";
    return text;
}

} // namespace dropship
