#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/analytics/AnalyticsSink.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"

namespace pf {

// The local stand-in of the cloud event-stream recorder. Saving keeps a record's bytes in a
// pending file per stream beside the sink; submitting moves every pending record into the sink in
// one append. Both run, and complete, on the recorder's own serial queue, never on the caller's
// thread. Saved records survive a restart and go out with the next submission; a failed
// submission leaves them pending. While tracking is off, saves complete without storing and
// submissions drop what earlier runs left pending.
class EventStreamRecorder : public std::enable_shared_from_this<EventStreamRecorder> {
public:
    using Completion = std::function<void(std::optional<Error>)>;

    // Made with std::make_shared: queued work holds the recorder until it has run.
    EventStreamRecorder(std::shared_ptr<AnalyticsSink> sink, std::filesystem::path pendingFolder);

    // Where the cloud service would be reached: the service's region and the identity pool whose
    // credentials sign the requests. Kept for the recorders made after it is set; never written.
    struct ServiceConfiguration {
        std::string region;
        std::string identityPoolRegion;
        std::string identityPoolIdentifier;
    };
    static void setDefaultServiceConfiguration(ServiceConfiguration configuration);
    static std::optional<ServiceConfiguration> defaultServiceConfiguration();

    // The recorder of this installation, with the default service configuration, over the shared
    // sink, pending files in Application Support/"Analytics"/"Pending".
    static std::shared_ptr<EventStreamRecorder> makeDefault();
    const std::optional<ServiceConfiguration>& serviceConfiguration() const { return configuration_; }

    virtual ~EventStreamRecorder() = default;

    virtual void saveRecord(std::string bytes, std::string streamName, Completion completion);
    virtual void submitAllRecords(Completion completion);

    // Waits at most `seconds` for the work queued so far; false when the time ran out.
    bool waitUntilIdle(double seconds);

    std::filesystem::path pendingFile(const std::string& streamName) const;
    const std::shared_ptr<AnalyticsSink>& sink() const { return sink_; }

private:
    std::optional<Error> saveNow(const std::string& bytes, const std::string& streamName);
    std::optional<Error> submitNow();

    std::shared_ptr<AnalyticsSink> sink_;
    std::filesystem::path pendingFolder_;
    std::shared_ptr<DispatchQueue> queue_;
    std::optional<ServiceConfiguration> configuration_;
};

}  // namespace pf
