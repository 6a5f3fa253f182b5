/*
 * Writes dates as text and reads them back by a pattern of letter fields, with English names
 * throughout. setDateFormat cuts the pattern into elements once, and both directions walk that
 * list in order. Writing shifts the instant by the zone's offset and splits it into calendar
 * fields; reading collects fields first and makes an instant only when the whole text has matched.
 * An unsupported letter disables both directions: writing then gives an empty string and reading
 * gives std::nullopt.
 */
#include "platform/foundation/DateFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "platform/foundation/CivilDate.h"
#include "platform/foundation/TimeZone.h"

namespace pf {

namespace {

constexpr const char* kDateMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDateWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};

// Each letter accepted here needs a case in both switches below; without one, the field would be
// skipped in silence.
bool isDateFieldSupported(char field) {
    switch (field) {
        case 'y': case 'M': case 'L': case 'd': case 'E': case 'a': case 'H': case 'k': case 'h': case 'K':
        case 'm': case 's': case 'S': case 'Z': case 'X': case 'x':
            return true;
        default:
            return false;
    }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The width is a minimum and includes a minus sign: 7 at width 2 gives "07", and -5 at width 4
// gives "-005".
void appendPadded(std::string& out, std::int64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    out += text;
}

// "+hh:mm" style offsets; `separator` between hours and minutes, minutes left out when
// `minutesOptional` and zero.
void appendOffset(std::string& out, int seconds, bool separator, bool minutesOptional) {
    // The sign is written apart from the magnitude: for -1800 the hours are 0, and a signed
    // division would lose the minus of "-00:30". Odd seconds are dropped.
    const int magnitude = std::abs(seconds);
    out += seconds < 0 ? '-' : '+';
    appendPadded(out, magnitude / 3600, 2);
    const int minutes = magnitude / 60 % 60;
    if (minutesOptional && minutes == 0) return;
    if (separator) out += ':';
    appendPadded(out, minutes, 2);
}

// What a text read by a pattern holds, before it becomes a date.
struct DateFields {
    // The defaults stand in for fields the pattern lacks, so "08:30" read by "HH:mm" falls on 1
    // January 1970.
    std::int64_t year = 1970;
    // `hour` takes only the twelve-hour fields, as 0...11; dateFromString keeps a 24-hour reading
    // in a variable of its own.
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool twelveHour = false, pm = false;
    // Empty means that the text named no offset and the formatter's zone applies.
    std::optional<int> offset;
};

// A cursor over the text that moves past what it has matched. literal and name leave it in place
// on failure, and callers rely on this to try alternatives; digits and offset may already have
// moved it. The text is not copied and must outlive the reader.
class DateTextReader {
public:
    explicit DateTextReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }

    bool literal(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }

    // Exactly `count` digits, or `1...maxDigits` of them when `count` is 0.
    std::optional<std::int64_t> digits(int count, int maxDigits) {
        const std::size_t start = at_;
        // The limit separates fields that touch: "yyyyMMdd" reads "20240229" as 2024, 02 and 29.
        const std::size_t limit = static_cast<std::size_t>(count > 0 ? count : maxDigits);
        std::int64_t value = 0;
        while (at_ < text_.size() && at_ - start < limit && text_[at_] >= '0' && text_[at_] <= '9')
            value = value * 10 + (text_[at_++] - '0');
        const std::size_t read = at_ - start;
        if (read == 0 || (count > 0 && read != static_cast<std::size_t>(count))) return std::nullopt;
        return value;
    }

    // The index of the first name that the text starts with (case-insensitively), longest first.
    std::optional<int> name(const char* const* names, int count, bool abbreviated, bool full) {
        int best = -1;
        std::size_t bestLength = 0;
        for (int i = 0; i < count; ++i) {
            const std::string_view whole(names[i]);
            for (int form = 0; form < 2; ++form) {
                if ((form == 0 && !full) || (form == 1 && !abbreviated)) continue;
                const std::string_view candidate = form == 0 ? whole : whole.substr(0, 3);
                // Only a longer match replaces the best one, so the first name wins a tie. The
                // length test also keeps the comparison below within the text.
                if (candidate.size() <= bestLength || text_.size() - at_ < candidate.size()) continue;
                bool same = true;
                for (std::size_t j = 0; j < candidate.size() && same; ++j)
                    same = lowerAscii(text_[at_ + j]) == lowerAscii(candidate[j]);
                if (same) {
                    best = i;
                    bestLength = candidate.size();
                }
            }
        }
        if (best < 0) return std::nullopt;
        at_ += bestLength;
        return best;
    }

    // "Z", "GMT", or [GMT]±hh[[:]mm].
    std::optional<int> offset(bool acceptsZ) {
        if (acceptsZ && literal("Z")) return 0;
        // The prefix alone means zero; with a sign after it, reading goes on, as in "GMT+02:00".
        const bool gmt = literal("GMT") || literal("UTC");
        if (at_ == text_.size() || (text_[at_] != '+' && text_[at_] != '-')) {
            if (gmt) return 0;
            return std::nullopt;
        }
        const int sign = text_[at_++] == '-' ? -1 : 1;
        auto hours = digits(2, 2);
        if (!hours || *hours > 23) return std::nullopt;
        std::int64_t minutes = 0;
        // After a colon the minutes must follow, so "+02:" fails. "+02" alone gives 7200, and
        // "-0530" gives -(5 * 3600 + 30 * 60) = -19800.
        const bool colon = literal(":");
        if (colon || (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')) {
            auto m = digits(2, 2);
            if (!m || *m > 59) return std::nullopt;
            minutes = *m;
        }
        return sign * static_cast<int>(*hours * 3600 + minutes * 60);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

DateFormatter::DateFormatter() : DateFormatter(std::string()) {}

DateFormatter::DateFormatter(std::string dateFormat, std::shared_ptr<const TimeZone> timeZone) {
    setDateFormat(std::move(dateFormat));
    setTimeZone(std::move(timeZone));
}

void DateFormatter::setTimeZone(std::shared_ptr<const TimeZone> timeZone) {
    // An empty pointer selects the local zone, since both directions use timeZone_ without a
    // check.
    timeZone_ = timeZone ? std::move(timeZone) : TimeZone::localTimeZone();
}

void DateFormatter::setDateFormat(std::string dateFormat) {
    dateFormat_ = std::move(dateFormat);
    elements_.clear();
    supported_ = true;
    // Neighbouring literal characters gather in one element, which reading then matches as a
    // whole; a field in between starts a new one.
    auto literal = [&](char c) {
        if (elements_.empty() || elements_.back().field != 0) elements_.push_back({});
        elements_.back().literal += c;
    };
    const std::string& f = dateFormat_;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == '\'') {
            // A doubled quote outside quoted text is a quote itself. Together with the rule below,
            // "h 'o''clock'" becomes the field h and the literal " o'clock".
            if (i + 1 < f.size() && f[i + 1] == '\'') {
                literal('\'');
                i += 2;
                continue;
            }
            // Quoted text runs to the next lone quote ('' inside it is a quote).
            for (++i; i < f.size(); ++i) {
                if (f[i] == '\'') {
                    if (i + 1 < f.size() && f[i + 1] == '\'') {
                        literal('\'');
                        ++i;
                        continue;
                    }
                    break;
                }
                literal(f[i]);
            }
            // Steps over the closing quote. When there is none, the rest of the pattern has been
            // taken as literal text and the loop ends.
            ++i;
            continue;
        }
        // Digits, punctuation and the bytes of non-ASCII characters stand for themselves without
        // quotes.
        if (!isAsciiLetter(c)) {
            literal(c);
            ++i;
            continue;
        }
        // A run of one letter is one field and its length is the count: "yyyyMMdd" gives y4, M2
        // and d2.
        std::size_t end = i;
        while (end < f.size() && f[end] == c) ++end;
        if (!isDateFieldSupported(c)) supported_ = false;
        elements_.push_back({c, static_cast<int>(end - i), {}});
        i = end;
    }
}

std::string DateFormatter::stringFromDate(Date date) const {
    if (!supported_ || !std::isfinite(date.secondsSince1970)) return {};
    // Whole seconds and microseconds, so that a fraction never rounds into the next second unseen.
    double whole = std::floor(date.secondsSince1970);
    // Because `whole` was rounded down, the fraction is not negative before 1970 either: -0.25
    // becomes second -1 and 750000 microseconds.
    auto micros = std::llround((date.secondsSince1970 - whole) * 1e6);
    // Far from 1970 a double no longer holds microseconds (30 µs apart in the year 7000): the
    // digits it cannot hold are rounded away first, or a fraction read as .124 writes as .123.
    const double spacing = std::nextafter(std::abs(date.secondsSince1970), HUGE_VAL) - std::abs(date.secondsSince1970);
    // The step is the first power of ten not below the spacing. At 30.5 µs it is 100, so a .124
    // held as 123993 becomes (123993 + 50) / 100 * 100 = 124000.
    long long step = 1;
    while (step < 1000000 && static_cast<double>(step) < spacing * 1e6) step *= 10;
    if (step > 1) micros = (micros + step / 2) / step * step;
    // Rounding can reach a full second: .9999996 gives 1000000, which is carried over here so that
    // six digits remain enough.
    if (micros >= 1000000) {
        whole += 1;
        micros -= 1000000;
    }
    // Must precede the cast, as converting a double outside the range of the integer type is
    // undefined.
    if (std::abs(whole) > 1e14) return {};  // beyond any calendar this formatter writes
    const auto utc = static_cast<std::int64_t>(whole);
    const int offset = timeZone_->secondsFromGMT(Date{whole});
    const std::int64_t local = utc + offset;
    const std::int64_t days = CivilDate::floorDays(local);
    // Days are rounded down, so this stays within 0...86399 for instants before 1970 as well.
    const auto secondOfDay = static_cast<int>(local - days * 86400);
    const CivilDate civil = CivilDate::fromDaysSinceEpoch(days);
    const int hour = secondOfDay / 3600, minute = secondOfDay / 60 % 60, second = secondOfDay % 60;

    std::string out;
    for (const auto& e : elements_) {
        switch (e.field) {
            case 0:
                out += e.literal;
                break;
            case 'y':
                if (e.count == 2)
                    appendPadded(out, (civil.year % 100 + 100) % 100, 2);
                else
                    appendPadded(out, civil.year, e.count);
                break;
            case 'M':
            case 'L':
                if (e.count >= 4)
                    out += kDateMonthNames[civil.month - 1];
                else if (e.count == 3)
                    out += std::string_view(kDateMonthNames[civil.month - 1]).substr(0, 3);
                else
                    appendPadded(out, civil.month, e.count);
                break;
            case 'd':
                appendPadded(out, civil.day, e.count);
                break;
            case 'E': {
                const char* weekday = kDateWeekdayNames[CivilDate::weekdayOfDaysSinceEpoch(days)];
                out += e.count >= 4 ? std::string_view(weekday) : std::string_view(weekday).substr(0, 3);
                break;
            }
            case 'a':
                out += hour < 12 ? "AM" : "PM";
                break;
            case 'H':
                appendPadded(out, hour, e.count);
                break;
            case 'k':
                // This field counts 1...24, so midnight is written as 24.
                appendPadded(out, hour == 0 ? 24 : hour, e.count);
                break;
            case 'h':
                // Both midnight and noon show as 12; only the `a` field tells them apart.
                appendPadded(out, hour % 12 == 0 ? 12 : hour % 12, e.count);
                break;
            case 'K':
                appendPadded(out, hour % 12, e.count);
                break;
            case 'm':
                appendPadded(out, minute, e.count);
                break;
            case 's':
                appendPadded(out, second, e.count);
                break;
            case 'S': {
                // Truncated to the digits asked for, as clocks show fractions.
                char digits[24];
                std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(micros));
                // Rounding here could demand a carry into seconds already written: .9996 with
                // three digits stays "999". Places past the sixth are filled with zeros.
                for (int i = 0; i < e.count; ++i) out += i < 6 ? digits[i] : '0';
                break;
            }
            case 'Z':
                // For an offset of 19800, one to three letters give "+0530", four give "GMT+05:30"
                // and five or more give "+05:30".
                if (e.count <= 3) {
                    appendOffset(out, offset, false, false);
                } else if (e.count == 4) {
                    out += "GMT";
                    if (offset != 0) appendOffset(out, offset, true, false);
                } else if (offset == 0) {
                    out += 'Z';
                } else {
                    appendOffset(out, offset, true, false);
                }
                break;
            case 'X':
            case 'x':
                if (e.field == 'X' && offset == 0) {
                    out += 'Z';
                    break;
                }
                // One letter gives "+05", or "+0530" when there are minutes; two give "+0530" and
                // three or more "+05:30". A zero offset gets here only for `x`.
                appendOffset(out, offset, e.count >= 3, e.count == 1);
                break;
        }
    }
    return out;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
    if (!supported_) return std::nullopt;
    DateTextReader reader(text);
    DateFields f;
    auto number = [&](const Element& e, int maxDigits, std::int64_t low, std::int64_t high, auto& field) {
        // A single letter takes a varying number of digits and a longer run exactly its count: "d"
        // reads "5" and "15", "dd" needs "05". The field changes only when the value is in range.
        auto value = reader.digits(e.count >= 2 ? e.count : 0, maxDigits);
        if (!value || *value < low || *value > high) return false;
        field = static_cast<std::remove_reference_t<decltype(field)>>(*value);
        return true;
    };
    // -1 means that no 24-hour field has been read, which the checks after the loop depend on.
    int hour24 = -1;
    for (const auto& e : elements_) {
        bool ok = true;
        switch (e.field) {
            case 0:
                ok = reader.literal(e.literal);
                break;
            case 'y':
                if (e.count == 2) {
                    int twoDigits = 0;
                    ok = number(e, 2, 0, 99, twoDigits);
                    // Two digits cover 1969 to 2068: "68" is 2068 and "69" is 1969.
                    f.year = twoDigits < 69 ? 2000 + twoDigits : 1900 + twoDigits;
                } else {
                    ok = number(e, 9, 0, 999999999, f.year);
                }
                break;
            case 'M':
            case 'L':
                if (e.count >= 3) {
                    // Just one form is tried, so "MMM" takes "Mar" from "March" and leaves "ch"
                    // for the next element to match.
                    auto month = reader.name(kDateMonthNames, 12, e.count == 3, e.count >= 4);
                    ok = month.has_value();
                    if (ok) f.month = *month + 1;
                } else {
                    ok = number(e, 2, 1, 12, f.month);
                }
                break;
            case 'd':
                ok = number(e, 2, 1, 31, f.day);
                break;
            case 'E':
                // The name has to be a weekday, but it is not compared with the date.
                ok = reader.name(kDateWeekdayNames, 7, e.count <= 3, e.count >= 4).has_value();
                break;
            case 'a':
                // The marker is only stored here and applied after the loop, so it may stand
                // before or after the hour.
                if (reader.literal("AM") || reader.literal("am")) {
                    f.pm = false;
                } else if (reader.literal("PM") || reader.literal("pm")) {
                    f.pm = true;
                } else {
                    ok = false;
                }
                break;
            case 'H':
                ok = number(e, 2, 0, 23, hour24);
                break;
            case 'k':
                ok = number(e, 2, 1, 24, hour24);
                // "24" is midnight at the start of the same day, not of the next.
                if (hour24 == 24) hour24 = 0;
                break;
            case 'h':
                ok = number(e, 2, 1, 12, f.hour);
                // 12 counts as 0, so that adding 12 for PM gives noon as 12 and leaves 12 AM at 0.
                if (f.hour == 12) f.hour = 0;
                f.twelveHour = true;
                break;
            case 'K':
                ok = number(e, 2, 0, 11, f.hour);
                f.twelveHour = true;
                break;
            case 'm':
                ok = number(e, 2, 0, 59, f.minute);
                break;
            case 's':
                ok = number(e, 2, 0, 59, f.second);
                break;
            case 'S': {
                auto digits = reader.digits(e.count, e.count);
                ok = digits.has_value();
                if (ok) f.fraction = static_cast<double>(*digits) / std::pow(10.0, e.count);
                break;
            }
            case 'Z':
            case 'X':
            case 'x':
                // `x` refuses a bare "Z". The colon is optional in the text whatever the count.
                f.offset = reader.offset(e.field != 'x');
                ok = f.offset.has_value();
                break;
        }
        if (!ok) return std::nullopt;
    }
    if (!reader.atEnd()) return std::nullopt;
    // Checked only now because the year may come after the day: 29 February passes for 2024 and
    // fails for 2023.
    if (f.day > CivilDate::daysInMonth(f.year, f.month)) return std::nullopt;
    // A twelve-hour field without an AM/PM marker reads as morning; beside a 24-hour field the
    // marker has no effect.
    int hour = hour24 >= 0 ? hour24 : f.hour + (f.twelveHour && f.pm ? 12 : 0);
    if (hour24 >= 0 && f.twelveHour) return std::nullopt;  // two hour fields
    const std::int64_t local =
        CivilDate{f.year, f.month, f.day}.daysSinceEpoch() * 86400 + hour * 3600 + f.minute * 60 + f.second;
    // An offset in the text wins over the formatter's zone: 12:00 at "+02:00" is 12:00 less 7200
    // seconds, or 10:00 UTC.
    const std::int64_t utc = f.offset ? local - *f.offset : timeZone_->instantOfLocalTime(local);
    return Date{static_cast<double>(utc) + f.fraction};
}

}  // namespace pf
