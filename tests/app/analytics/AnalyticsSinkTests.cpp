/*
 * Tests the path of analytics records from a call to lines of JSON on disk. AnalyticsSink appends
 * the lines and rotates its file, EventStreamRecorder first keeps records in pending files and
 * moves them to the sink on submission, and CrashReporter collects log lines and keys and writes
 * them as one record. Results are checked with outside tools too: stat, GNU date and, where
 * installed, Python. The tests change environment variables, which belong to the whole process, so
 * they must not run side by side in one process.
 */
#include "platform/analytics/AnalyticsSink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/analytics/CrashReporter.h"
#include "platform/analytics/EventStreamRecorder.h"
#include "platform/foundation/Json.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace AnalyticsSinkTests_ {

// Sets an environment variable for the object's life.
class ScopedEnv {
public:
    // The old value is copied before the change, as the pointer from getenv may not survive a
    // setenv. A null value removes the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores what the constructor found, so nested scopes for one name unwind correctly, the
    // inner one first.
    ~ScopedEnv() {
        if (previous_)
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Returns the command's standard output without trailing newlines. The exit status is dropped and
// a pipe that cannot be opened gives an empty string, so callers have to judge by the text.
std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// A file that cannot be opened gives no lines, the same as an empty one, so callers check the
// count or the file's existence.
std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool haveDebianPython() { return std::filesystem::exists("/usr/bin/python3"); }

// Every line of the file read by Python's json; prints "ok <count>" or the first failure.
std::string pythonReadsEveryLine(const std::filesystem::path& path) {
    // The newlines inside the script are real ones, since Python does not accept a for loop after
    // a semicolon. Standard error is merged in so that a traceback reaches the failure message.
    // The path stands in single quotes and must not contain one.
    return runCommand("/usr/bin/python3 -c 'import json,sys\nn=0\nfor line in open(sys.argv[1], encoding=\"utf-8\"):\n"
                      "  json.loads(line); n+=1\nprint(\"ok\", n)' '" + path.string() + "' 2>&1");
}

class AnalyticsSinkTest : public ::testing::Test {
protected:
    qvtest::TemporaryDirectory folder;
    // Removed for each test, so a setting in the developer's own environment cannot stop the
    // recording. Tests that need it set put another ScopedEnv on top.
    ScopedEnv tracking{"DO_NOT_TRACK", nullptr};
    // The default of 1 MiB is far more than the tests with small records write, so rotation
    // happens only where a test asks for a small limit.
    std::shared_ptr<pf::AnalyticsSink> makeSink(std::uint64_t maximumBytes = 1u << 20, int kept = 5) {
        return std::make_shared<pf::AnalyticsSink>(
            pf::AnalyticsSink::Options{folder.path() / "Analytics" / "events.jsonl", maximumBytes, kept});
    }
};

TEST_F(AnalyticsSinkTest, LinesCarryServiceTimeAndFieldsAndPythonReadsThem) {
    auto sink = makeSink();
    // The bytes FF, FE and a lone C3 are not valid UTF-8. Each must come out as U+FFFD, written EF
    // BF BD, also inside a nested dictionary; otherwise a strict reader would reject the line.
    pf::Dictionary fields{{"name", pf::Value("QVFacebookAppEventFeatureStarted")},
                          {"empty", pf::Value()},
                          {"url", pf::Value(std::string("quarvel://x\xff\xfe/y"))},
                          {"nested", pf::Value(pf::Dictionary{{"bad", pf::Value(std::string("\xc3"))}})}};
    ASSERT_TRUE(sink->record("app events", fields));
    auto lines = fileLines(sink->file());
    ASSERT_EQ(lines.size(), 1u);
    auto parsed = pf::Json::parse(lines[0]);
    ASSERT_TRUE(parsed) << lines[0];
    const pf::Dictionary& line = *parsed->asDictionary();
    EXPECT_EQ(*line.get("service").asString(), "app events");
    EXPECT_TRUE(pf::analyticsDateFromString(*line.get("time").asString()).has_value());
    EXPECT_FALSE(line.contains("empty"));  // a field without a value is left out
    EXPECT_EQ(*line.get("url").asString(), "quarvel://x\xEF\xBF\xBD\xEF\xBF\xBD/y");
    EXPECT_EQ(*line.get("nested").asDictionary()->get("bad").asString(), "\xEF\xBF\xBD");
    if (haveDebianPython()) {
        EXPECT_EQ(pythonReadsEveryLine(sink->file()), "ok 1");
    }
}

TEST_F(AnalyticsSinkTest, RotatesBySizeKeepingFiveOlderFilesReadableByTheUserOnly) {
    auto sink = makeSink(4096, 5);
    // With this filler a line is longer than 180 bytes, so at most 22 fit into 4096. The 400
    // records therefore need more than 18 files, and the oldest must be dropped many times over.
    const std::string filler(180, 'x');
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(sink->record("event stream", pf::Dictionary{{"index", pf::Value(i)}, {"filler", pf::Value(filler)}}));
    std::vector<std::filesystem::path> files{sink->file()};
    // A higher index is an older file, so walking this list backwards below gives the records in
    // the order they were written.
    for (int index = 1; index <= 5; ++index) files.push_back(sink->rotatedFile(index));
    EXPECT_FALSE(std::filesystem::exists(sink->rotatedFile(6)));
    // Stays at -1 until the first line is read: which record is the oldest survivor depends on the
    // line lengths, so only the steps after it are checked.
    int lastIndex = -1;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        ASSERT_TRUE(std::filesystem::exists(*it)) << *it;
        // Size and mode as stat(1) sees them.
        std::string stat = runCommand("stat -c '%s %a' '" + it->string() + "'");
        std::istringstream in(stat);
        std::uint64_t size = 0;
        std::string mode;
        in >> size >> mode;
        EXPECT_LE(size, 4096u) << *it;
        EXPECT_GT(size, 0u) << *it;
        EXPECT_EQ(mode, "600") << *it;
        // Oldest file first, the lines run on without gaps.
        for (const auto& text : fileLines(*it)) {
            auto line = pf::Json::parse(text);
            ASSERT_TRUE(line);
            int index = static_cast<int>(line->asDictionary()->get("index").intValue());
            if (lastIndex >= 0) {
                EXPECT_EQ(index, lastIndex + 1);
            }
            lastIndex = index;
        }
        if (haveDebianPython()) {
            EXPECT_EQ(pythonReadsEveryLine(*it).substr(0, 3), "ok ");
        }
    }
    // The newest record must be in the current file; rotation may drop records only at the old
    // end.
    EXPECT_EQ(lastIndex, 399);
    EXPECT_EQ(runCommand("stat -c '%a' '" + sink->file().parent_path().string() + "'"), "700");
}

TEST_F(AnalyticsSinkTest, NothingIsWrittenWhileTrackingIsOff) {
    struct Case {
        const char* value;
        bool enabled;
    };
    // Unset, empty and exactly "0" leave tracking on. "00" turns it off, so the value is compared
    // as text, not as a number.
    for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"0", true}, Case{"1", false}, Case{"yes", false},
                          Case{"00", false}}) {
        ScopedEnv env("DO_NOT_TRACK", c.value);
        EXPECT_EQ(pf::AnalyticsSink::trackingEnabled(), c.enabled) << (c.value ? c.value : "(unset)");
    }
    ScopedEnv off("DO_NOT_TRACK", "1");
    auto sink = makeSink();
    // Reports success although nothing is written: tracking being off is not an error for the
    // caller.
    ASSERT_TRUE(sink->record("attribution", pf::Dictionary{{"call", pf::Value("launch")}}));
    EXPECT_FALSE(std::filesystem::exists(sink->file()));
}

