#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

// Where the local stand-ins of the reporting services leave their records: nothing is posted
// anywhere. Each record becomes one line of JSON in a file readable by the user only, rotated by
// size, and the same line goes to the shared log at the debug level.
class AnalyticsSink {
public:
    struct Options {
        std::filesystem::path file;
        // A line that would take the file past this size first moves it aside.
        std::uint64_t maximumBytes = 1u << 20;
        // Older files kept beside the current one ("events.jsonl.1" is the newest of them).
        int keptFiles = 5;
    };

    explicit AnalyticsSink(Options options);

    // The sink of this installation: Application Support/"Analytics"/"events.jsonl", under the app
    // folders' root of the moment. Tests may replace it; a null sink brings back the default one.
    static std::shared_ptr<AnalyticsSink> shared();
    static void setShared(std::shared_ptr<AnalyticsSink> sink);

    // The user's opt-out: off when DO_NOT_TRACK holds anything but nothing or "0". While off no
    // line reaches either sink.
    static bool trackingEnabled();

    // One line for a record: the service, the time in the analytics date format and the record's
    // fields (fields without a value are left out). Text that is not UTF-8 is mended.
    static std::string lineFor(std::string_view service, const Dictionary& fields, Date time);

    // Appends finished lines (each without its newline) in one write. Nothing happens while
    // tracking is off.
    Status append(const std::vector<std::string>& lines);
    // lineFor at the current time, then append.
    Status record(std::string_view service, const Dictionary& fields);

    const std::filesystem::path& file() const { return options_.file; }
    std::filesystem::path rotatedFile(int index) const;

private:
    Status rotateIfNeededLocked(std::uint64_t incomingBytes);

    std::mutex mutex_;
    Options options_;
};

// The analytics date format, "yyyy-MM-dd HH:mm:ss.SSS" in UTC whatever the locale and zone.
std::string analyticsDateString(Date date);
std::optional<Date> analyticsDateFromString(std::string_view text);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUTF8(std::string_view text);

}  // namespace pf
