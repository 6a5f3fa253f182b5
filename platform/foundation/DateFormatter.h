#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf {

class TimeZone;

// Writes dates as text and reads them back by a date format pattern of Unicode's date field
// symbols, in a given time zone, with English (POSIX) month and weekday names. The fields this
// formatter knows:
//   y yy yyyy     year (yy: two digits, read as 1969...2068)
//   M MM MMM MMMM month (number, or "Jan", "January"); L the same
//   d dd          day of the month
//   E...EEE EEEE  weekday ("Mon", "Monday"; read and not checked against the date)
//   a             "AM" or "PM"
//   H HH k kk     hour 0...23 (k: 1...24);  h hh K KK  hour 1...12 (K: 0...11)
//   m mm s ss     minute, second
//   S...          fraction of the second, as many digits as letters
//   Z ZZ ZZZ      "+0100";  ZZZZ "GMT+01:00";  ZZZZZ "+01:00" or "Z"
//   X XX XXX      "+01" / "+0100" / "+01:00", or "Z" at UTC;  x xx xxx the same without "Z"
// Text in single quotes is literal ('' is a quote); other characters that are not letters are
// literal. A pattern with any other letter is unsupported: it writes "" and reads nothing.
// Reading is strict: the whole text must match and every field be in range; a text without a zone
// field is read in the formatter's time zone. Fields the pattern lacks default to 1970-01-01 00:00.
// A formatter may be used from several threads once it is set up.
class DateFormatter {
public:
    // An empty pattern, in the system's time zone.
    DateFormatter();
    explicit DateFormatter(std::string dateFormat, std::shared_ptr<const TimeZone> timeZone = nullptr);

    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string dateFormat);
    // Never empty: nullptr sets the system's time zone.
    const std::shared_ptr<const TimeZone>& timeZone() const { return timeZone_; }
    void setTimeZone(std::shared_ptr<const TimeZone> timeZone);

    bool isSupportedFormat() const { return supported_; }

    std::string stringFromDate(Date date) const;
    // std::nullopt for text that does not match the pattern.
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    struct Element {
        char field = 0;  // 0 for literal text
        int count = 0;
        std::string literal;
    };

    std::string dateFormat_;
    std::shared_ptr<const TimeZone> timeZone_;
    std::vector<Element> elements_;
    bool supported_ = true;
};

}  // namespace pf