TEST_F(AnalyticsSinkTest, AnAppendThatCannotOpenItsFileIsAnError) {
    std::filesystem::create_directories(folder.path() / "Analytics" / "events.jsonl");  // a folder in the way
    auto sink = makeSink();
    // A folder cannot be opened for writing even by root, whom file permissions would not stop.
    EXPECT_FALSE(sink->record("attribution", pf::Dictionary{{"call", pf::Value("launch")}}));
}

// The standard date format against GNU date for the same instants, under a zone far from UTC and
// a locale with other digits where one is installed.
TEST_F(AnalyticsSinkTest, DateFormatMatchesGnuDateInAnyZoneAndLocale) {
    // Fourteen hours ahead of UTC, so a conversion through local time would show up in the hour
    // and often in the date.
    ScopedEnv zone("TZ", "Pacific/Kiritimati");
    ScopedEnv locale("LC_ALL", std::filesystem::exists("/usr/lib/locale/ar_EG.utf8") ? "ar_EG.UTF-8" : "C.UTF-8");
    ::tzset();
    // Besides the epoch, these include the leap days of 2000 and 2024 and the start of 2100, which
    // lies beyond 32-bit signed seconds.
    const double instants[] = {1488722829.042, 0.0, 951782400.999, 1709251199.5, 4102444800.001};
    for (double instant : instants) {
        const auto seconds = static_cast<long long>(std::floor(instant));
        // Rounded, because a fraction such as .042 has no exact double and cutting it off could
        // give 041.
        const int millis = static_cast<int>(std::llround((instant - static_cast<double>(seconds)) * 1000.0));
        // LC_ALL=C applies to this command alone and overrides the locale set above, and -u sets
        // the zone aside.
        std::string reference = runCommand("LC_ALL=C date -u -d @" + std::to_string(seconds) + " '+%Y-%m-%d %H:%M:%S'");
        char ms[8];
        std::snprintf(ms, sizeof ms, ".%03d", millis);
        EXPECT_EQ(pf::analyticsDateString(pf::Date{instant}), reference + ms) << instant;
        auto back = pf::analyticsDateFromString(reference + ms);
        ASSERT_TRUE(back);
        // The text carries whole milliseconds, so reading it back may be off by up to half of one.
        EXPECT_NEAR(back->secondsSince1970, instant, 5e-4);
    }
    EXPECT_EQ(pf::analyticsDateString(pf::Date{1488722829.042}), "2017-03-05 14:07:09.042");
    ::unsetenv("TZ");
}

