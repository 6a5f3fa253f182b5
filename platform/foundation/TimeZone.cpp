/*
 * Finds the offset from UTC that a time zone has at a given instant, and the instant that a
 * wall-clock time stands for. A zone name is checked, its file is read whole and parsed into a
 * list of transitions plus an optional closing rule, and the zone then shares that result as
 * constant data. Lookups search the transitions and turn to the closing rule from the last
 * transition on. Parsing is all or nothing: malformed data gives no rules, and the factories then
 * return null or try the next source.
 */
#include "platform/foundation/TimeZone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/foundation/CivilDate.h"

namespace pf {

namespace detail {

// One day of a POSIX rule ("M3.2.0", "J60", "59") with its time of day in seconds.
struct TimeZoneRuleDay {
    enum class Kind { Julian1, Julian0, MonthWeekDay } kind = Kind::MonthWeekDay;
    int day = 0;  // Jn: 1...365, n: 0...365, Mm.w.d: d (0 is Sunday)
    // Set only for MonthWeekDay: month 1...12, week 1...5, where 5 means the last such weekday.
    int month = 0, week = 0;
    // Two in the morning, which holds when the rule gives no "/time". A parsed time may be
    // negative or longer than a day, moving the change to a neighbouring day.
    int seconds = 7200;
};

// The closing rule of a zone file, as a POSIX TZ string gives it ("CET-1CEST,M3.5.0,M10.5.0/3").
struct TimeZonePosixRule {
    int standardOffset = 0;  // seconds east of UTC
    bool hasDaylightTime = false;
    int daylightOffset = 0;
    TimeZoneRuleDay start, end;
};

// The two vectors run in parallel, one offset for each transition. offsetAt() searches the times
// by bisection, so they must stay strictly increasing.
struct TimeZoneRules {
    std::vector<std::int64_t> transitions;  // UTC seconds, increasing
    std::vector<int> transitionOffsets;     // offset in force from each transition on
    int initialOffset = 0;                  // before the first transition
    std::optional<TimeZonePosixRule> posixRule;
};

}  // namespace detail

namespace {

using detail::TimeZonePosixRule;
using detail::TimeZoneRuleDay;
using detail::TimeZoneRules;

// --- The closing POSIX rule ---

class TimeZonePosixReader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit TimeZonePosixReader(std::string_view text) : text_(text) {}

