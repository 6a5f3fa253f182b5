/*
 * Converts between calendar dates and day counts by integer arithmetic, in both directions. Both
 * split time into 400-year eras of 146097 days and count years from March, which puts the leap day
 * at the end of a year. Input is not checked, so callers pass months and days that exist.
 */
#pragma once

#include <cstdint>

namespace pf {

// Calendar arithmetic of the proleptic Gregorian calendar on days since 1970-01-01 (H. Hinnant's
// algorithms), shared by time zones and date formatters.
struct CivilDate {
    std::int64_t year = 1970;
    int month = 1;  // 1...12
    int day = 1;    // 1...31

    static bool isLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
    static int daysInMonth(std::int64_t y, int m) {
        static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
    }

    // Days since 1970-01-01.
    std::int64_t daysSinceEpoch() const {
        const std::int64_t y = year - (month <= 2 ? 1 : 0);
        // Subtracting 399 turns truncation into floor: year -1 lands in era -1 as its year 399.
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const std::int64_t yoe = y - era * 400;
        const std::int64_t mp = (month + 9) % 12;
        // March to July make 153 days, a pattern that repeats; April (mp 1) starts at day 31.
        const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
        const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // The last term makes 1970-01-01 day 0: 4 * 146097 + 135080 = 719468.
        return era * 146097 + doe - 719468;
    }

    static CivilDate fromDaysSinceEpoch(std::int64_t days) {
        days += 719468;
        const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
        const std::int64_t doe = days - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const std::int64_t mp = (5 * doy + 2) / 153;
        CivilDate date;
        date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
        return date;
    }

    // 0 is Sunday.
    static int weekdayOfDaysSinceEpoch(std::int64_t days) {
        // Day 0 was a Thursday, hence the 4; day -5 gives -1 and then 6, a Saturday.
        const auto weekday = static_cast<int>((days + 4) % 7);
        return weekday < 0 ? weekday + 7 : weekday;
    }

    // Floor division of seconds into days, for instants before 1970 too.
    static std::int64_t floorDays(std::int64_t seconds) {
        return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    }
};

}  // namespace pf