class EventStreamRecorderTest : public AnalyticsSinkTest {
protected:
    // Recorders made here use the same pending folder, which lets a second one stand for the next
    // run of the program.
    std::shared_ptr<pf::EventStreamRecorder> makeRecorder(std::shared_ptr<pf::AnalyticsSink> sink) {
        return std::make_shared<pf::EventStreamRecorder>(sink, folder.path() / "Analytics" / "Pending");
    }
};

TEST_F(EventStreamRecorderTest, SavesCompleteOffTheCallerAndSubmitMovesEveryRecordInOneAppend) {
    auto sink = makeSink();
    auto recorder = makeRecorder(sink);
    // Atomic because the callbacks run on a thread other than the test's.
    std::atomic<int> completions{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i)
        recorder->saveRecord("{\"event_code\":" + std::to_string(i) + "}", i == 2 ? "quarvelUserDevices" : "quarvelUsage",
                             [&](std::optional<pf::Error> error) {
                                 EXPECT_FALSE(error);
                                 if (std::this_thread::get_id() == caller) onCaller = true;
                                 ++completions;
                             });
    // The callbacks hold references to the locals above, so they must be finished before the
    // results are read or the test ends.
    ASSERT_TRUE(recorder->waitUntilIdle(5));
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(onCaller);
    // Saving alone must not touch the sink; the records wait in one pending file per stream.
    EXPECT_FALSE(std::filesystem::exists(sink->file()));
    EXPECT_TRUE(std::filesystem::exists(recorder->pendingFile("quarvelUsage")));

    // A new recorder (the next run) finds what was saved and submits it.
    auto nextRun = makeRecorder(sink);
    // Starts out holding an error, so a callback that is never run fails the check below just as a
    // failed submission does.
    std::optional<pf::Error> submitError = pf::Error("pending", 1);
    nextRun->submitAllRecords([&](std::optional<pf::Error> error) { submitError = error; });
    ASSERT_TRUE(nextRun->waitUntilIdle(5));
    EXPECT_FALSE(submitError);
    auto lines = fileLines(sink->file());
    ASSERT_EQ(lines.size(), 3u);
    int usage = 0;
    for (const auto& text : lines) {
        auto line = pf::Json::parse(text);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line->asDictionary()->get("service").asString(), "event stream");
        if (*line->asDictionary()->get("stream").asString() == "quarvelUsage") ++usage;
        EXPECT_TRUE(line->asDictionary()->get("record").isDictionary());
    }
    // Records 0 and 1 went to quarvelUsage and record 2 to quarvelUserDevices. Counting leaves the
    // order of the streams open.
    EXPECT_EQ(usage, 2);
    EXPECT_FALSE(std::filesystem::exists(recorder->pendingFile("quarvelUsage")));
}

