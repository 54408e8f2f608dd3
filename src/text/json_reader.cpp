/*
 * Parses a GBK JSON answer into an nlohmann value and reads scalars out of it by path. load strips
 * the wrapping and a byte order mark, converts to UTF-8 and drives nlohmann's SAX parser with a
 * DocumentBuilder, which stores integer literals too long for 64 bits as their digit strings. The
 * root is kept only when the parse succeeds and is not null. readText and count both turn their
 * path into steps with parsePath and walk them with resolve; readText converts strings back to GBK
 * and prints numbers as JavaScript would.
 */
#include "text/json_reader.h"

#include "text/gbk.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace dropship {

using Json = nlohmann::json;

// Only named in the header, so nlohmann stays out of it.
struct JsonReader::Root {
    Json value;
};

namespace {

// An optional minus and at least one digit, nothing else: "-123" passes, while "1.5", "1e3" and
// "-" do not.
bool isIntegerLiteral(std::string_view literal) {
    if (literal.starts_with('-'))
        literal.remove_prefix(1);
    return !literal.empty() && literal.find_first_not_of("0123456789") == std::string_view::npos;
}

// Builds the document like nlohmann's own DOM parser, except that an integer too large for 64 bits
// keeps its literal digits (as text) instead of being rounded to a double: order numbers must
// survive whole.
class DocumentBuilder {
  public:
    explicit DocumentBuilder(Json& root) : m_root(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    // nlohmann reports an integer literal that fits neither 64-bit type through this callback,
    // together with its source text. Such a literal is stored as that text, a JSON string, so
    // "123456789012345678901" keeps every digit and readText returns it unchanged.
    bool number_float(Json::number_float_t value, const Json::string_t& literal) {
        if (isIntegerLiteral(literal))
            return add(literal);
        return add(value);
    }
    bool string(Json::string_t& value) { return add(std::move(value)); }
    bool binary(Json::binary_t& value) { return add(std::move(value)); }
    bool start_object(std::size_t /*elements*/) { return open(Json::object()); }
    bool key(Json::string_t& name) {
        m_key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*elements*/) { return open(Json::array()); }
    bool end_array() { return close(); }
    // Returning false stops the parse, so sax_parse returns false and load fails.
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) {
        return false;
    }

  private:
    // Puts a finished value where it belongs: as the root when nothing is open, appended to the
    // innermost open array, or under the last key of the innermost open object. The address it
    // returns stays valid while that value is open, because only the innermost open container
    // grows.
    Json* place(Json&& value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[m_key]; // a repeated member keeps its last value
        slot = std::move(value);
        return &slot;
    }
    // Every callback but parse_error returns true so the parse goes on.
    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }
    bool open(Json&& container) {
        m_open.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    Json& m_root;
    // Containers started and not yet ended, innermost last.
    std::vector<Json*> m_open;
    // Set by key and consumed by place for the next value, which may itself be a container.
    Json::string_t m_key;
};

// Removes what a script evaluation would have tolerated around the value.
std::string_view stripWrapping(std::string_view text) {
    // Example: "  ({\"a\":1}); \r\n" trims to "({\"a\":1});", loses the ";" and then the
    // parentheses, leaving "{\"a\":1}". Only one pair of parentheses is removed, after any
    // semicolons.
    constexpr std::string_view blanks = " \t\r\n";
    const auto trim = [&](std::string_view s) {
        const std::size_t first = s.find_first_not_of(blanks);
        if (first == std::string_view::npos)
            return std::string_view{};
        return s.substr(first, s.find_last_not_of(blanks) - first + 1);
    };
    text = trim(text);
    while (text.ends_with(';'))
        text = trim(text.substr(0, text.size() - 1));
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = trim(text.substr(1, text.size() - 2));
    return text;
}

// A number as JavaScript writes it: shortest round-trip digits, plain notation for exponents
// from -7 to 20, scientific notation beyond.
std::string numberText(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // Also catches -0, which JavaScript prints as "0".
    if (value == 0)
        return "0";
    if (value < 0)
        return "-" + numberText(-value);
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back to the same double,
    // e.g. 1234.5 as "1.2345e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    // For 1234.5 digits becomes "12345" and the exponent 3, so k = 5 and n = 4.
    std::string digits(scientific.substr(0, e));
    if (digits.size() > 1)
        digits.erase(1, 1); // the decimal point
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(e + 1);
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1; // position of the decimal point relative to the digits
    // Whole numbers up to 21 digits: 1.5e20 has digits "15" and n = 21, giving "15" followed by 19
    // zeros.
    if (k <= n && n <= 21)
        return digits + std::string(static_cast<std::size_t>(n - k), '0');
    // 1234.5: the first four digits, a point, then "5".
    if (0 < n && n <= 21)
        return digits.substr(0, static_cast<std::size_t>(n)) + "." +
               digits.substr(static_cast<std::size_t>(n));
    // 0.00012 has digits "12" and n = -3, giving "0." + "000" + "12"; 1e-7 has n = -6 and falls
    // through to scientific notation.
    if (-6 < n && n <= 0)
        return "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    // 1.5e22 has n = 23 and becomes "1.5e+22"; 1e-7 becomes "1e-7".
    const std::string sign = n - 1 < 0 ? "-" : "+";
    const std::string mantissa = k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    return mantissa + "e" + sign + std::to_string(std::abs(n - 1));
}

// One step of a path: a member name or an array index.
struct Step {
    std::string name;
    std::optional<std::size_t> index;
};

// Splits a path into steps; nullopt when it is malformed.
std::optional<std::vector<Step>> parsePath(std::string_view path) {
    // "mainOrders[0].id" gives the steps "mainOrders", index 0 and "id". An empty name ("a..b", a
    // trailing "." or an empty path), an unclosed "[", a non-numeric index or text right after "]"
    // makes the path malformed. A quoted member such as ["a.b"] may contain dots and brackets.
    std::vector<Step> steps;
    std::size_t pos = 0;
    bool expectName = !path.starts_with('[');
    while (pos < path.size() || expectName) {
        if (expectName) {
            const std::size_t end = path.find_first_of(".[", pos);
            const std::string_view name = path.substr(pos, end == std::string_view::npos ? end : end - pos);
            if (name.empty())
                return std::nullopt;
            steps.push_back({std::string(name), std::nullopt});
            pos += name.size();
            expectName = false;
            continue;
        }
        if (path[pos] == '.') {
            ++pos;
            expectName = true;
            continue;
        }
        if (path[pos] != '[')
            return std::nullopt;
        const std::size_t close = path.find(']', pos);
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view inside = path.substr(pos + 1, close - pos - 1);
        if (inside.size() >= 2 && (inside.front() == '"' || inside.front() == '\'') &&
            inside.back() == inside.front()) {
            steps.push_back({std::string(inside.substr(1, inside.size() - 2)), std::nullopt});
        } else {
            std::size_t index = 0;
            const auto result = std::from_chars(inside.data(), inside.data() + inside.size(), index);
            if (inside.empty() || result.ec != std::errc{} || result.ptr != inside.data() + inside.size())
                return std::nullopt;
            // The index keeps its digits as a name too, so resolve can use it on an object.
            steps.push_back({std::string(inside), index});
        }
        pos = close + 1;
    }
    return steps;
}

// Returns null for a malformed path, an index past the end, a missing member, a name applied to an
// array or any step into a scalar.
const Json* resolve(const Json& root, std::string_view path) {
    const auto steps = parsePath(path);
    if (!steps)
        return nullptr;
    const Json* current = &root;
    for (const Step& step : *steps) {
        if (current->is_array() && step.index) {
            if (*step.index >= current->size())
                return nullptr;
            current = &(*current)[*step.index];
        } else if (current->is_object()) {
            // An index on an object names the member of that number, as in JavaScript.
            const auto found = current->find(step.name);
            if (found == current->end())
                return nullptr;
            current = &*found;
        } else {
            return nullptr;
        }
    }
    return current;
}

} // namespace

