// Date-time texts of any bytes: a text is read as a real date-time or as 0100-01-01 00:00:00; what
// was read is written and read back unchanged in the styles that can be read, every style and mode
// can be written, the time stamp is the calendar's seconds since 1970-01-01 08:00:00, and a move by
// months lands on a real day.

#include "fuzz_support.h"
#include "text/date_time_text.h"

#include <chrono>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    FuzzInput input(data, size);
    const int months = static_cast<std::int8_t>(input.byte()) * 10 + static_cast<std::int8_t>(input.byte());
    const std::string_view text = input.rest();

    const DateTime t = textToDateTime(text);
    const DateTime none{100, 1, 1, 0, 0, 0};
    check(t == none || isValidDateTime(t), "a date-time that is neither real nor the none value", text);

    for (const int style : {0, 1, 3}) {
        const std::string written = dateTimeText(t, style, 0, true);
        check(textToDateTime(written) == t, "a written date-time reads back otherwise", written);
    }
    for (int style = -1; style <= 4; ++style)
        for (int mode = -1; mode <= 6; ++mode)
            for (const bool hour24 : {true, false})
                check(!dateTimeText(t, style, mode, hour24).empty(), "an empty date-time text");

    using namespace std::chrono;
    const sys_days date{year{t.year} / month{static_cast<unsigned>(t.month)} /
                        std::chrono::day{static_cast<unsigned>(t.day)}};
    const auto at = date + hours{t.hour} + minutes{t.minute} + seconds{t.second} - hours{8};
    const std::string stamp = millisecondTimeText(t);
    check(stamp == std::to_string(duration_cast<seconds>(at.time_since_epoch()).count()) + "000",
          "a time stamp off the calendar", stamp);

    const DateTime moved = addCalendarMonths(t, months);
    if (moved.year >= 100 && moved.year <= 9999) {
        check(isValidDateTime(moved) && moved.day <= t.day, "a move by months off the calendar",
              dateTimeText(moved, 1));
        check(moved.year * 12 + moved.month - 1 == t.year * 12 + t.month - 1 + months,
              "moved by other months", dateTimeText(moved, 1));
    }
    return 0;
}