TEST_F(EventStreamRecorderTest, AFailedSubmissionLeavesTheRecordsPending) {
    auto blocked = std::make_shared<pf::AnalyticsSink>(
        pf::AnalyticsSink::Options{folder.path() / "Blocked" / "events.jsonl", 1u << 20, 5});
    // A folder takes the place of the sink's file, so appending fails, while the pending folder
    // lies elsewhere and saving still works.
    std::filesystem::create_directories(blocked->file());
    auto recorder = makeRecorder(blocked);
    recorder->saveRecord("{\"a\":1}", "quarvelUsage", nullptr);
    std::optional<pf::Error> submitError;
    recorder->submitAllRecords([&](std::optional<pf::Error> error) { submitError = error; });
    ASSERT_TRUE(recorder->waitUntilIdle(5));
    EXPECT_TRUE(submitError);
    EXPECT_TRUE(std::filesystem::exists(recorder->pendingFile("quarvelUsage")));

    // Bad input is refused with an error, not stored.
    std::optional<pf::Error> saveError;
    recorder->saveRecord("not json", "quarvelUsage", [&](std::optional<pf::Error> error) { saveError = error; });
    std::optional<pf::Error> streamError;
    // The stream name becomes part of a file name, so this one would climb out of Pending into
    // Analytics, where the last check looks for it.
    recorder->saveRecord("{}", "../escape", [&](std::optional<pf::Error> error) { streamError = error; });
    ASSERT_TRUE(recorder->waitUntilIdle(5));
    EXPECT_TRUE(saveError);
    EXPECT_TRUE(streamError);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Analytics" / "escape.pending"));
}

TEST_F(EventStreamRecorderTest, WithTrackingOffSavesStoreNothingAndPendingRecordsAreDropped) {
    auto sink = makeSink();
    auto recorder = makeRecorder(sink);
    recorder->saveRecord("{\"a\":1}", "quarvelUsage", nullptr);
    // The first record must be stored before tracking goes off, or there would be no pending
    // record to drop.
    ASSERT_TRUE(recorder->waitUntilIdle(5));
    ScopedEnv off("DO_NOT_TRACK", "1");
    bool completed = false;
    recorder->saveRecord("{\"a\":2}", "quarvelUsersWithReceipt", [&](std::optional<pf::Error> error) {
        // A save that stores nothing still runs its completion, and without an error.
        EXPECT_FALSE(error);
        completed = true;
    });
    recorder->submitAllRecords(nullptr);
    ASSERT_TRUE(recorder->waitUntilIdle(5));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(std::filesystem::exists(recorder->pendingFile("quarvelUsage")));
    EXPECT_FALSE(std::filesystem::exists(recorder->pendingFile("quarvelUsersWithReceipt")));
    EXPECT_FALSE(std::filesystem::exists(sink->file()));
}

TEST_F(AnalyticsSinkTest, CrashReporterKeepsBoundedLinesFromManyThreads) {
    auto sink = makeSink();
    // Keeps at most 16 lines, while the threads log 4 * 500 = 2000, so old lines are discarded
    // while others are being added.
    pf::CrashReporter reporter(sink, 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&reporter, t] {
            for (int i = 0; i < 500; ++i) {
                reporter.log("thread " + std::to_string(t) + " line " + std::to_string(i));
                reporter.setCustomKey("thread" + std::to_string(t), std::to_string(i));
            }
        });
    // All writers must be done before the lines and keys are read.
    for (auto& thread : threads) thread.join();
    auto lines = reporter.lines();
    // How the threads interleave is not fixed, so only the number of lines is checked, not which
    // ones survived.
    ASSERT_EQ(lines.size(), 16u);
    auto keys = reporter.customKeys();
    // Each thread writes a key of its own, so its last value, 499, is certain whatever the
    // interleaving.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(keys["thread" + std::to_string(t)], "499");
    ASSERT_TRUE(reporter.writeCrashLine("test"));
    auto written = fileLines(sink->file());
    ASSERT_EQ(written.size(), 1u);
    auto line = pf::Json::parse(written[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->asDictionary()->get("lines").asArray()->size(), 16u);
    EXPECT_EQ(*line->asDictionary()->get("service").asString(), "crash reporter");
}

}  // namespace AnalyticsSinkTests_
}  // namespace
