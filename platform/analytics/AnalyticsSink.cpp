/*
 * Turns analytics records into lines of JSON and appends them to one size-limited file. A record
 * passes through lineFor, which mends and serialises it, and then through append, which takes the
 * sink's mutex, makes the folder if it is missing, lets rotateIfNeededLocked move older files
 * aside and writes. Both record and append ask trackingEnabled first, so an opted-out run gets
 * success and leaves the disk alone. The shared sink sits in function-local statics under a mutex
 * of its own, and is rebuilt when the app folders move unless setShared supplied it.
 */
#include "platform/analytics/AnalyticsSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/TimeZone.h"

namespace pf {

namespace {

// Guards the slot and the given flag together, so a reader cannot see a new sink with the old
// flag. Being function-local, the statics are built at first use and do not depend on
// initialisation order between source files.
std::mutex& sharedSinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AnalyticsSink>& sharedSinkSlot() {
    static std::shared_ptr<AnalyticsSink> sink;
    return sink;
}

// Whether a test gave the shared sink (it then stays where it was put).
bool& sharedSinkIsGiven() {
    static bool given = false;
    return given;
}

// One formatter serves both directions, so what analyticsDateString writes is parsed back with the
// same pattern and zone.
const DateFormatter& analyticsDateFormatter() {
    static const DateFormatter formatter("yyyy-MM-dd HH:mm:ss.SSS", TimeZone::timeZoneWithName("UTC"));
    return formatter;
}

// Strings mended for UTF-8, recursively through arrays and dictionaries.
Value mendedValue(const Value& value) {
    switch (value.type()) {
        case Value::Type::String:
            return Value(validUTF8(*value.asString()));
        case Value::Type::Array: {
            Array out;
            // Nil elements stay in an array, unlike nil entries of a dictionary, because dropping
            // one would shift the positions of those after it.
            for (const Value& element : *value.asArray()) out.push_back(mendedValue(element));
            return Value(std::move(out));
        }
        case Value::Type::Dictionary: {
            Dictionary out;
            for (const auto& [key, element] : value.asDictionary()->entries())
                if (!element.isNil()) out.set(mendedValue(key), mendedValue(element));
            return Value(std::move(out));
        }
        default:
            return value;
    }
}

Status appendAllBytes(int fd, const std::string& bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    // write may take fewer bytes than it was offered. With 100 bytes of which 60 are taken, the
    // next call starts at offset 60 and offers 40. A failure part-way leaves the bytes already
    // taken in the file.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not append to", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

std::string validUTF8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    static constexpr const char* Replacement = "\xEF\xBF\xBD";
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // The smallest code point that needs this length. It catches overlong forms: C0 80 decodes
        // to 0, which is below 0x80, and is refused.
        std::uint32_t minimum = 0;
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000;
        }
        // Length is still 0 for a stray continuation byte or a lead byte of F8 and above. The
        // second test keeps the loop below from reading past the end when the text stops inside a
        // sequence.
        bool valid = length > 0 && i + length <= text.size();
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
        std::uint32_t code = length ? byte & (0x7F >> length) : 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Steps over one byte rather than the announced length, so a good character after a
            // broken sequence survives: E2 82 41 gives two replacements and then "A".
            out.append(Replacement);
            ++i;
        }
    }
    return out;
}

std::string analyticsDateString(Date date) { return analyticsDateFormatter().stringFromDate(date); }

std::optional<Date> analyticsDateFromString(std::string_view text) {
    return analyticsDateFormatter().dateFromString(text);
}

AnalyticsSink::AnalyticsSink(Options options) : options_(std::move(options)) {}

std::shared_ptr<AnalyticsSink> AnalyticsSink::shared() {
    std::lock_guard lock(sharedSinkMutex());
    auto& sink = sharedSinkSlot();
    // A given sink is returned whatever its file is; the path comparison below applies to the
    // default sink.
    if (sink && sharedSinkIsGiven()) return sink;
    // The default sink follows the app folders (a test or a second launch may move their root).
    const auto file = AppFolders::applicationSupportDirectory() / "Analytics" / "events.jsonl";
    // Callers that still hold the earlier sink keep it alive and go on writing to its old file;
    // later callers get the new one.
    if (!sink || sink->file() != file) {
        Options options;
        options.file = file;
        sink = std::make_shared<AnalyticsSink>(std::move(options));
    }
    return sink;
}

