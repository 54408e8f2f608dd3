/*
 * Reads and writes date-time texts. parseDateTime drives a Reader cursor: readDate reads the date
 * and reports whether it was compact, then a compact or separated time follows, and textToDateTime
 * falls back to a fixed value for anything parseDateTime or isValidDateTime refuses. For output,
 * dateTimeText picks date and time pictures by style and mode, switches hh to HH for the 24-hour
 * clock, and formatPicture fills in the tokens. daysFromCivil gives millisecondTimeText its day
 * count, and daysInMonth bounds both validation and addCalendarMonths.
 */
#include "text/date_time_text.h"

#include "text/gbk.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>

namespace dropship {
namespace {

// GBK spellings of the date and time words.
constexpr std::string_view kYear = "\xC4\xEA";   // 年
constexpr std::string_view kMonth = "\xD4\xC2";  // 月
constexpr std::string_view kDay = "\xC8\xD5";    // 日
constexpr std::string_view kHour = "\xCA\xB1";   // 时
constexpr std::string_view kMinute = "\xB7\xD6"; // 分
constexpr std::string_view kSecond = "\xC3\xEB"; // 秒

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12, because the table is indexed by month - 1; this is why isValidDateTime
    // tests the month before calling this.
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
long long daysFromCivil(long long year, unsigned month, unsigned day) {
    // The year is counted from March, so February and its leap day close the year, and January and
    // February belong to the year before.
    year -= month <= 2;
    // Rounds down for negative years, giving eras of 400 years of 146097 days each.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Counts the day of the year from 1 March: January is month index 10 here, and (153 * 10 + 2)
    // / 5 = 306 days come before it.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Worked example 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080.
    // Then 4 * 146097 + 135080 = 719468, and the result is 0.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// A cursor over the text being read as a date-time.
class Reader {
  public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    std::size_t position() const { return m_pos; }

    // A number of minDigits..maxDigits decimal digits.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits) {
        std::size_t count = 0;
        int value = 0;
        // Stops at maxDigits even if more digits follow and leaves them for the caller to reject:
        // "123" read with (1, 2) gives 12 and leaves "3". With at most four digits, value cannot
        // overflow.
        while (count < maxDigits && m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value = value * 10 + (m_text[m_pos] - '0');
            ++m_pos;
            ++count;
        }
        if (count < minDigits)
            return std::nullopt;
        return value;
    }

    bool take(std::string_view word) {
        // m_pos never passes the size, so substr does not throw; it clips at the end, and a word
        // longer than what remains does not match.
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    // One of the given single characters; returns it, or 0.
    char takeOneOf(std::string_view characters) {
        if (m_pos < m_text.size() && characters.find(m_text[m_pos]) != std::string_view::npos)
            return m_text[m_pos++];
        return 0;
    }

    std::size_t skipBlanks() {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
        // Returns the count, so parseDateTime can tell whether blanks separated the date from a
        // time.
        return m_pos - start;
    }

  private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Reads a date; compact tells whether it was written as eight digits (yyyyMMdd).
bool readDate(Reader& in, DateTime& t, bool& compact) {
    // Exactly four year digits are needed, so "24-05-01" is refused.
    const auto year = in.number(4, 4);
    if (!year)
        return false;
    t.year = *year;
    compact = false;
    // In the 年 form, 月 must follow the month, but 日 after the day is optional.
    if (in.take(kYear)) {
        const auto month = in.number(1, 2);
        if (!month || !in.take(kMonth))
            return false;
        const auto day = in.number(1, 2);
        if (!day)
            return false;
        in.take(kDay);
        t.month = *month;
        t.day = *day;
        return true;
    }
    if (const char separator = in.takeOneOf("-/.")) {
        const auto month = in.number(1, 2);
        // The second separator must match the first: "2024.5.1" passes and "2024-05/01" does not.
        if (!month || !in.take(std::string_view(&separator, 1)))
            return false;
        const auto day = in.number(1, 2);
        if (!day)
            return false;
        t.month = *month;
        t.day = *day;
        return true;
    }
    // Otherwise two month digits and two day digits are needed, as in 20240501; if the month
    // fails, the day is not read.
    const auto month = in.number(2, 2);
    const auto day = month ? in.number(2, 2) : std::nullopt;
    if (!day)
        return false;
    t.month = *month;
    t.day = *day;
    compact = true;
    return true;
}

bool readTime(Reader& in, DateTime& t) {
    const auto hour = in.number(1, 2);
    if (!hour)
        return false;
    t.hour = *hour;
    // In the 时 form, 分 is required after the minute; seconds may be left out, but digits there
    // must be followed by 秒.
    if (in.take(kHour)) {
        const auto minute = in.number(1, 2);
        if (!minute || !in.take(kMinute))
            return false;
        t.minute = *minute;
        if (const auto second = in.number(1, 2)) {
            if (!in.take(kSecond))
                return false;
            t.second = *second;
        }
        return true;
    }
    // Otherwise a colon is required after the hour, so a lone "12" is refused.
    if (!in.take(":"))
        return false;
    const auto minute = in.number(1, 2);
    if (!minute)
        return false;
    t.minute = *minute;
    if (in.take(":")) {
        const auto second = in.number(1, 2);
        if (!second)
            return false;
        t.second = *second;
    }
    return true;
}

// Six digits hhmmss straight after eight date digits.
bool readCompactTime(Reader& in, DateTime& t) {
    // Exactly two digits each: 20240501083000 gives 08:30:00.
    const auto hour = in.number(2, 2);
    const auto minute = hour ? in.number(2, 2) : std::nullopt;
    const auto second = minute ? in.number(2, 2) : std::nullopt;
    if (!second)
        return false;
    t.hour = *hour;
    t.minute = *minute;
    t.second = *second;
    return true;
}

std::optional<DateTime> parseDateTime(std::string_view text) {
    Reader in(text);
    in.skipBlanks();
    // Starts from the empty date-time, so a text with no time keeps 00:00:00.
    DateTime t{};
    t.hour = t.minute = t.second = 0;
    bool compactDate = false;
    if (!readDate(in, t, compactDate))
        return std::nullopt;
    // A compact date followed directly by a digit takes the six-digit time; any other date needs
    // blanks or "T" before its time.
    if (compactDate && !in.atEnd() && text[in.position()] >= '0' && text[in.position()] <= '9') {
        if (!readCompactTime(in, t))
            return std::nullopt;
    } else if (in.skipBlanks() > 0 || in.take("T")) {
        // Blanks after the date with nothing more are allowed: "2024-05-01 " gives midnight.
        if (!in.atEnd() && !readTime(in, t))
            return std::nullopt;
    }
    in.skipBlanks();
    // Anything left over, such as a fourth time field, refuses the whole text.
    if (!in.atEnd())
        return std::nullopt;
    return t;
}

std::string twoDigits(int value) {
    // Only the last two decimal digits of value are written, so a wider number must be split by
    // the caller.
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// Replaces the tokens yyyy, MM, dd, HH, hh, mm and ss of a picture; other characters are copied.
std::string formatPicture(std::string_view picture, const DateTime& t) {
    std::string out;
    for (std::size_t pos = 0; pos < picture.size();) {
        const std::string_view rest = picture.substr(pos);
        if (rest.starts_with("yyyy")) {
            // The year is written as two pairs: 2024 gives "20" + "24".
            out += twoDigits(t.year / 100) + twoDigits(t.year % 100);
            pos += 4;
            continue;
        }
        const std::string_view token = rest.substr(0, 2);
        // value stays -1 when no token matches. Tokens are case-sensitive: "hh" gives the 12-hour
        // clock (0 becomes 12, 13 becomes 1) and "HH" the 24-hour clock.
        int value = -1;
        if (token == "MM")
            value = t.month;
        else if (token == "dd")
            value = t.day;
        else if (token == "HH")
            value = t.hour;
        else if (token == "hh")
            value = t.hour % 12 == 0 ? 12 : t.hour % 12;
        else if (token == "mm")
            value = t.minute;
        else if (token == "ss")
            value = t.second;
        if (value >= 0) {
            out += twoDigits(value);
            pos += 2;
            continue;
        }
        // Any other character is copied as gbkCharLength measures it, so tokens are looked for
        // only where that length places the next character.
        const std::size_t length = gbkCharLength(picture, pos);
        out.append(picture.substr(pos, length));
        pos += length;
    }
    return out;
}

// For mode 0, date and time are joined directly, which is why the date picture keeps a trailing
// blank.
struct Pictures {
    std::string_view date;         // ends in one blank for styles 0..2
    std::string_view time;         // hours, minutes, seconds
    std::string_view monthDay;     // mode 2
    std::string_view hourMinute;   // mode 4
    std::string_view minuteSecond; // mode 5
};

const Pictures& picturesOf(int style) {
    static const std::array<Pictures, 4> pictures{{
        {"yyyy\xC4\xEAMM\xD4\xC2"
         "dd\xC8\xD5 ",
         "hh\xCA\xB1mm\xB7\xD6ss\xC3\xEB",
         "MM\xD4\xC2"
         "dd\xC8\xD5",
         "hh\xCA\xB1mm\xB7\xD6", "mm\xB7\xD6ss\xC3\xEB"},
        {"yyyy-MM-dd ", "hh:mm:ss", "MM-dd", "hh:mm", "mm:ss"},
        {"yyyy/MM/dd ", "hh/mm/ss", "MM/dd", "hh/mm", "mm/ss"},
        {"yyyyMMdd", "hhmmss", "MMdd", "hhmm", "mmss"},
    }};
    // Any style outside 0..3 falls back to style 0.
    return pictures[static_cast<std::size_t>(style < 0 || style > 3 ? 0 : style)];
}

} // namespace

bool isValidDateTime(const DateTime& t) {
    // The && chain checks the month before daysInMonth indexes its table with it.
    return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

DateTime textToDateTime(std::string_view text) {
    const auto parsed = parseDateTime(text);
    if (parsed && isValidDateTime(*parsed))
        return *parsed;
    // A fixed value unlike DateTime{}, so isEmpty is false for an unreadable text.
    return DateTime{100, 1, 1, 0, 0, 0};
}

std::string millisecondTimeText(const DateTime& t) {
    const long long days =
        daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    // Worked example: 1970-01-01 08:00:00 has 0 days and 28800 - 28800 = 0 seconds, which gives
    // "0000".
    const long long seconds = days * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second - 8 * 3600LL;
    return std::to_string(seconds) + "000";
}

std::string dateTimeText(const DateTime& t, int style, int mode, bool hour24) {
    const Pictures& pictures = picturesOf(style);
    std::string_view date;
    std::string_view time;
    switch (mode) {
    case 1:
        // Mode 1 drops the date's trailing blank; style 3's date has none, so it is kept whole.
        date = pictures.date.substr(0, pictures.date.find_last_not_of(' ') + 1);
        break;
    case 2:
        date = pictures.monthDay;
        break;
    case 3:
        time = pictures.time;
        break;
    case 4:
        time = pictures.hourMinute;
        break;
    case 5:
        time = pictures.minuteSecond;
        break;
    default:
        date = pictures.date;
        time = pictures.time;
        break;
    }
    std::string timePicture(time);
    // Only time pictures hold hour tokens. Every "hh" becomes "HH", so formatPicture writes hours
    // 0..23.
    if (hour24) {
        for (std::size_t at = timePicture.find("hh"); at != std::string::npos;
             at = timePicture.find("hh", at))
            timePicture.replace(at, 2, "HH");
    }
    // An empty picture formats to an empty text, so each mode yields only its own part: style 1,
    // mode 3 at 14:05:09 gives "14:05:09".
    return formatPicture(date, t) + formatPicture(timePicture, t);
}

DateTime currentDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills this caller's tm rather than a shared static one.
    localtime_r(&now, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

DateTime addCalendarMonths(const DateTime& t, int months) {
    // Counted in months from year 0, rounded down, so that a total before year 0 still gives a
    // month of 1..12.
    const long long total = static_cast<long long>(t.year) * 12 + (t.month - 1) + months;
    // Rounds down: a total of -1 gives year -1, and month -1 - (-12) + 1 = 12.
    const long long year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    DateTime moved = t;
    moved.year = static_cast<int>(year);
    moved.month = static_cast<int>(total - year * 12) + 1;
    // Example: 2024-03-31 minus one month gives total 24289, year 2024, month 2, and day min(31,
    // 29) = 29.
    moved.day = std::min(t.day, daysInMonth(moved.year, moved.month));
    return moved;
}

} // namespace dropship
