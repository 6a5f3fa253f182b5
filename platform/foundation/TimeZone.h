#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {

namespace detail {
struct TimeZoneRules;
}

// A time zone of the system's tz database (the compiled zone files under /usr/share/zoneinfo, or
// under $TZDIR), read without ICU and without touching the process's TZ setting, so that zones can
// be used from any thread. Times after a zone file's last transition follow the file's closing
// POSIX rule. Time zones are immutable; two are equal when their names are.
class TimeZone : public Object {
    PF_CLASS(TimeZone, Object)
public:
    // The zone of a tz database name ("Europe/Paris", "UTC"); nullptr for a name the database
    // does not hold, a name that leaves the database folder, or a file that is not a zone file.
    static std::shared_ptr<TimeZone> timeZoneWithName(std::string_view name);
    // A zone that is always `seconds` east of UTC, named "GMT", "GMT+0530" or "GMT-0800".
    static std::shared_ptr<TimeZone> timeZoneForSecondsFromGMT(int seconds);
    // The system's zone: $TZ when it names a zone of the database, else /etc/localtime's, else GMT.
    static std::shared_ptr<TimeZone> localTimeZone();

    const std::string& name() const { return name_; }
    // Seconds east of UTC at the instant `date`.
    int secondsFromGMT(Date date) const;
    // The UTC instant of a wall-clock time of this zone, given as seconds since 1970-01-01 00:00
    // of that wall clock. A time that occurs twice (clocks set back) is the earlier instant; a time
    // that the zone skipped (clocks set forward) is read with the offset in force before the jump.
    std::int64_t instantOfLocalTime(std::int64_t localSeconds) const;

    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override { return name_; }

    TimeZone(std::string name, std::shared_ptr<const detail::TimeZoneRules> rules);

private:
    int offsetAt(std::int64_t utcSeconds) const;

    std::string name_;
    std::shared_ptr<const detail::TimeZoneRules> rules_;
};

}  // namespace pf