void AnalyticsSink::setShared(std::shared_ptr<AnalyticsSink> sink) {
    std::lock_guard lock(sharedSinkMutex());
    // The flag is set before the move, which empties the parameter. Null clears both, and the next
    // call of shared builds the default sink.
    sharedSinkIsGiven() = sink != nullptr;
    sharedSinkSlot() = std::move(sink);
}

bool AnalyticsSink::trackingEnabled() {
    const char* value = std::getenv("DO_NOT_TRACK");
    if (!value) return true;
    std::string_view text(value);
    // Words are not interpreted: "false" or "no" turns tracking off just as "1" does.
    return text.empty() || text == "0";
}

std::string AnalyticsSink::lineFor(std::string_view service, const Dictionary& fields, Date time) {
    Dictionary line;
    line.set("service", Value(std::string(service)));
    line.set("time", Value(analyticsDateString(time)));
    for (const auto& [key, value] : fields.entries())
        if (!value.isNil()) line.set(mendedValue(key), mendedValue(value));
    auto text = Json::write(Value(std::move(line)));
    // A record that cannot be serialised still leaves a line naming its service, so its loss shows
    // in the file.
    if (!text) return "{\"service\":\"" + validUTF8(service) + "\",\"error\":\"unwritable record\"}";
    return std::move(text).value();
}

std::filesystem::path AnalyticsSink::rotatedFile(int index) const {
    auto path = options_.file;
    // The += extends the file name instead of adding a path component: index 2 gives
    // "events.jsonl.2".
    path += "." + std::to_string(index);
    return path;
}

// The caller must hold mutex_, as the size read here has to stay true until the caller has
// written.
Status AnalyticsSink::rotateIfNeededLocked(std::uint64_t incomingBytes) {
    std::error_code ec;
    auto size = std::filesystem::file_size(options_.file, ec);
    // With a maximum of 1048576, a file of 1048000 bytes takes 500 more but is rotated for 600. A
    // missing or empty file is left alone, so a batch larger than the maximum is written whole
    // into a fresh file.
    if (ec || size == 0 || size + incomingBytes <= options_.maximumBytes) return {};
    if (options_.keptFiles <= 0) {
        std::filesystem::remove(options_.file, ec);
        return {};
    }
    std::filesystem::remove(rotatedFile(options_.keptFiles), ec);
    // Runs from the oldest down so that each target name is free before it is used. With three
    // kept files: .3 is removed, .2 becomes .3, .1 becomes .2, and the current file becomes .1.
    // Gaps in the numbering are skipped.
    for (int index = options_.keptFiles - 1; index >= 1; --index) {
        if (std::filesystem::exists(rotatedFile(index), ec)) {
            std::filesystem::rename(rotatedFile(index), rotatedFile(index + 1), ec);
            if (ec) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not rotate", rotatedFile(index), ec.value());
        }
    }
    std::filesystem::rename(options_.file, rotatedFile(1), ec);
    if (ec) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not rotate", options_.file, ec.value());
    return {};
}

Status AnalyticsSink::append(const std::vector<std::string>& lines) {
    // Asked here as well as in record, because callers may come straight to append with lines made
    // earlier.
    if (lines.empty() || !trackingEnabled()) return {};
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += '\n';
        log(LogLevel::Debug, "Analytics: " + line);
    }
    // Held from the folder check to the close, so that writers sharing this sink neither rotate
    // under each other nor mix their batches.
    std::lock_guard lock(mutex_);
    std::error_code ec;
    auto folder = options_.file.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not create", folder, ec.value());
        ::chmod(folder.c_str(), 0700);
    }
    if (auto rotated = rotateIfNeededLocked(bytes.size()); !rotated) return rotated;
    // O_APPEND puts each write at the current end of the file. The mode counts just when the file
    // is created, hence the fchmod that follows for one that already exists.
    int fd = ::open(options_.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not open", options_.file, errno);
    ::fchmod(fd, 0600);
    Status status = appendAllBytes(fd, bytes, options_.file);
    ::close(fd);
    return status;
}

Status AnalyticsSink::record(std::string_view service, const Dictionary& fields) {
    if (!trackingEnabled()) return {};
    return append({lineFor(service, fields, Date::now())});
}

}  // namespace pf