    // Reads the whole string or fails. "CET-1CEST,M3.5.0,M10.5.0/3" gives a standard offset of
    // 3600, a daylight offset of 7200 by default, a start on the last Sunday of March at 7200
    // seconds and an end on the last Sunday of October at 10800.
    std::optional<TimeZonePosixRule> read() {
        TimeZonePosixRule rule;
        if (!name()) return std::nullopt;
        auto standard = offset();
        if (!standard) return std::nullopt;
        rule.standardOffset = -*standard;  // POSIX offsets count west of UTC
        if (atEnd()) return rule;
        if (!name()) return std::nullopt;
        rule.hasDaylightTime = true;
        // Without an offset of its own, daylight time is one hour ahead of standard time.
        rule.daylightOffset = rule.standardOffset + 3600;
        if (!atEnd() && peek() != ',') {
            auto daylight = offset();
            if (!daylight) return std::nullopt;
            rule.daylightOffset = -*daylight;
        }
        // A daylight name without dates uses the US rules, as POSIX systems do.
        if (atEnd()) {
            // The second Sunday of March and, below, the first Sunday of November, both at 02:00
            // wall-clock time.
            rule.start = {TimeZoneRuleDay::Kind::MonthWeekDay, 0, 3, 2, 7200};
            rule.end = {TimeZoneRuleDay::Kind::MonthWeekDay, 0, 11, 1, 7200};
            return rule;
        }
        if (!take(',') || !ruleDay(rule.start) || !take(',') || !ruleDay(rule.end) || !atEnd()) return std::nullopt;
        return rule;
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    // The NUL given at the end is no letter, digit or sign, so the scanning loops stop there
    // without a bounds check of their own.
    char peek() const { return atEnd() ? '\0' : text_[at_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Checks and passes over an abbreviation without keeping it. The quoted form allows digits and
    // signs, as in "<+03>-3"; the minimum of three characters counts what is between the brackets.
    bool name() {
        std::size_t length = 0;
        if (take('<')) {
            while (!atEnd() && peek() != '>') ++at_, ++length;
            return take('>') && length >= 3;
        }
        while (isAlpha(peek())) ++at_, ++length;
        return length >= 3;
    }

    std::optional<int> number(int maxValue) {
        if (!isDigit(peek())) return std::nullopt;
        int value = 0;
        while (isDigit(peek())) {
            value = value * 10 + (text_[at_++] - '0');
            // Checked after each digit, so the value is still small before the next multiplication
            // and a long run of digits cannot overflow.
            if (value > maxValue) return std::nullopt;
        }
        return value;
    }

    // [+-]hh[:mm[:ss]], hours up to 167 as RFC 8536 allows in rule times.
    std::optional<int> offset() {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        auto hours = number(167);
        if (!hours) return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            auto minutes = number(59);
            if (!minutes) return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                auto secs = number(59);
                if (!secs) return std::nullopt;
                seconds += *secs;
            }
        }
        // The sign covers the whole time, so "-3:30" is -12600 seconds and not -3 hours plus 30
        // minutes.
        return sign * seconds;
    }

    // Reads "Jn", "Mm.w.d" or a bare "n", then an optional "/time". On failure the day may be
    // partly filled in; read() then discards the whole rule.
    bool ruleDay(TimeZoneRuleDay& day) {
        if (take('J')) {
            day.kind = TimeZoneRuleDay::Kind::Julian1;
            auto n = number(365);
            if (!n || *n < 1) return false;
            day.day = *n;
        } else if (take('M')) {
            day.kind = TimeZoneRuleDay::Kind::MonthWeekDay;
            auto month = number(12);
            if (!month || *month < 1 || !take('.')) return false;
            auto week = number(5);
            if (!week || *week < 1 || !take('.')) return false;
            auto weekday = number(6);
            if (!weekday) return false;
            day.month = *month;
            day.week = *week;
            day.day = *weekday;
        } else {
            day.kind = TimeZoneRuleDay::Kind::Julian0;
            auto n = number(365);
            if (!n) return false;
            day.day = *n;
        }
        day.seconds = 7200;
        // The time has the same form as a zone offset, sign included, but is not negated: it
        // counts forward from midnight.
        if (take('/')) {
            auto time = offset();
            if (!time) return false;
            day.seconds = *time;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Seconds from the start of `year` (wall clock) to the rule's day and time in that year.
std::int64_t secondsIntoYear(const TimeZoneRuleDay& day, std::int64_t year) {
    std::int64_t dayOfYear = 0;  // 0-based
    switch (day.kind) {
        case TimeZoneRuleDay::Kind::Julian1:
            // February 29th is never counted.
            dayOfYear = day.day - 1;
            // Day 60 is March 1st in every year: 0-based day 59 in a common year and 60 in a leap
            // year.
            if (CivilDate::isLeapYear(year) && day.day >= 60) ++dayOfYear;
            break;
        case TimeZoneRuleDay::Kind::Julian0:
            // This form counts February 29th, so the number is already the 0-based day of the
            // year.
            dayOfYear = day.day;
            break;
        case TimeZoneRuleDay::Kind::MonthWeekDay: {
            const std::int64_t firstOfMonth = CivilDate{year, day.month, 1}.daysSinceEpoch();
            const int firstWeekday = CivilDate::weekdayOfDaysSinceEpoch(firstOfMonth);
            // Steps from the 1st to the first wanted weekday, then on by whole weeks. For M3.2.0
            // in 2024 the month starts on a Friday (5), so this is 1 + 2 + 7, March 10th. For
            // M10.5.0 it gives 34, which the loop below brings back to October 27th.
            int dayOfMonth = 1 + (day.day - firstWeekday + 7) % 7 + (day.week - 1) * 7;
            // Week 5 is the last such weekday of the month.
            while (dayOfMonth > CivilDate::daysInMonth(year, day.month)) dayOfMonth -= 7;
            dayOfYear = firstOfMonth + dayOfMonth - 1 - CivilDate{year, 1, 1}.daysSinceEpoch();
            break;
        }
    }
    return dayOfYear * 86400 + day.seconds;
}

// Computes both changes of the year around the instant and tests whether it falls between them.
int posixOffsetAt(const TimeZonePosixRule& rule, std::int64_t utc) {
    if (!rule.hasDaylightTime) return rule.standardOffset;
    // The rule repeats by local year, so the year is taken from the wall clock in standard time,
    // not from UTC.
    const std::int64_t year =
        CivilDate::fromDaysSinceEpoch(CivilDate::floorDays(utc + rule.standardOffset)).year;
    // The rule's times are wall-clock times: the start in standard time, the end in daylight time.
    auto inForce = [&](std::int64_t y) {
        const std::int64_t yearStart = CivilDate{y, 1, 1}.daysSinceEpoch() * 86400;
        // Subtracting the offset in force before the change turns wall-clock time into UTC. For
        // central Europe in 2024, 02:00 less one hour on March 31st and 03:00 less two hours on
        // October 27th both give 01:00 UTC.
        const std::int64_t start = yearStart + secondsIntoYear(rule.start, y) - rule.standardOffset;
        const std::int64_t end = yearStart + secondsIntoYear(rule.end, y) - rule.daylightOffset;
        // A start later than the end means daylight time runs across New Year, as in the southern
        // hemisphere, so it holds outside the stretch from end to start. The start instant belongs
        // to daylight time, the end instant to standard time.
        return start <= end ? utc >= start && utc < end : utc >= start || utc < end;
    };
    return inForce(year) ? rule.daylightOffset : rule.standardOffset;
}

// --- Zone files (RFC 8536) ---

class TimeZoneFileReader {
public:
    // Refers to the caller's bytes, which must outlive the reader.
    explicit TimeZoneFileReader(const std::string& bytes) : bytes_(bytes) {}

    // Reads a version 1 file from its only block. For later versions it passes over the 32-bit
    // block by its computed size and uses the second header, the 64-bit block and the footer line.
    std::optional<TimeZoneRules> read() {
        Header first;
        if (!header(first)) return std::nullopt;
        if (first.version == 0) return block(first, 4);
        // Version 2 and later repeat the data with 64-bit times, followed by the POSIX rule.
        if (!skip(first.blockSize(4))) return std::nullopt;
        Header second;
        if (!header(second)) return std::nullopt;
        auto rules = block(second, 8);
        if (!rules || !take('\n')) return std::nullopt;
        const std::size_t footerEnd = bytes_.find('\n', at_);
        if (footerEnd == std::string::npos) return std::nullopt;
        const std::string_view footer(bytes_.data() + at_, footerEnd - at_);
        // An empty footer is valid and leaves no closing rule, so the last transition's offset
        // then holds for good. A footer that does not parse rejects the whole file.
        if (!footer.empty()) {
            rules->posixRule = TimeZonePosixReader(footer).read();
            if (!rules->posixRule) return std::nullopt;
        }
        return rules;
    }

private:
    struct Header {
        int version = 0;
        std::uint32_t isUtCount = 0, isStdCount = 0, leapCount = 0, timeCount = 0, typeCount = 0, charCount = 0;
        // The block's length in bytes: the times, a one-byte type index per time, six bytes per
        // type, the abbreviation text, the leap second records and the two lists of flags. Done in
        // 64 bits, so 32-bit counts from the file cannot overflow it. Two times, two types and
        // eight characters with 4-byte times make 8 + 2 + 12 + 8 = 30.
        std::uint64_t blockSize(int timeSize) const {
            return std::uint64_t{timeCount} * static_cast<std::uint64_t>(timeSize) + timeCount + typeCount * 6ull +
                   charCount + leapCount * (static_cast<std::uint64_t>(timeSize) + 4) + isStdCount + isUtCount;
        }
    };

    bool skip(std::uint64_t count) {
        // Compares with what is left instead of adding to the position, which a huge count could
        // wrap.
        if (count > bytes_.size() - at_) return false;
        at_ += static_cast<std::size_t>(count);
        return true;
    }
    bool take(char c) {
        if (at_ >= bytes_.size() || bytes_[at_] != c) return false;
        ++at_;
        return true;
    }
    // Does no bounds check: header() and block() first make sure that the bytes are there. The
    // cast to unsigned char keeps bytes above 127 from spreading sign bits over the value.
    std::uint64_t bigEndian(int size) {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[at_++]);
        return value;
    }
    std::int64_t signedBigEndian(int size) {
        const std::uint64_t value = bigEndian(size);
        // Narrowed to 32 bits first so that the sign carries over: 0xFFFFFFFF becomes -1, not
        // 4294967295.
        if (size == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return static_cast<std::int64_t>(value);
    }

    bool header(Header& h) {
        // A header is 44 bytes: the magic, the version and 15 unused bytes, which make the 20
        // skipped below, then six 4-byte counts.
        if (bytes_.size() - at_ < 44 || bytes_.compare(at_, 4, "TZif") != 0) return false;
        const char version = bytes_[at_ + 4];
        if (version != '\0' && (version < '2' || version > '9')) return false;
        h.version = version == '\0' ? 0 : version - '0';
        at_ += 20;
        h.isUtCount = static_cast<std::uint32_t>(bigEndian(4));
        h.isStdCount = static_cast<std::uint32_t>(bigEndian(4));
        h.leapCount = static_cast<std::uint32_t>(bigEndian(4));
        h.timeCount = static_cast<std::uint32_t>(bigEndian(4));
        h.typeCount = static_cast<std::uint32_t>(bigEndian(4));
        h.charCount = static_cast<std::uint32_t>(bigEndian(4));
        // Type indices are single bytes, hence at most 256 types, and at least one is needed for
        // the initial offset. The size test uses the smaller time width; block() repeats it with
        // the real one.
        return h.typeCount >= 1 && h.typeCount <= 256 && (h.isUtCount == 0 || h.isUtCount == h.typeCount) &&
               (h.isStdCount == 0 || h.isStdCount == h.typeCount) && h.charCount >= 1 &&
               h.blockSize(4) <= bytes_.size() - at_;
    }

    std::optional<TimeZoneRules> block(const Header& h, int timeSize) {
        // This one test covers the reads below and also bounds the memory that the counts can make
        // the vectors reserve.
        if (h.blockSize(timeSize) > bytes_.size() - at_) return std::nullopt;
        TimeZoneRules rules;
        rules.transitions.reserve(h.timeCount);
        for (std::uint32_t i = 0; i < h.timeCount; ++i) {
            rules.transitions.push_back(signedBigEndian(timeSize));
            if (i > 0 && rules.transitions[i] <= rules.transitions[i - 1]) return std::nullopt;
        }
        std::vector<std::uint8_t> typeOfTransition;
        for (std::uint32_t i = 0; i < h.timeCount; ++i) {
            typeOfTransition.push_back(static_cast<std::uint8_t>(bigEndian(1)));
            // Checked here because the index is used on the offsets below without another test.
            if (typeOfTransition.back() >= h.typeCount) return std::nullopt;
        }
        std::vector<int> offsets;
        for (std::uint32_t i = 0; i < h.typeCount; ++i) {
            const std::int64_t offset = signedBigEndian(4);
            at_ += 2;  // daylight flag and abbreviation index: not needed here
            // RFC 8536 keeps offsets within a day (and -2^31 out).
            if (offset <= -89999 || offset >= 93599) return std::nullopt;
            offsets.push_back(static_cast<int>(offset));
        }
        for (auto type : typeOfTransition) rules.transitionOffsets.push_back(offsets[type]);
        // The first type is the one in force before any transition.
        rules.initialOffset = offsets[0];
        // Nothing here is used, but the position must end up exactly after the block, where the
        // footer's newline is expected.
        if (!skip(h.charCount + h.leapCount * (static_cast<std::uint64_t>(timeSize) + 4) + h.isStdCount +
                  h.isUtCount))
            return std::nullopt;
        return rules;
    }

    const std::string& bytes_;
    std::size_t at_ = 0;
};

std::filesystem::path zoneFolder() {
    if (const char* dir = std::getenv("TZDIR"); dir && *dir) return dir;
    return "/usr/share/zoneinfo";
}

// Names are tz database names: parts of letters, digits, '_', '-', '+' and '.', joined by '/',
// never "." or "..", so that no name reads a file outside the database.
bool isZoneName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
    std::size_t partStart = 0;
    // Runs one step past the last character, so that the final part is checked like those ended by
    // a slash.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string_view part = name.substr(partStart, i - partStart);
            if (part.empty() || part == "." || part == "..") return false;
            partStart = i + 1;
            continue;
        }
        const char c = name[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-' || c == '+' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

// Gives null for whatever cannot be read or parsed. A name such as "Europe" passes the name check
// but is a folder, which the regular file test turns away.
std::shared_ptr<const TimeZoneRules> rulesFromFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > (1u << 20)) return nullptr;  // the largest zone files are a few kilobytes
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return nullptr;
    auto rules = TimeZoneFileReader(bytes).read();
    if (!rules) return nullptr;
    return std::make_shared<const TimeZoneRules>(std::move(*rules));
}

}  // namespace

// The rules must not be null, since offsetAt() uses them without a check.
TimeZone::TimeZone(std::string name, std::shared_ptr<const detail::TimeZoneRules> rules)
    : name_(std::move(name)), rules_(std::move(rules)) {}

std::shared_ptr<TimeZone> TimeZone::timeZoneWithName(std::string_view name) {
    if (!isZoneName(name)) return nullptr;
    auto rules = rulesFromFile(zoneFolder() / std::string(name));
    if (!rules) return nullptr;
    return std::make_shared<TimeZone>(std::string(name), std::move(rules));
}

std::shared_ptr<TimeZone> TimeZone::timeZoneForSecondsFromGMT(int seconds) {
    // Offsets beyond a day are no zone's.
    seconds = std::clamp(seconds, -86399, 86399);
    auto rules = std::make_shared<TimeZoneRules>();
    // With no transitions and no closing rule, offsetAt() returns this offset for every instant.
    rules->initialOffset = seconds;
    std::string name = "GMT";
    if (seconds != 0) {
        const int magnitude = std::abs(seconds);
        char text[16];
        // Hours and minutes are taken from the magnitude, so the sign appears once: 19800 gives
        // "GMT+0530" and -12600 gives "GMT-0330".
        std::snprintf(text, sizeof text, "%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                      magnitude / 60 % 60);
        name += text;
    }
    return std::make_shared<TimeZone>(std::move(name), std::move(rules));
}

// Tries the TZ variable, then the zone that /etc/localtime links to, then that file's contents,
// and last GMT, so the result is never null.
std::shared_ptr<TimeZone> TimeZone::localTimeZone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name(tz);
        // TZ may carry a leading colon. If nothing follows it, the empty name is refused and the
        // search goes on.
        if (name.front() == ':') name.remove_prefix(1);
        if (auto zone = timeZoneWithName(name)) return zone;
    }
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string target = link.string();
        const auto at = target.find("zoneinfo/");
        if (at != std::string::npos)
            if (auto zone = timeZoneWithName(std::string_view(target).substr(at + 9))) return zone;
    }
    // Reached when the file is a plain copy or its link names no usable zone; the rules are still
    // good but the real name is unknown.
    if (auto rules = rulesFromFile("/etc/localtime")) return std::make_shared<TimeZone>("Local", std::move(rules));
    return timeZoneForSecondsFromGMT(0);
}