JsonReader::JsonReader() = default;
JsonReader::~JsonReader() = default;
JsonReader::JsonReader(JsonReader&&) noexcept = default;
JsonReader& JsonReader::operator=(JsonReader&&) noexcept = default;

bool JsonReader::load(std::string_view gbkText) {
    // Cleared first, so a failed load leaves no root.
    m_root.reset();
    // A UTF-8 byte order mark would be read as a GBK character: drop it before the conversion.
    if (gbkText.starts_with("\xEF\xBB\xBF"))
        gbkText.remove_prefix(3);
    const std::string utf8 = gbkToUtf8(stripWrapping(gbkText));
    // Blank text or only semicolons leaves nothing to parse.
    if (utf8.empty())
        return false;
    auto root = std::make_unique<Root>();
    DocumentBuilder builder(root->value);
    bool parsed = false;
    try {
        // The two flags are strict, so nothing may follow the value, and ignore comments.
        parsed = Json::sax_parse(utf8, &builder, Json::input_format_t::json, true, true);
    } catch (const Json::exception&) {
        parsed = false;
    }
    // A literal null root is refused like a failed parse.
    if (!parsed || root->value.is_null())
        return false;
    m_root = std::move(root);
    return true;
}

std::string JsonReader::readText(std::string_view path) const {
    if (!m_root)
        return {};
    const Json* value = path.empty() ? &m_root->value : resolve(m_root->value, path);
    if (value == nullptr)
        return {};
    // Null, objects, arrays and binary values give the empty text.
    switch (value->type()) {
    case Json::value_t::string:
        return utf8ToGbk(value->get_ref<const Json::string_t&>());
    case Json::value_t::number_integer:
        return std::to_string(value->get<Json::number_integer_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value->get<Json::number_unsigned_t>());
    case Json::value_t::number_float:
        return numberText(value->get<Json::number_float_t>());
    case Json::value_t::boolean:
        return value->get<bool>() ? "true" : "false";
    default:
        return {};
    }
}

int JsonReader::count(std::string_view path) const {
    if (!m_root)
        return 0;
    const Json* value = path.empty() ? &m_root->value : resolve(m_root->value, path);
    if (value == nullptr || !(value->is_array() || value->is_object()))
        return 0;
    return static_cast<int>(value->size());
}

} // namespace dropship
