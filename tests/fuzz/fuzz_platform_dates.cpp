// Date texts come from stored records and JSON: any text must read as a date or as nothing, without
// crashing or throwing, whatever the pattern. A text that reads with a pattern that carries an
// offset writes back and reads again to the same instant (within the four-digit years, and but for
// the seconds of an offset, which the text does not write).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto zone = [] {
        auto named = pf::TimeZone::timeZoneWithName("America/New_York");
        return named ? named : pf::TimeZone::timeZoneForSecondsFromGMT(-5 * 3600);
    }();
    static const std::vector<std::shared_ptr<pf::DateFormatter>> formatters = [] {
        std::vector<std::shared_ptr<pf::DateFormatter>> made;
        for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "yyyy-MM-dd'T'HH:mm:ssXXX",
                                    "EEE, d MMM yyyy hh:mm:ss a ZZZZ", "y-M-d H:m:s", "yy MMMM dd kk:mm"})
            made.push_back(std::make_shared<pf::DateFormatter>(pattern, zone));
        return made;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < formatters.size(); ++i) {
        const auto date = formatters[i]->dateFromString(text);
        if (!date) continue;
        if (!std::isfinite(date->secondsSince1970)) std::abort();
        if (i >= 2) continue;  // the others lose the offset, or more, on the way back
        // Years 1...9999 only: four-digit years read no sign.
        if (date->secondsSince1970 < -62135596800.0 + 86400 || date->secondsSince1970 > 253402300799.0 - 86400)
            continue;
        // Offsets are written in hours and minutes: before 1883 New York kept its local mean time,
        // -4:56:02, and the text comes back those two seconds apart.
        const double unwritten = std::abs(zone->secondsFromGMT(*date) % 60);
        const auto again = formatters[i]->dateFromString(formatters[i]->stringFromDate(*date));
        if (!again || std::abs(again->secondsSince1970 - date->secondsSince1970) > unwritten + 1e-3) std::abort();
    }
    return 0;
}