int TimeZone::offsetAt(std::int64_t utc) const {
    const auto& r = *rules_;
    // Before the first transition the initial offset holds. A zone with a closing rule and no
    // transitions follows that rule at all times.
    if (r.transitions.empty() || utc < r.transitions.front()) {
        if (r.transitions.empty() && r.posixRule) return posixOffsetAt(*r.posixRule, utc);
        return r.initialOffset;
    }
    if (utc >= r.transitions.back() && r.posixRule) return posixOffsetAt(*r.posixRule, utc);
    // Finds the first transition after the instant; the one before it is in force. With
    // transitions at 100 and 200, the instant 100 gives index 1 and so offset 0: a transition's
    // own second already has the new offset. The front test above guarantees that there is one
    // before.
    const auto after = std::upper_bound(r.transitions.begin(), r.transitions.end(), utc);
    return r.transitionOffsets[static_cast<std::size_t>(after - r.transitions.begin()) - 1];
}

int TimeZone::secondsFromGMT(Date date) const {
    // Rounds down, so half a second before 1970 belongs to second -1 and not to second 0.
    const double seconds = std::floor(date.secondsSince1970);
    // Far outside any zone's history the first or closing rule holds; keep the arithmetic finite.
    constexpr double limit = 1e15;
    // Written as a negated comparison so that NaN also ends here and never reaches the integer
    // conversion.
    if (!(seconds > -limit)) return offsetAt(static_cast<std::int64_t>(-limit));
    if (!(seconds < limit)) return offsetAt(static_cast<std::int64_t>(limit));
    return offsetAt(static_cast<std::int64_t>(seconds));
}

std::int64_t TimeZone::instantOfLocalTime(std::int64_t local) const {
    // The offsets a day before and a day after bracket any one change of offset; the earlier one
    // wins unless only the later one reads the wall-clock time back.
    const int before = offsetAt(local - 86400);
    // On the night central Europe goes from 3600 to 7200, 02:30 does not exist: neither offset
    // fits, and the earlier one gives 01:30 UTC, shown as 03:30. On the night it goes back, 02:30
    // occurs twice; both fit, and the earlier offset picks the first occurrence.
    const int after = offsetAt(local + 86400);
    if (before == after) return local - before;
    const bool beforeFits = offsetAt(local - before) == before;
    const bool afterFits = offsetAt(local - after) == after;
    return beforeFits || !afterFits ? local - before : local - after;
}

// Zones compare by name alone, without looking at their rules; hash() uses the name too, so equal
// zones hash alike.
bool TimeZone::isEqual(const Object& other) const {
    auto zone = dynamic_cast<const TimeZone*>(&other);
    return zone && zone->name_ == name_;
}

std::size_t TimeZone::hash() const { return std::hash<std::string>()(name_); }

}  // namespace pf
