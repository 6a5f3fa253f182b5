/*
 * Stores event records in a pending file per stream and later moves them into the sink in one
 * batch. The public calls queue a block on a serial queue, where saveNow or submitNow does the
 * work and the completion then gets the result. As both run on that one queue, a recorder's
 * pending files need no lock. The default service configuration is process-wide, has its own mutex
 * and is copied into a recorder by makeDefault.
 */
#include "platform/analytics/EventStreamRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/Json.h"

namespace pf {

namespace {

constexpr const char* PendingExtension = ".pending";

// The name becomes a file name in the pending folder, so dots and slashes are refused: "../x"
// cannot lead out of it. The explicit ranges keep the test independent of the locale.
bool isStreamName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Runs a completion without letting an exception leave the queued block.
void completeRecorderCall(const EventStreamRecorder::Completion& completion, std::optional<Error> error) {
    if (!completion) return;
    try {
        completion(std::move(error));
    } catch (...) {  // the completion runs in a queued block: nothing may escape it
    }
}

}  // namespace

EventStreamRecorder::EventStreamRecorder(std::shared_ptr<AnalyticsSink> sink, std::filesystem::path pendingFolder)
    : sink_(std::move(sink)),
      pendingFolder_(std::move(pendingFolder)),
      queue_(DispatchQueue::makeSerial("pf.analytics.eventStreamRecorder")) {}

namespace {

std::mutex& serviceConfigurationMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<EventStreamRecorder::ServiceConfiguration>& serviceConfigurationSlot() {
    static std::optional<EventStreamRecorder::ServiceConfiguration> configuration;
    return configuration;
}

}  // namespace

void EventStreamRecorder::setDefaultServiceConfiguration(ServiceConfiguration configuration) {
    std::lock_guard lock(serviceConfigurationMutex());
    serviceConfigurationSlot() = std::move(configuration);
}

std::optional<EventStreamRecorder::ServiceConfiguration> EventStreamRecorder::defaultServiceConfiguration() {
    std::lock_guard lock(serviceConfigurationMutex());
    return serviceConfigurationSlot();
}

std::shared_ptr<EventStreamRecorder> EventStreamRecorder::makeDefault() {
    auto sink = AnalyticsSink::shared();
    auto recorder = std::make_shared<EventStreamRecorder>(sink, sink->file().parent_path() / "Pending");
    // A copy taken now: setting another default later does not change recorders that already
    // exist.
    recorder->configuration_ = defaultServiceConfiguration();
    return recorder;
}

std::filesystem::path EventStreamRecorder::pendingFile(const std::string& streamName) const {
    return pendingFolder_ / (streamName + PendingExtension);
}

void EventStreamRecorder::saveRecord(std::string bytes, std::string streamName, Completion completion) {
    // The block holds the recorder, so it never outlives what it uses.
    queue_->async([self = shared_from_this(), bytes = std::move(bytes), streamName = std::move(streamName),
                   completion = std::move(completion)] {
        std::optional<Error> error;
        try {
            // An Error returned by saveNow and an exception thrown in it reach the completion in
            // the same way, as its argument.
            error = self->saveNow(bytes, streamName);
        } catch (const std::exception& e) {  // saving runs in a queued block: its failure goes to the completion
            error = foundationError(FoundationErrorCode::FileWriteFailed, e.what());
        }
        completeRecorderCall(completion, std::move(error));
    });
}

void EventStreamRecorder::submitAllRecords(Completion completion) {
    queue_->async([self = shared_from_this(), completion = std::move(completion)] {
        std::optional<Error> error;
        try {
            error = self->submitNow();
        } catch (const std::exception& e) {  // submitting runs in a queued block: its failure goes to the completion
            error = foundationError(FoundationErrorCode::FileWriteFailed, e.what());
        }
        completeRecorderCall(completion, std::move(error));
    });
}

// Queues a marker block and waits for it; on a serial queue it runs after everything queued
// earlier. Called from the recorder's own queue, it would use up the whole time and return false,
// as the marker could not start.
bool EventStreamRecorder::waitUntilIdle(double seconds) {
    // Shared with the block because the marker may still run after a timeout, when this call's
    // locals are gone.
    auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto done = std::make_shared<bool>(false);
    queue_->async([state, done] {
        std::lock_guard lock(state->first);
        *done = true;
        state->second.notify_all();
    });
    std::unique_lock lock(state->first);
    // The predicate covers a marker that ran before the wait began, as well as spurious wake-ups.
    return state->second.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return *done; });
}

std::optional<Error> EventStreamRecorder::saveNow(const std::string& bytes, const std::string& streamName) {
    // Checked before tracking, so a bad name is reported even when nothing would be stored.
    if (!isStreamName(streamName))
        return foundationError(FoundationErrorCode::FileWriteFailed, "Invalid stream name: " + validUTF8(streamName));
    if (!AnalyticsSink::trackingEnabled()) return std::nullopt;
    // Parsing refuses bytes that are not JSON and lets the record be nested as a value instead of
    // a quoted string.
    auto record = Json::parse(bytes);
    if (!record) return record.error();
    Dictionary fields;
    fields.set("stream", Value(streamName));
    fields.set("record", record.value());
    // The line is finished here, so its time is that of saving, not of the later submission.
    std::string line = AnalyticsSink::lineFor("event stream", fields, Date::now()) + "\n";

    std::error_code ec;
    std::filesystem::create_directories(pendingFolder_, ec);
    if (ec) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not create", pendingFolder_, ec.value());
    auto path = pendingFile(streamName);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not open", path, errno);
    std::size_t done = 0;
    std::optional<Error> error;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept rather than returned, so that the descriptor is still closed below.
            error = fileSystemError(FoundationErrorCode::FileWriteFailed, "Could not append to", path, errno);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return error;
}

std::optional<Error> EventStreamRecorder::submitNow() {
    std::error_code ec;
    if (!std::filesystem::exists(pendingFolder_, ec)) return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(pendingFolder_, ec))
        if (entry.path().extension() == PendingExtension) files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the batch go stream by stream in path order,
    // not in order of time.
    std::sort(files.begin(), files.end());
    if (!AnalyticsSink::trackingEnabled()) {
        // Opting out also discards records saved while tracking was on, and the submission counts
        // as a success.
        for (const auto& file : files) std::filesystem::remove(file, ec);
        return std::nullopt;
    }
    std::vector<std::string> lines;
    // Every file is read before anything is appended, so one that cannot be opened ends the
    // submission with the sink and the pending files unchanged.
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return fileSystemError(FoundationErrorCode::FileReadFailed, "Could not read", file, errno);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && Json::parse(line)) lines.push_back(line);  // a torn last line is dropped
    }
    // The files go once the append has succeeded. If the process stops between the two steps, the
    // same lines are submitted again next time. With no usable line, append succeeds at once and
    // the files are removed.
    if (auto status = sink_->append(lines); !status) return status.error();
    for (const auto& file : files) std::filesystem::remove(file, ec);
    return std::nullopt;
}

}  // namespace pf
