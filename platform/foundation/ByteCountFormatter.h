#pragma once

#include <cstdint>
#include <string>

namespace pf {

// Byte counts as the system shows storage figures: decimal units (1 KB = 1000 bytes), the number
// in the user's locale (its first preferred language), whole kilobytes, megabytes with one decimal
// and larger units with two, trailing zeros dropped: "Zero KB", "1 byte", "999 bytes", "1 KB",
// "1.5 MB", "12.35 GB". A count that rounds to 1000 of a unit is shown in the next one.
class ByteCountFormatter {
public:
    // The user's locale; "en-US" style when none is usable.
    ByteCountFormatter();
    // A locale in BCP 47 form ("de-DE").
    explicit ByteCountFormatter(std::string localeIdentifier);

    const std::string& localeIdentifier() const { return locale_; }
    std::string stringFromByteCount(std::uint64_t byteCount) const;

private:
    std::string locale_;
};

}  // namespace pf
