/*
 * Drives the usage stream, user record, rating, screen view and crash log managers through their
 * public calls and the event bus, then checks what they save, count, post or write. The fixture
 * gives each test a new injector, a database in a temporary folder and a clock that moves by hand.
 * CountingRecorder and FakePrompt take the place of the real recorder and rating prompt and count
 * the calls made on them. Timers fire when advance moves the clock and drains the main run loop,
 * so a test must call it to see a delayed submission.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/analytics/QVKinesisManager.h"
#include "app/analytics/QVRatingManager.h"
#include "app/analytics/QVScreenViewManagers.h"
#include "app/analytics/QVUserIDManager.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVDeviceTokenReceivedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/analytics/CrashReporter.h"
#include "platform/analytics/EventStreamRecorder.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAnalyticsManagersTests_ {

// Changes one environment variable for the length of a scope and puts the earlier state back at
// the end. Scopes on the same name may nest, because destructors run in reverse order: with
// LANGUAGE at "de", an inner scope sets "it" and its end brings "de" back. The environment belongs
// to the whole process, so no other thread should read it while a scope begins or ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, since the pointer from getenv may no longer hold
        // it after setenv. An unset variable leaves previous_ empty, which differs from a variable
        // set to an empty text.
        if (const char* old = std::getenv(name)) previous_ = old;
        // A null value means that the variable must be absent during the scope.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_)
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Runs the command through the system shell and returns its standard output without trailing
// newlines. The exit status is dropped and standard error is not captured, so a command that fails
// shows up as a text that does not match. Callers quote their own arguments.
std::string shell(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        // Longer lines arrive in pieces of up to 1023 characters and are joined again by the
        // append.
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// Tells the caller whether comparisons against Python can run. Where reference tools are required,
// a missing interpreter also fails the test; ADD_FAILURE is used because it does not return, which
// FAIL would do and cannot in a function with a result.
bool pythonAvailable() {
    if (std::filesystem::exists("/usr/bin/python3")) return true;
    if (qvtest::referenceToolsRequired()) ADD_FAILURE() << "Debian's python3 is required";
    return false;
}

// A recorder that counts what the manager asks of it, completing at once; saves may fail.
class CountingRecorder : public pf::EventStreamRecorder {
public:
    explicit CountingRecorder(const std::filesystem::path& folder)
        : pf::EventStreamRecorder(nullptr, folder) {}
    // Notes the record first and completes before returning, on the caller's thread. A save that
    // is made to fail is noted as well, so saves counts attempts and not successes.
    void saveRecord(std::string bytes, std::string streamName, Completion completion) override {
        {
            // The inner block releases the lock before the completion runs. A completion that came
            // back to saveCount would otherwise lock the same non-recursive mutex twice.
            std::lock_guard lock(mutex);
            saves.emplace_back(std::move(streamName), std::move(bytes));
        }
        if (completion) completion(failSaves ? std::optional<pf::Error>(pf::Error("test", 1, "disk full")) : std::nullopt);
    }
    // Counts the request and reports success. The noted saves are kept, so the counts from
    // saveCount grow over the whole test and are not reset by a submission.
    void submitAllRecords(Completion completion) override {
        ++submissions;
        if (completion) completion(std::nullopt);
    }
    std::size_t saveCount(const std::string& stream) {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        // The comparison adds 1 for a save to the given stream and 0 for another.
        for (const auto& save : saves) n += save.first == stream;
        return n;
    }
    // Guards saves, which worker threads fill in one of the tests. Tests that read saves directly
    // do so on the main thread when no worker is posting.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> saves;
    std::atomic<int> submissions{0};
    // Not atomic, unlike submissions, so it is to be set only while no other thread is saving.
    bool failSaves = false;
};

class QVAnalyticsManagersTest : public ::testing::Test {
protected:
    // Keeps the current default injector and installs an empty one before the test body makes its
    // managers, so objects held by one test's injector do not reach the next test.
    void SetUp() override {
        previousInjector_ = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
        storage = *QVSQLiteStorageManager::storageWithDatabase((folder.path() / "Quarvel.db").string(), connections);
        pf::AppFolders::setRootOverride(folder.path() / "root");
    }
    void TearDown() override {
        // Runs whatever the test left due on the main loop while its injector and root folder are
        // still in place. Left queued, that work could run in a later test.
        while (pf::RunLoop::main()->runOnce()) {
        }
        pf::AppFolders::setRootOverride(previousRoot_);
        pf::Injector::setDefaultInjector(previousInjector_);
    }
    // Moves the clock in steps and lets the main run loop fire what is due after each.
    void advance(double seconds, double step = 0.25) {
        // The small tolerance absorbs rounding in the running sum. Ten steps of 0.1 add up to
        // slightly less than 1, which would otherwise cause an eleventh step; the default step of
        // 0.25 is exact, so 15.25 seconds takes 61 steps.
        for (double done = 0; done + 1e-9 < seconds; done += step) {
            // The last step is cut to what remains, so the clock moves by the requested time even
            // if it is no multiple of the step.
            clock->advance(std::min(step, seconds - done));
            // Draining after each step lets a timer that is set inside a callback count from about
            // the time the callback ran, not from the end of the whole interval.
            while (pf::RunLoop::main()->runOnce()) {
            }
        }
    }
    // Fills recorder and userIDs, builds a manager over them and starts it. On a new database the
    // start itself saves one user record and so opens the first submission wait; tests that count
    // submissions have to allow for it.
    std::shared_ptr<QVKinesisManager> startedManager() {
        recorder = std::make_shared<CountingRecorder>(folder.path() / "Pending");
        userIDs = std::make_shared<QVUserIDManager>(storage);
        auto manager = QVKinesisManager::make(recorder, QVKinesisLogger::make(), userIDs);
        manager->start();
        return manager;
    }

    // Declared first so that it is destroyed last, after the connections and the storage whose
    // database file lies in it.
    qvtest::TemporaryDirectory folder;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    // Starts at 500 and moves only when a test advances it, so waits of many seconds take no real
    // time.
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(500.0);
    // Has to follow clock, because members are initialised in order of declaration and this one
    // takes the clock's pointer.
    pf::SharedClockScope clockScope{clock};
    // Keeps a setting on the developer's machine from switching tracking off. A test that wants it
    // off opens a scope of its own on the same name.
    ScopedVariable tracking{"DO_NOT_TRACK", nullptr};
    std::shared_ptr<CountingRecorder> recorder;
    std::shared_ptr<QVUserIDManager> userIDs;

private:
    std::shared_ptr<pf::Injector> previousInjector_;
    // Read when the fixture is constructed, which is before SetUp overrides the root, so TearDown
    // gives back the real earlier value.
    std::optional<std::filesystem::path> previousRoot_ = pf::AppFolders::root();
};

TEST_F(QVAnalyticsManagersTest, StreamManagerBatchesSubmissionsOnFifteenSecondTimer) {
    auto manager = startedManager();
    // The user record of the first start is saved at once and starts the first wait.
    EXPECT_EQ(recorder->saveCount(QVKinesisManager::UsersStream), 1u);
    EXPECT_TRUE(manager->hasPendingSubmission());
    for (int i = 0; i < 3; ++i) {
        QVEventBus::post(QVButtonPressedEvent::buttonSelected("P" + std::to_string(i)));
        advance(1);
    }
    EXPECT_EQ(recorder->saveCount(QVKinesisManager::UsageStream), 3u);
    EXPECT_EQ(recorder->submissions, 0);
    // Three seconds have gone by in the loop, so this stops at 14.5 s, just short of the limit.
    advance(11.5);
    EXPECT_EQ(recorder->submissions, 0);
    advance(0.75);  // 15 s after the first record
    EXPECT_EQ(recorder->submissions, 1);
    EXPECT_FALSE(manager->hasPendingSubmission());
    // A fourth record starts a new wait.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("P3"));
    EXPECT_TRUE(manager->hasPendingSubmission());
    // The second wait is bracketed in the same way, at 14.5 s and 15.25 s after the fourth record.
    advance(14.5);
    EXPECT_EQ(recorder->submissions, 1);
    advance(0.75);
    EXPECT_EQ(recorder->submissions, 2);
    // Each usage record carries the user identifier.
    auto json = pf::Json::parse(recorder->saves.back().second);
    ASSERT_TRUE(json);
    // The last save is the usage record for "P3", as submissions add nothing to saves.
    EXPECT_EQ(*json->asDictionary()->get("user_id").asString(), QVUserID::advertisingIdentifier().string());
}

// The wait opened by the start still has 12 s to run when the terminate event comes. Event and
// stop together must give one submission, and moving on to 23 s shows that the old timer was
// cancelled and adds no second one.
TEST_F(QVAnalyticsManagersTest, TerminatingSubmitsAtOnceAndTheTimerNeverFires) {
    auto manager = startedManager();
    advance(3);
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillTerminate));
    manager->stop();
    EXPECT_EQ(recorder->submissions, 1);
    EXPECT_FALSE(manager->hasPendingSubmission());
    advance(20);
    EXPECT_EQ(recorder->submissions, 1);
}

// Builds its own recorder instead of calling startedManager, because failSaves has to be set
// before start, which already saves the user record. The submission must be scheduled although no
// save has succeeded.
TEST_F(QVAnalyticsManagersTest, AFailingSaveStillSchedulesTheSubmission) {
    recorder = std::make_shared<CountingRecorder>(folder.path() / "Pending");
    recorder->failSaves = true;
    auto manager = QVKinesisManager::make(recorder, QVKinesisLogger::make(), std::make_shared<QVUserIDManager>(storage));
    manager->start();
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("P"));
    EXPECT_TRUE(manager->hasPendingSubmission());
    advance(15.25);
    EXPECT_EQ(recorder->submissions, 1);
}

// A full disk fails every record: the failure is logged once, not once per record, and again
// only after records have been saved meanwhile or when the cause changes.
TEST_F(QVAnalyticsManagersTest, RepeatedSaveFailuresAreLoggedOncePerChange) {
    auto& log = CapturingLogTarget::shared();
    auto manager = startedManager();
    // Reads the whole capture each time, so the sizes checked below are running totals: 1 after
    // the first spell of failures, still 1 after good saves, 2 after the second spell.
    const auto errorLines = [&] {
        std::vector<std::string> lines;
        for (const auto& line : log.lines())
            if (line.find("[ERROR]") != std::string::npos) lines.push_back(line);
        return lines;
    };
    const auto post = [](int count) {
        for (int i = 0; i < count; ++i) QVEventBus::post(QVButtonPressedEvent::buttonSelected("P"));
    };
    // Set only after the start, so the user record was saved well and the first of the 30 posts
    // brings the first failure.
    recorder->failSaves = true;
    post(30);
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_NE(errorLines()[0].find("disk full"), std::string::npos) << errorLines()[0];
    // Successful saves in between end the spell; without them the next 30 failures would have the
    // same cause and stay unlogged.
    recorder->failSaves = false;
    post(3);
    EXPECT_EQ(errorLines().size(), 1u);
    recorder->failSaves = true;
    post(30);
    EXPECT_EQ(errorLines().size(), 2u) << "a new spell of failures is said again";
    manager->stop();
}

// A record posted from a worker thread used to leave its timer on a loop that never ran, and every
// later record then skipped scheduling.
TEST_F(QVAnalyticsManagersTest, ARecordPostedFromAWorkerThreadIsSubmitted) {
    auto manager = startedManager();
    advance(16);  // the user record's submission
    // Later counts are taken relative to this one, which leaves the submission for the user record
    // out of the sums.
    const int before = recorder->submissions;
    // The worker ends before the check, so the timer must not depend on the thread that posted. It
    // has to fire from the main run loop that advance drains.
    std::thread worker([] { QVEventBus::post(QVButtonPressedEvent::buttonSelected("FromWorker")); });
    worker.join();
    EXPECT_TRUE(manager->hasPendingSubmission());
    advance(15.25);
    EXPECT_EQ(recorder->submissions, before + 1);
    // And the next record from the main thread schedules again.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Main"));
    advance(15.25);
    EXPECT_EQ(recorder->submissions, before + 2);
    // Two threads posting at once leave one timer and every record saved.
    const std::size_t saved = recorder->saveCount(QVKinesisManager::UsageStream);
    std::vector<std::thread> threads;
    // Four threads post 50 records each, so 200 saves must be added, while the whole burst shares
    // one wait and gives one submission.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) QVEventBus::post(QVButtonPressedEvent::buttonSelected("Burst"));
        });
    // All posting is over before the main thread moves the clock, so the burst cannot spill into a
    // second wait.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(recorder->saveCount(QVKinesisManager::UsageStream), saved + 200);
    advance(15.25);
    EXPECT_EQ(recorder->submissions, before + 3);
}

TEST_F(QVAnalyticsManagersTest, DeviceTokensGiveOnePushRecordPerChange) {
    auto manager = startedManager();
    // Nine bytes show both forms of grouping: two full groups of four bytes and a last group with
    // the single byte 82.
    const pf::Data token{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82};
    EXPECT_EQ(QVUserIDManager::deviceTokenToString(token), "<0a1b2c3d 4e5f6071 82>");
    QVEventBus::post(QVDeviceTokenReceivedEvent::deviceTokenReceived(token));
    QVEventBus::post(QVDeviceTokenReceivedEvent::deviceTokenReceived(token));
    EXPECT_EQ(recorder->saveCount(QVKinesisManager::DevicesStream), 1u);
    EXPECT_EQ(recorder->saveCount(QVKinesisManager::UsageStream), 0u);  // a token event is no usage record
    QVEventBus::post(QVDeviceTokenReceivedEvent::deviceTokenReceived(pf::Data{1, 2, 3, 4}));
    EXPECT_EQ(recorder->saveCount(QVKinesisManager::DevicesStream), 2u);
    QVEventBus::post(QVDeviceTokenReceivedEvent::deviceTokenReceived(std::nullopt));  // no token: nothing
    EXPECT_EQ(recorder->saveCount(QVKinesisManager::DevicesStream), 2u);
    // The missing token saved nothing, so the last save is still the push record of the four-byte
    // token.
    auto push = pf::Json::parse(recorder->saves.back().second);
    ASSERT_TRUE(push);
    EXPECT_EQ(*push->asDictionary()->get("device_token").asString(), "<01020304>");
    EXPECT_EQ(*push->asDictionary()->get("user_id").asString(), QVUserID::advertisingIdentifier().string());
}

// Each launch compares the current user record with the stored one and reports it only if they
// differ. The running total of reports goes 1, 1, 2, 3 for the first launch, an unchanged one, a
// new language and a new receipt.
TEST_F(QVAnalyticsManagersTest, UserRecordIsReportedOnlyWhenTheSettingChanges) {
    ScopedVariable zone("TZ", "Asia/Kathmandu");
    ScopedVariable locale("LC_ALL", "fr_FR.UTF-8");
    ScopedVariable language("LANGUAGE", "de");
    // Collects the reported user records and ignores push records, which this test does not cause.
    struct Capture : QVUserIDManagerDelegate {
        std::vector<QVUserID> users;
        void didProduceUserID(const QVUserID& user) override { users.push_back(user); }
        void didProducePushID(const QVPushID&) override {}
    };
    auto capture = std::make_shared<Capture>();
    // A new manager over the same storage acts as a restart of the application: only what was
    // stored carries over from one launch to the next.
    auto launch = [&] {
        QVUserIDManager manager(storage);
        manager.setDelegate(capture);
        manager.updateUserID();
        return manager.userID();
    };
    auto first = launch();
    ASSERT_EQ(capture->users.size(), 1u);  // first launch
    EXPECT_TRUE(capture->users[0].updatedAt.has_value());
    EXPECT_EQ(first->timezone, "Asia/Kathmandu");
    EXPECT_EQ(first->country, "France");
    EXPECT_TRUE(first->advertisingTrackingEnabled);
    EXPECT_FALSE(first->purchaseReceipt);
    // Time has passed between the launches, which shows that a later date alone is no reason to
    // report.
    clock->advance(60);
    launch();
    EXPECT_EQ(capture->users.size(), 1u);  // unchanged second launch
    {
        // The block limits the change, so LANGUAGE is "de" again for the launches after it.
        ScopedVariable other("LANGUAGE", "it");
        launch();
        EXPECT_EQ(capture->users.size(), 2u);  // changed language
    }
    std::filesystem::create_directories(QVUserID::purchaseReceiptPath().parent_path());
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once. The 17 bytes are 2, then "receipt" with 7, 2 more, and " bytes" with 6.
    const std::string receipt("\x00\x01receipt\xff\xfe bytes", 17);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the next launch reads it.
    std::ofstream(QVUserID::purchaseReceiptPath(), std::ios::binary) << receipt;
    auto withReceipt = launch();
    ASSERT_EQ(capture->users.size(), 3u);  // a receipt written
    ASSERT_TRUE(withReceipt->purchaseReceipt);
    EXPECT_EQ(withReceipt->purchaseReceipt->size(), receipt.size());

    // The stored JSON against Python: Base64 (RFC 4648) and UUID text.
    pf::Value stored = storage->objectForKeyedSubscript(qv_keyForUserID());
    ASSERT_TRUE(stored.isDictionary());
    const pf::Dictionary& json = *stored.asDictionary();
    EXPECT_TRUE(QVUserID::fromJSONDictionary(json));
    // Without Python only the two comparisons in this block are left out; the time zone and the
    // date are still checked.
    if (pythonAvailable()) {
        std::ofstream(folder.path() / "receipt.bin", std::ios::binary) << receipt;
        EXPECT_EQ(*json.get("purchase_receipt").asString(),
                  shell("/usr/bin/python3 -c 'import base64,sys;print(base64.b64encode(open(sys.argv[1],\"rb\").read()).decode())' '" +
                        (folder.path() / "receipt.bin").string() + "'"));
        const std::string uuid = *json.get("advertising_id").asString();
        // Python parses the identifier and writes it in its standard form, so the stored text must
        // have the dashes in the usual places and capital letters.
        EXPECT_EQ(uuid, shell("/usr/bin/python3 -c 'import uuid,sys;print(str(uuid.UUID(sys.argv[1])).upper())' " + uuid));
    }
    // The time zone is the one named in TZ, written by name.
    EXPECT_EQ(*json.get("timezone").asString(), "Asia/Kathmandu");
    // Dates in the standard format.
    EXPECT_TRUE(pf::analyticsDateFromString(*json.get("created_at").asString()));
}

TEST_F(QVAnalyticsManagersTest, CountryNamesInEnglish) {
    struct Case {
        const char* locale;
        std::optional<std::string> country;
    };
    // The country comes from the region part of the locale and its name is English whatever the
    // language: de_CH gives Switzerland. A locale without a region, such as fr or C, gives no
    // country at all.
    for (const Case& c : {Case{"fr_FR.UTF-8", "France"}, Case{"de_DE.UTF-8", "Germany"}, Case{"en_US.UTF-8", "United States"},
                          Case{"de_CH.UTF-8", "Switzerland"}, Case{"fr.UTF-8", std::nullopt}, Case{"C", std::nullopt}}) {
        ScopedVariable all("LC_ALL", c.locale);
        EXPECT_EQ(QVUserID::currentCountry(), c.country) << c.locale;
    }
    EXPECT_EQ(QVUserID::countryName("QO"), "Outlying Oceania");
    EXPECT_EQ(QVUserID::countryName("XY"), "XY");  // a code with no name stays the code
}

TEST_F(QVAnalyticsManagersTest, SimilarityOfUserRecords) {
    QVUserID base = QVUserID::userID();
    QVUserID later = base;
    // Only the dates of the copy change, here and in markUpdated, and dates do not count in the
    // comparison. Otherwise each launch would look like a change.
    later.createdAt = pf::Date{base.createdAt->secondsSince1970 + 100};
    later.markUpdated();
    EXPECT_TRUE(base.isSimilarTo(later));
    // No earlier record counts as different, which fits the report on a first launch.
    EXPECT_FALSE(base.isSimilarTo(std::nullopt));
    struct Change {
        const char* name;
        std::function<void(QVUserID&)> apply;
    };
    // Each entry changes one field to something the base does not have. Tracking and country are
    // derived from the base's own value, because the country may be present or absent depending on
    // the machine's locale.
    const std::vector<Change> changes = {
        {"advertising id", [](QVUserID& u) { u.advertisingID = pf::Uuid(); }},
        {"tracking", [](QVUserID& u) { u.advertisingTrackingEnabled = !u.advertisingTrackingEnabled; }},
        {"receipt", [](QVUserID& u) { u.purchaseReceipt = pf::Data{1}; }},
        {"country absent", [](QVUserID& u) { u.country = u.country ? std::nullopt : std::optional<std::string>("X"); }},
        {"language", [](QVUserID& u) { u.languageUsed = "xx"; }},
        {"version", [](QVUserID& u) { u.quarvelVersion = "9.9"; }},
    };
    for (const auto& change : changes) {
        // A new copy for each entry keeps the changes apart, so a field that the comparison
        // ignores cannot hide behind an earlier change.
        QVUserID other = base;
        change.apply(other);
        EXPECT_FALSE(base.isSimilarTo(other)) << change.name;
    }
}

TEST_F(QVAnalyticsManagersTest, TrackingOffGivesAZeroIdentifier) {
    // Covers the fixture's own scope on this name, which had removed the variable.
    ScopedVariable off("DO_NOT_TRACK", "1");
    auto user = QVUserID::userID();
    EXPECT_EQ(user.advertisingID->string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(user.advertisingTrackingEnabled);
}

// The rating prompt's counts and readiness as one table.
class FakePrompt : public QVRatingPromptControl {
public:
    std::optional<QVRatingPromptSettings> settings;
    // Held weakly, so the fake does not keep the manager alive; the test locks it to compare it
    // with the manager.
    std::weak_ptr<QVRatingPromptDelegate> delegate;
    int logged = 0;
    void applySettings(const QVRatingPromptSettings& s) override { settings = s; }
    void setDelegate(std::weak_ptr<QVRatingPromptDelegate> d) override { delegate = std::move(d); }
    void logEvent(bool deferPrompt) override {
        // The manager must ask for the prompt directly and never defer it. A deferred call fails
        // the running test from here.
        EXPECT_FALSE(deferPrompt);
        ++logged;
    }
};

TEST_F(QVAnalyticsManagersTest, RatingCountsAndReadiness) {
    using Events = std::vector<std::shared_ptr<pf::Object>>;
    // Builds the given number of acceptances of one feature, as the count is kept for each feature
    // and not over all of them.
    auto accepted = [](const char* key, int times) {
        Events events;
        for (int i = 0; i < times; ++i) events.push_back(QVScreenEvent::screenAccepted(key, true));
        return events;
    };
    struct Case {
        const char* name;
        Events events;
        bool ready;
        int promptCalls;
    };
    // Sixteen acceptances in all but only four for each feature, so no feature reaches the five
    // that make the manager ready.
    Events manyFeatures;
    for (const char* key : {"A", "B", "C", "D"})
        for (auto& e : accepted(key, 4)) manyFeatures.push_back(e);
    // Events that must not count, followed by four acceptances that do. One wrongly counted event
    // for "A" would make five, and the three started shares would reach the share limit, so either
    // mistake shows as ready.
    Events neverCount = {QVScreenEvent::screenAccepted("A", false), QVScreenEvent::screenDiscarded("A"),
                         QVScreenEvent::screenStarted("A"), QVShareEvent::shareStarted("Mail", 1),
                         QVShareEvent::shareStarted("Mail", 1), QVShareEvent::shareStarted("Mail", 1)};
    for (auto& e : accepted("A", 4)) neverCount.push_back(e);
    // The last case asks three times: at the fifth acceptance, when the manager becomes ready, and
    // again at the sixth and seventh.
    const std::vector<Case> cases = {
        {"first run", {}, false, 0},
        {"third share ended", {QVShareEvent::shareEnded("Mail", 1), QVShareEvent::shareEnded("Mail", 1), QVShareEvent::shareEnded("Mail", 1)}, true, 1},
        {"five acceptances of one feature", accepted("Clarity", 5), true, 1},
        {"four each of many features", manyFeatures, false, 0},
        {"never counted", neverCount, false, 0},
        {"ready asks again", accepted("Clarity", 7), true, 3},
    };
    for (const auto& c : cases) {
        // The cases share one database, so each begins with a new injector and without the stored
        // rating record. Counts left by the case before would make it ready too early.
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
        (void)storage->removeObjectForKey(qv_keyForRating());
        auto prompt = std::make_shared<FakePrompt>();
        auto manager = QVRatingManager::make(prompt, storage);
        manager->start();
        for (const auto& event : c.events) QVEventBus::post(event);
        EXPECT_EQ(manager->readyForRating(), c.ready) << c.name;
        EXPECT_EQ(prompt->logged, c.promptCalls) << c.name;
        // Counts survive a restart.
        auto again = QVRatingManager::make(prompt, storage);
        // The second manager is never started, so what it reads can only come from storage, and it
        // must equal the counts in the first one.
        EXPECT_EQ(again->readUsage(), manager->usage()) << c.name;
    }
    // The prompt's settings: a threshold at its largest value is off.
    auto prompt = std::make_shared<FakePrompt>();
    auto manager = QVRatingManager::make(prompt, storage);
    manager->start();
    ASSERT_TRUE(prompt->settings);
    EXPECT_EQ(prompt->settings->daysUntilPrompt, 1.0);
    EXPECT_EQ(prompt->settings->eventsUntilPrompt, 1u);
    EXPECT_EQ(prompt->settings->usesUntilPrompt, std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(prompt->settings->promptAtLaunch);
    EXPECT_EQ(prompt->delegate.lock(), manager);
}

// Notes the description of each event it receives, in order of arrival.
class EventLog : public pf::Object {
    PF_CLASS(EventLog, pf::Object)
public:
    std::vector<std::string> lines;
    void handle(const std::shared_ptr<pf::Object>& event) { lines.push_back(event->description()); }
};

TEST_F(QVAnalyticsManagersTest, RatingCallbacksPostTheirEventsInOrder) {
    auto prompt = std::make_shared<FakePrompt>();
    auto manager = QVRatingManager::make(prompt, storage);
    manager->start();
    auto log = std::make_shared<EventLog>();
    // Observing the root class catches events of every class derived from it, so one observer sees
    // both the selections and the prompt events in the order they were posted.
    QVEventBus::instance()->observeClass(&pf::Object::staticClass(), log, "handle:", &EventLog::handle);
    manager->ratingPromptDidDisplayAlert();
    manager->ratingPromptDidOptToRate();
    manager->ratingPromptDidDecline();
    manager->ratingPromptDidOptToRemindLater();
    // Showing the alert posts one event, and each of the three answers posts a selection and then
    // a hidden event, which makes seven lines.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"Rating Shown", "Rating.Rate Selected", "Rating Rate Hidden",
                                                     "Rating.Decline Selected", "Rating Decline Hidden",
                                                     "Rating.Remind Selected", "Rating Remind Hidden"}));
}

TEST_F(QVAnalyticsManagersTest, AnUnreadableRatingRecordIsSetAsideAndCountingStartsAgain) {
    // The share count is stored as text where a number is expected, so the record exists but
    // cannot be read as usage.
    ASSERT_TRUE(storage->setObject(pf::Value(pf::Dictionary{{"shareCount", pf::Value("many")}}), qv_keyForRating()));
    auto manager = QVRatingManager::make(std::make_shared<FakePrompt>(), storage);
    manager->start();
    EXPECT_EQ(manager->usage(), QVRatingManagerUsage{});
    // The old record is kept under a second key instead of being lost, while usage starts from
    // zero.
    EXPECT_TRUE(storage->objectForKeyedSubscript(qv_keyForRating() + ".SetAside").isDictionary());
    QVEventBus::post(QVShareEvent::shareEnded("Mail", 1));
    // Read back from storage, so the new count has replaced the unreadable record and not only the
    // value in memory.
    EXPECT_EQ(manager->readUsage().shareCount, 1u);
}

TEST_F(QVAnalyticsManagersTest, ScreenViewsAndTheCrashLog) {
    auto sink = std::make_shared<pf::AnalyticsSink>(pf::AnalyticsSink::Options{folder.path() / "events.jsonl", 1u << 20, 5});
    auto tracker = std::make_shared<pf::WebAnalyticsTracker>(sink, "UA-test");
    auto views = QVGoogleAnalyticsManager::make(tracker);
    views->start();
    auto reporter = std::make_shared<pf::CrashReporter>(sink, 32);
    auto crash = QVCrashlyticsManager::make(std::make_shared<QVCrashlyticsLogger>(), reporter);
    crash->start();
    QVEventBus::post(QVScreenEvent::screenStarted("Clarity"));
    QVEventBus::post(QVValueAdjustedEvent::valueOf("Clarity.Amount", 0.5));
    QVEventBus::post(QVValueAdjustedRawEvent::valueOf("Clarity.Amount", pf::Point{1, 1}));
    QVEventBus::post(QVScreenEvent::screenAccepted("Clarity", true));
    QVEventBus::post(QVScreenEvent::screenStarted("Crop"));
    QVEventBus::post(QVScreenEvent::screenDiscarded("Crop"));
    EXPECT_EQ(tracker->screenName(), "Crop");
    EXPECT_EQ(reporter->customKeys()["last_screen_started"], "Crop");
    std::vector<std::string> eventLines;
    // Lines with a bracket are left out so that the comparison covers event lines alone. The two
    // value adjustments are missing from the expected list because the crash log does not take
    // them.
    for (const auto& line : reporter->lines())
        if (line.find('[') == std::string::npos) eventLines.push_back(line);
    EXPECT_EQ(eventLines, (std::vector<std::string>{"Clarity Started", "Clarity Accepted", "Crop Started", "Crop Discarded"}));
    std::ifstream in(sink->file());
    int views_ = 0;
    for (std::string line; std::getline(in, line);) views_ += line.find("\"screen view\"") != std::string::npos;
    // Two screens were started, and accepting or discarding a screen is no view of its own.
    EXPECT_EQ(views_, 2);
}

// The crash line, from a child that ends on an internal error after a screen started.
TEST_F(QVAnalyticsManagersTest, ACrashWritesOneLineWithKeysAndLastLines) {
    auto sinkFile = folder.path() / "crash" / "events.jsonl";
    // Empties the stdio buffers before the fork. The child gets a copy of them and could otherwise
    // print the parent's pending output a second time.
    fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child sets its own shared sink before crash handling starts and before the shared
        // reporter is used, so the crash line goes to the file that the parent reads.
        pf::AnalyticsSink::setShared(
            std::make_shared<pf::AnalyticsSink>(pf::AnalyticsSink::Options{sinkFile, 1u << 20, 5}));
        pf::CrashReporter::startCrashHandling();
        auto crash = QVCrashlyticsManager::make(std::make_shared<QVCrashlyticsLogger>(), pf::CrashReporter::shared());
        crash->start();
        QVEventBus::post(QVScreenEvent::screenStarted("Clarity"));
        QVEventBus::post(QVValueAdjustedEvent::valueOf("Clarity.Amount", 0.5));
        MVLogError("something went wrong before the crash");
        // Ends the child by a signal, so it never returns into the test runner and runs no
        // destructors. The temporary folder is therefore still there for the parent.
        std::terminate();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    std::ifstream in(sinkFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The crash alone writes to this sink: the started screen and the logged error appear inside
    // its line and not as lines of their own.
    ASSERT_EQ(lines.size(), 1u);
    auto json = pf::Json::parse(lines[0]);
    ASSERT_TRUE(json);
    const pf::Dictionary& crashLine = *json->asDictionary();
    EXPECT_EQ(*crashLine.get("service").asString(), "crash reporter");
    EXPECT_EQ(*crashLine.get("keys").asDictionary()->get("last_screen_started").asString(), "Clarity");
    bool sawScreen = false, sawLog = false;
    for (const auto& line : *crashLine.get("lines").asArray()) {
        const std::string& text = *line.asString();
        sawScreen |= text == "Clarity Started";
        // Searched as a part of the line, since a logged message may carry other text around it,
        // while the event line is compared whole.
        sawLog |= text.find("something went wrong before the crash") != std::string::npos;
        EXPECT_EQ(text.find("Clarity.Amount"), std::string::npos) << text;  // value adjustments are absent
    }
    EXPECT_TRUE(sawScreen);
    EXPECT_TRUE(sawLog);
}

}  // namespace QVAnalyticsManagersTests_
}  // namespace
