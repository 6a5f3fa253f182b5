// The analytics back-ends' costs, each beside a reference from the same run:
// - one gesture-ended event posted with every back-end observing (decorators, formatters, record
//   JSON, hand-off to the recorder's queue, the app-event and crash-log lines), beside the same
//   post to one observer that does nothing: the per-event cost on a drag's path;
// - submitting 1,000 pending records into the sink, beside one write of the same bytes;
// - building and comparing the user record at launch (ICU name, zone, UUIDs, receipt read),
//   beside reading the stored record alone.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/analytics/QVFacebookManager.h"
#include "app/analytics/QVKinesisManager.h"
#include "app/analytics/QVScreenViewManagers.h"
#include "app/analytics/QVUserIDManager.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "bench/RatioReporter.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/analytics/CrashReporter.h"
#include "platform/analytics/EventStreamRecorder.h"
#include "platform/analytics/ReportingServices.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/Injector.h"

namespace {
namespace bench_app_analytics {

// Empty until the check hook at the end of the file assigns it through this reference; the
// benchmarks then build their paths from it. Being a function-local static, it is constructed on
// first use, whatever the order of static initialization.
std::filesystem::path& benchRoot() {
    static std::filesystem::path root;
    return root;
}

// The handler ignores its argument, so a post timed against it costs the bus's delivery and one
// empty call.
class NullObserver : public pf::Object {
    PF_CLASS(NullObserver, pf::Object)
public:
    void onEvent(const std::shared_ptr<pf::Object>&) {}
};

void PostToOneIdleObserver(benchmark::State& state) {
    pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
    auto observer = std::make_shared<NullObserver>();
    // Registered for the root class pf::Object, so the gesture event posted below reaches it as a
    // subclass.
    QVEventBus::instance()->observeClass(&pf::Object::staticClass(), observer, "onEvent:", &NullObserver::onEvent);
    // Built once outside the loop, so its construction is not timed; PostGestureToEveryBackend
    // does the same, which keeps the two figures comparable.
    std::shared_ptr<pf::Object> event = QVGestureEvent::gestureEnded(QVGestureEvent::ValueAdjust);
    for (auto _ : state) QVEventBus::post(event);
}

void PostGestureToEveryBackend(benchmark::State& state) {
    pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
    auto folder = benchRoot() / "post";
    // The library may call this function several times while it settles the iteration count, so
    // the database and pending files of an earlier call are cleared first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto sink = std::make_shared<pf::AnalyticsSink>(pf::AnalyticsSink::Options{folder / "events.jsonl", 1u << 20, 5});
    auto recorder = std::make_shared<pf::EventStreamRecorder>(sink, folder / "Pending");
    // Declared before the storage that is opened through it, so it is destroyed after that local.
    QVSQLiteConnectionManager connections;
    auto storage = *QVSQLiteStorageManager::storageWithDatabase((folder / "Quarvel.db").string(), connections);
    auto kinesis = QVKinesisManager::make(recorder, QVKinesisLogger::make(), std::make_shared<QVUserIDManager>(storage));
    auto facebook = QVFacebookManager::make(QVFacebookLogger::make(), std::make_shared<pf::AppEventsService>(sink));
    auto views = QVGoogleAnalyticsManager::make(std::make_shared<pf::WebAnalyticsTracker>(sink, "bench"));
    auto crash = QVCrashlyticsManager::make(std::make_shared<QVCrashlyticsLogger>(),
                                            std::make_shared<pf::CrashReporter>(sink));
    kinesis->start();
    facebook->start();
    views->start();
    crash->start();
    // Gesture events are created without a screen, so one is announced first, once the back-ends
    // have started and outside the timed loop.
    QVEventBus::post(QVScreenEvent::screenStarted("Clarity"));
    std::shared_ptr<pf::Object> event = QVGestureEvent::gestureEnded(QVGestureEvent::ValueAdjust);
    // Only the posting thread's share is timed. What the recorder's queue still holds is drained
    // by the wait after the loop, when the timer has stopped.
    for (auto _ : state) QVEventBus::post(event);
    (void)recorder->waitUntilIdle(60);
    // Stopping may hand the recorder more work, hence a second wait before the locals go.
    kinesis->stop();
    (void)recorder->waitUntilIdle(60);
}

// Gives count newline-ended records in the sink's own line format. The same builder feeds the
// pending file and the plain write, so both benchmarks handle the same kind and number of records.
std::string pendingBytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += pf::AnalyticsSink::lineFor("event stream",
                                            pf::Dictionary{{"stream", pf::Value("quarvelUsage")},
                                                           {"record", pf::Value(pf::Dictionary{{"event_code", pf::Value(8)},
                                                                                               {"key_path", pf::Value("Clarity.Value Adjust")},
                                                                                               {"numeric_value", pf::Value(0.25)}})}},
                                            pf::Date::now()) +
                 "\n";
    return bytes;
}

void WriteThousandRecordsOnce(benchmark::State& state) {
    const std::string bytes = pendingBytes(1000);
    auto path = benchRoot() / "write.jsonl";
    for (auto _ : state) {
        // O_TRUNC makes each iteration write from an empty file instead of letting it grow.
        // Opening and closing are timed too, but there is no fsync, so the figure is the cost of
        // handing the bytes to the kernel.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::close(fd);
    }
}

void SubmitThousandPendingRecords(benchmark::State& state) {
    const std::string bytes = pendingBytes(1000);
    auto folder = benchRoot() / "submit";
    for (auto _ : state) {
        // Each iteration needs a full pending file and a new sink, so both are rebuilt with the
        // timer paused.
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Pending");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the recorder is made on the folder. The file's base name matches the
        // "stream" value in the records.
        std::ofstream(folder / "Pending" / "quarvelUsage.pending") << bytes;
        auto sink = std::make_shared<pf::AnalyticsSink>(pf::AnalyticsSink::Options{folder / "events.jsonl", 64u << 20, 5});
        auto recorder = std::make_shared<pf::EventStreamRecorder>(sink, folder / "Pending");
        state.ResumeTiming();
        // No completion handler is passed; the wait that follows keeps the queued work inside the
        // timed part. The recorder and sink are also released with the timer running.
        recorder->submitAllRecords(nullptr);
        (void)recorder->waitUntilIdle(60);
    }
}

void ReadStoredUserRecord(benchmark::State& state) {
    QVSQLiteConnectionManager connections;
    auto storage = *QVSQLiteStorageManager::storageWithDatabase((benchRoot() / "user.db").string(), connections);
    (void)storage->setObject(pf::Value(QVUserID::userID().JSONDictionary()), qv_keyForUserID());
    for (auto _ : state) {
        pf::Value stored = storage->objectForKeyedSubscript(qv_keyForUserID());
        // The reference covers decoding the dictionary into a user ID as well as the storage
        // lookup.
        benchmark::DoNotOptimize(QVUserID::fromJSONDictionary(*stored.asDictionary()).ok());
    }
}

void BuildAndCompareUserRecord(benchmark::State& state) {
    QVSQLiteConnectionManager connections;
    auto storage = *QVSQLiteStorageManager::storageWithDatabase((benchRoot() / "user.db").string(), connections);
    QVUserIDManager manager(storage);
    // An untimed first update leaves a stored record, so the timed calls have one to compare with
    // even when user.db is new.
    manager.updateUserID();
    for (auto _ : state) manager.updateUserID();
}

BENCHMARK(PostToOneIdleObserver);
BENCHMARK(PostGestureToEveryBackend);
BENCHMARK(WriteThousandRecordsOnce);
BENCHMARK(SubmitThousandPendingRecords);
BENCHMARK(ReadStoredUserRecord);
BENCHMARK(BuildAndCompareUserRecord);

void reportAnalytics(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Names are the registered function names, so renaming a benchmark means changing its string
    // below, or its line silently disappears. A filtered run omits the line in the same way. Times
    // of 5000 and 250 ns print as 20.0 x. The "ns" relies on the benchmarks keeping the default
    // unit.
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-28s %12.0f ns = %8.1f x %-26s (%.0f ns)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nAnalytics, as ratios to references from the same run:\n");
    ratio("PostGestureToEveryBackend", "PostToOneIdleObserver");
    ratio("SubmitThousandPendingRecords", "WriteThousandRecordsOnce");
    ratio("BuildAndCompareUserRecord", "ReadStoredUserRecord");
}

// Initializing this constant registers the hooks before main; the lambdas run later, when the
// reporter calls them.
const bool analyticsHooks = benchsupport::addFileHooks({
    .check =
        [] {
            // The process id keeps simultaneous runs from sharing a folder, which the finish hook
            // deletes whole.
            benchRoot() = std::filesystem::temp_directory_path() / ("quarvel-bench-analytics-" + std::to_string(::getpid()));
            std::filesystem::create_directories(benchRoot());
            // Placed inside the bench folder, so files the app code writes under its root are
            // removed with it.
            pf::AppFolders::setRootOverride(benchRoot() / "root");
            return true;
        },
    .report = reportAnalytics,
    .finish = [] { std::filesystem::remove_all(benchRoot()); },
});

}  // namespace bench_app_analytics
}  // namespace
