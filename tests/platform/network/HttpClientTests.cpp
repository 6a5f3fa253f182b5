/*
 * Runs the HTTP session, its response cache and the cache-control parser, mostly against a
 * loopback server that serves a temporary folder, and compares what arrives with the files on
 * disk. The fixture fills the folder and then starts the server on it. A fixture test starts
 * requests whose callbacks write into a result struct on the test's own stack, then turns the main
 * run loop until that struct says done, so the struct has to outlive its request. Where caching
 * matters, the server's request counts tell a stored answer from a fetched one. The last two tests
 * need no server and drive the cache and parser directly with chosen times and header strings.
 */
#include "platform/network/HttpClient.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <chrono>
#include <fstream>
#include <random>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/RunLoop.h"
#include "platform/network/HttpResponseCache.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace {
namespace HttpClientTests_ {

// Gives 64 lowercase hex characters, so a mismatch between two large bodies shows as two short
// strings.
std::string sha256(const pf::Data& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    std::string hex;
    // Two digits plus the terminating null that snprintf writes. The byte 10 becomes "0a": the
    // leading zero keeps every byte at two characters.
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// A read failure does not fail the test here. It gives empty data, whose digest then differs from
// that of the non-empty body it is compared with.
pf::Data fileBytes(const std::filesystem::path& path) {
    auto bytes = pf::FileIO::read(path);
    return bytes ? *bytes : pf::Data();
}

// What one request came to. The callbacks fill body or error before they set done, so a waiter
// that sees done finds the matching field already in place.
struct Outcome {
    bool done = false;
    std::optional<pf::Data> body;
    std::optional<pf::Error> error;
};

// Served files: a real photograph, random bytes of 300 kB and a small text.
class HttpClientTest : public ::testing::Test {
protected:
    // The files are complete before the server starts on the folder, so no request can meet a
    // half-written one.
    void SetUp() override {
        std::filesystem::create_directories(root_.path() / "media");
        std::filesystem::copy_file(qvtest::fixturePath("photos/" + firstPhoto()), root_.path() / "media/photo.jpg");
        // 300 * 1024 is 307200 bytes, a total the counter test repeats as a literal; change both
        // together. The fixed seed gives the same bytes on every run.
        pf::Data random(300 * 1024);
        std::mt19937 generator(7);
        for (auto& b : random) b = static_cast<std::uint8_t>(generator());
        // The stream is a temporary, destroyed at the end of the statement, which flushes and
        // closes the file before anything reads it.
        std::ofstream(root_.path() / "media/random.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(random.data()), static_cast<std::streamsize>(random.size()));
        // The space in the name has to be written as %20 in a URL, which the first test relies on.
        std::ofstream(root_.path() / "media/a b.txt") << "hello";
        server_ = std::make_unique<qvtest::LoopbackHttpServer>(root_.path());
    }

    // Directory order is unspecified, so the photograph chosen may differ between machines; tests
    // compare against the served copy and assume nothing about its size. With no .jpg the name is
    // empty, and copy_file in SetUp throws because it is handed the folder itself.
    static std::string firstPhoto() {
        for (const auto& entry : std::filesystem::directory_iterator(qvtest::fixturePath("photos")))
            if (entry.path().extension() == ".jpg") return entry.path().filename().string();
        return {};
    }

    // Both callbacks hold a reference to the outcome, so the caller must keep it in place until
    // done is set. The returned task is needed only for counters, status or cancelling; several
    // tests drop it and the request still completes.
    std::shared_ptr<pf::HttpTask> fetch(pf::HttpSession& session, const std::string& url, Outcome& outcome) {
        return session.get(
            url,
            [&outcome](const std::shared_ptr<pf::HttpTask>&, pf::Data body) {
                outcome.body = std::move(body);
                outcome.done = true;
            },
            [&outcome](const std::shared_ptr<pf::HttpTask>&, const pf::Error& error) {
                outcome.error = error;
                outcome.done = true;
            });
    }

    // Callbacks are delivered by the main run loop, so the test has to turn the loop, not block. A
    // failed ASSERT returns from this helper only: after a timeout the caller carries on, which is
    // why callers assert on body or error next.
    void wait(const Outcome& outcome, double seconds = 30) {
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return outcome.done; }, seconds));
    }

    // Declared before the server so that it is destroyed after it: the folder stays in place for
    // as long as the server runs.
    qvtest::TemporaryDirectory root_{"quarvel-http"};
    std::unique_ptr<qvtest::LoopbackHttpServer> server_;
};

TEST_F(HttpClientTest, BodiesMatchTheServedFilesAndRelativeNamesResolveUnderTheBasePath) {
    // No trailing "/": the client adds one, so names land inside "media".
    pf::HttpSession session(*pf::Url::fromString(server_->url("/media")));
    EXPECT_EQ(session.baseUrl().absoluteString(), server_->url("/media/"));
    // The rows cover a plain name, a percent escape, dot segments and an absolute URL. Under the
    // base "/media/", "../media/./photo.jpg" first climbs to "/", then returns to
    // "/media/photo.jpg".
    const std::pair<std::string, std::filesystem::path> table[] = {
        {"photo.jpg", root_.path() / "media/photo.jpg"},
        {"random.bin", root_.path() / "media/random.bin"},
        {"a%20b.txt", root_.path() / "media/a b.txt"},
        {"../media/./photo.jpg", root_.path() / "media/photo.jpg"},
        {server_->url("/media/random.bin"), root_.path() / "media/random.bin"},
    };
    for (const auto& [name, file] : table) {
        SCOPED_TRACE(name);
        Outcome outcome;
        auto task = fetch(session, name, outcome);
        wait(outcome);
        ASSERT_TRUE(outcome.body) << outcome.error->debugDescription();
        EXPECT_EQ(sha256(*outcome.body), sha256(fileBytes(file)));
        EXPECT_EQ(task->statusCode(), 200);
        EXPECT_EQ(task->bytesReceived(), static_cast<std::int64_t>(outcome.body->size()));
        EXPECT_EQ(task->bytesExpected(), static_cast<std::int64_t>(outcome.body->size()));
    }
}

TEST_F(HttpClientTest, StatusOutsideTwoHundredsFailsWithTheStatus) {
    pf::HttpSession session(*pf::Url::fromString(server_->url("/")));
    for (const char* path : {"status/404", "status/500", "status/403", "media/missing.png"}) {
        SCOPED_TRACE(path);
        Outcome outcome;
        auto task = fetch(session, path, outcome);
        wait(outcome);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), pf::URLErrorDomain);
        EXPECT_EQ(outcome.error->code(), pf::URLErrorBadServerResponse);
        // The error code is the same for all these statuses, so the number itself travels in the
        // user info, where a caller without the task can read it.
        EXPECT_EQ(outcome.error->userInfo().asDictionary()->get(pf::Value(pf::HttpStatusCodeKey)).intValue(),
                  task->statusCode());
        EXPECT_NE(task->statusCode(), 200);
    }
    Outcome created;
    // Success is not tied to 200 alone: a 201 answer reaches the body callback too.
    fetch(session, "status/201", created);
    wait(created);
    EXPECT_TRUE(created.body);
}

TEST_F(HttpClientTest, AStalledServerAndAnEndlessBodyFailWithinBoundedTime) {
    pf::HttpSessionConfiguration configuration;
    // One second of silence ends the "stall" row; the 2 MiB cap ends the "endless" row. Neither
    // row can finish by itself, so without these bounds the wait would run out.
    configuration.stallTimeout = 1;
    configuration.maximumBodyBytes = 2 * 1024 * 1024;
    pf::HttpSession session(*pf::Url::fromString(server_->url("/")), configuration);
    const std::pair<const char*, long> table[] = {{"stall", pf::URLErrorTimedOut},
                                                  {"endless", pf::URLErrorDataLengthExceedsMaximum}};
    for (const auto& [path, code] : table) {
        SCOPED_TRACE(path);
        Outcome outcome;
        fetch(session, path, outcome);
        // Far below the server's hour of stalling or its endless body; generous for a loaded machine.
        wait(outcome, 60);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), code) << outcome.error->debugDescription();
    }
    // A cap below a body's announced length fails as well.
    configuration.maximumBodyBytes = 1000;
    pf::HttpSession small(*pf::Url::fromString(server_->url("/")), configuration);
    Outcome capped;
    // The file's 307200 bytes are far over the cap of 1000.
    fetch(small, "media/random.bin", capped);
    wait(capped);
    ASSERT_TRUE(capped.error);
    EXPECT_EQ(capped.error->code(), pf::URLErrorDataLengthExceedsMaximum);
}

// Downloads write the body to their file as it arrives: the file holds the served bytes, the
// counters count them, and a body past the cap, a failed status, a cancelled download or a file
// that cannot be made leaves no file and says why.
TEST_F(HttpClientTest, DownloadsStreamToTheirFileAndLeaveNoneWhenTheyFail) {
    pf::HttpSessionConfiguration configuration;
    configuration.maximumBodyBytes = 8 * 1024 * 1024;
    qvtest::TemporaryDirectory folder{"quarvel-http-download"};
    // The session is given a cache on purpose: the check further down that downloads bypass it
    // would prove nothing without one.
    configuration.cache = pf::HttpResponseCache::shared(folder.path() / "cache");
    pf::HttpSession session(*pf::Url::fromString(server_->url("/")), configuration);
    // The counterpart of Outcome for downloads: success yields the path written to, not the bytes.
    struct Download {
        bool done = false;
        std::optional<std::string> path;
        std::optional<pf::Error> error;
    };
    const auto download = [&](const std::string& url, const std::filesystem::path& file, Download& outcome) {
        return session.download(
            url, file.string(),
            [&outcome](const std::shared_ptr<pf::HttpTask>&, const std::string& path) {
                outcome.path = path;
                outcome.done = true;
            },
            [&outcome](const std::shared_ptr<pf::HttpTask>&, const pf::Error& error) {
                outcome.error = error;
                outcome.done = true;
            });
    };
    const auto waitFor = [](const Download& outcome) {
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return outcome.done; }, 60));
    };
    // Both rounds write to the same file, "copy". The second therefore also checks that an
    // existing file is replaced, since leftover or appended bytes would change the digest.
    for (const char* name : {"media/random.bin", "media/photo.jpg"}) {
        Download outcome;
        const auto file = folder.path() / "copy";
        auto task = download(name, file, outcome);
        waitFor(outcome);
        ASSERT_TRUE(outcome.path) << outcome.error->debugDescription();
        EXPECT_EQ(*outcome.path, file.string());
        EXPECT_EQ(sha256(fileBytes(file)), sha256(fileBytes(root_.path() / name))) << name;
        EXPECT_EQ(task->bytesReceived(), static_cast<std::int64_t>(std::filesystem::file_size(root_.path() / name)));
    }
    // A download asks the server each time: its bodies are not kept in the response cache.
    EXPECT_EQ(server_->requests("/media/random.bin"), 1);
    Download again;
    download("media/random.bin", folder.path() / "again", again);
    waitFor(again);
    // The count rises from 1 to 2, so the repeated download was not answered from the configured
    // cache.
    EXPECT_EQ(server_->requests("/media/random.bin"), 2);

    // The field said is a fragment that must occur in the error's description, so each row checks
    // the stated reason as well as the code.
    struct Row {
        const char* url;
        std::filesystem::path file;
        long code;
        const char* said;
    };
    // The cap of 8 * 1024 * 1024 is the 8388608 in the expected messages; change them together. In
    // the last row the server does have the photograph, but the target's parent folder does not
    // exist.
    const Row rows[] = {
        {"endless/body.mp4", folder.path() / "endless.mp4", pf::URLErrorDataLengthExceedsMaximum,
         "larger than 8388608 bytes"},
        {"endless", folder.path() / "endless", pf::URLErrorDataLengthExceedsMaximum, "larger than 8388608 bytes"},
        {"status/404", folder.path() / "missing", pf::URLErrorBadServerResponse, "status 404"},
        {"media/photo.jpg", folder.path() / "no-such-folder" / "photo.jpg", pf::URLErrorCannotWriteToFile,
         "No such file or directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        Download outcome;
        download(row.url, row.file, outcome);
        waitFor(outcome);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), row.code) << outcome.error->debugDescription();
        EXPECT_NE(outcome.error->description().find(row.said), std::string::npos) << outcome.error->description();
        // Checked right after the error arrives, so any partial file must be gone by the time the
        // failure is reported.
        EXPECT_FALSE(std::filesystem::exists(row.file));
    }
    Download cancelled;
    auto task = download("slow/media/random.bin?chunks=40&delay=0.2", folder.path() / "cancelled", cancelled);
    // Waits for the first bytes, so that the cancel strikes a transfer under way. Cancelling at
    // once could pass without a partial file ever having existed.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return task->bytesReceived() > 0; }, 30));
    task->cancel();
    // Cancelling does not end the wait by itself: the failure callback still has to run, and it
    // writes into the local struct.
    waitFor(cancelled);
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->code(), pf::URLErrorCancelled);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cancelled"));
}

// A server that keeps sending, but only a trickle, or steadily yet for longer than the deadline,
// fails the request as timed out and says which bound it crossed.
TEST_F(HttpClientTest, ATrickleAndABodyPastTheDeadlineFailAsTimedOut) {
    // Each row arms one bound only, so a loaded machine cannot let the other one cross first.
    pf::HttpSessionConfiguration speedBound;
    speedBound.stallTimeout = 1;
    speedBound.minimumBytesPerSecond = 64;
    // Zero means no deadline, which leaves the speed bound as the only one that can end this
    // request.
    speedBound.deadline = 0;
    pf::HttpSessionConfiguration deadlineBound;
    // The slow-speed window of 60 s is much longer than the 2 s deadline, so the deadline is
    // crossed first.
    deadlineBound.stallTimeout = 60;
    deadlineBound.minimumBytesPerSecond = 1;
    deadlineBound.deadline = 2;
    struct Row {
        const char* path;
        // A reference, so the configurations must outlive the table; both are locals declared
        // before it.
        const pf::HttpSessionConfiguration& configuration;
        // The expected texts repeat the configured numbers: 64 and 1 for the speed bound, 2 for
        // the deadline. A changed bound needs its text changed too.
        const char* said;
    };
    const Row table[] = {
        // 2 bytes a second: never silent, far below the least speed.
        {"trickle?bytes=2&interval=1&length=1000", speedBound, "fewer than 64 bytes a second arrived for 1 s"},
        // 4 kB a second, fast enough, but the whole would take 25 s.
        {"trickle?bytes=200&interval=0.05&length=100000", deadlineBound, "not finished within 2 s"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.path);
        pf::HttpSession session(*pf::Url::fromString(server_->url("/")), row.configuration);
        Outcome outcome;
        auto task = fetch(session, row.path, outcome);
        // Far below the trickle's own length (500 s or 25 s); generous for a loaded machine.
        wait(outcome, 20);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), pf::URLErrorDomain);
        EXPECT_EQ(outcome.error->code(), pf::URLErrorTimedOut) << outcome.error->debugDescription();
        EXPECT_NE(outcome.error->localizedDescription().find(row.said), std::string::npos)
            << outcome.error->localizedDescription();
        // Shows that the bound was crossed while data was arriving, which sets this apart from a
        // server that stays silent.
        EXPECT_GT(task->bytesReceived(), 0) << "the server did send";
    }
}

TEST_F(HttpClientTest, ASlowBodyReportsGrowingCountersOnTheMainQueue) {
    pf::HttpSession session(*pf::Url::fromString(server_->url("/")));
    Outcome outcome;
    auto task = fetch(session, "slow/media/random.bin?chunks=6&delay=0.15", outcome);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    bool offMain = false;
    // Captures by reference, so the handler adds no second owner to the task that stores it. The
    // flag and the list must stay alive while reports can still come.
    task->setCountersHandler([&] {
        // The flag sticks: a single call on another thread is enough to fail the check below.
        offMain = offMain || !pf::RunLoop::isMainThread();
        reports.emplace_back(task->bytesReceived(), task->bytesExpected());
    });
    wait(outcome);
    ASSERT_TRUE(outcome.body);
    EXPECT_EQ(sha256(*outcome.body), sha256(fileBytes(root_.path() / "media/random.bin")));
    // Reports may still be queued when the body arrives; they run here, before the list is read.
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(offMain);
    ASSERT_GE(reports.size(), 2u);
    // Equal neighbours are allowed: a report reads the counter when it runs, so two queued reports
    // can see the same number.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
    // A first report below the full size shows that progress was told before the body was
    // complete.
    EXPECT_LT(reports.front().first, 300 * 1024);
    EXPECT_EQ(reports.back().first, 300 * 1024);
    EXPECT_EQ(reports.back().second, 300 * 1024);
}

TEST_F(HttpClientTest, CancelFailsARunningRequestAsCancelled) {
    pf::HttpSession session(*pf::Url::fromString(server_->url("/")));
    Outcome stalled, slow;
    auto a = fetch(session, "stall", stalled);
    auto b = fetch(session, "slow/media/random.bin?chunks=20&delay=0.5", slow);
    // Brings the two requests into different states before the cancel: one waits on a server that
    // stalls, the other is partway through its body.
    pf::RunLoop::main()->runUntil([&] { return b->bytesReceived() > 0; }, 30);
    a->cancel();
    b->cancel();
    wait(stalled);
    wait(slow);
    for (const Outcome* outcome : {&stalled, &slow}) {
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->domain(), pf::URLErrorDomain);
        EXPECT_EQ(outcome->error->code(), pf::URLErrorCancelled);
    }
}

TEST_F(HttpClientTest, OnlyHttpsLoopbackHttpAndLocalFilesAreFetched) {
    struct Case {
        std::string url;
        bool allowed;
    };
    const Case table[] = {
        {"https://help.example.com/help/", true}, {"http://127.0.0.1:80/x", true},
        {"http://127.2.3.4/x", true},             {"http://localhost/x", true},
        {"http://[::1]:8080/x", true},            {"file:///tmp/x", true},
        {"http://help.example.com/x", false},     {"http://127.0.0.1.example.com/x", false},
        {"http://10.0.0.1/x", false},             {"ftp://127.0.0.1/x", false},
        {"file://server/share/x", false},         {"gopher://localhost/", false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pf::HttpSession::isAllowed(*pf::Url::fromString(c.url)), c.allowed);
    }
    // The base is allowed but the name is an absolute http URL, so the check has to apply to the
    // resolved URL and not just to the base.
    pf::HttpSession session(*pf::Url::fromString("https://help.example.com/"));
    Outcome refused;
    fetch(session, "http://help.example.com/x.png", refused);
    EXPECT_FALSE(refused.done);  // never from inside the call
    wait(refused);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), pf::URLErrorUnsupportedURL);
}

TEST_F(HttpClientTest, FileUrlsReadAsStatus200AndAMissingFileFails) {
    // The path starts with "/", so the result has three slashes and an empty host. The trailing
    // "/" makes names resolve inside "media".
    const auto base = pf::Url::fromString("file://" + (root_.path() / "media").string() + "/");
    ASSERT_TRUE(base);
    pf::HttpSession session(*base);
    Outcome found, missing;
    auto task = fetch(session, "photo.jpg", found);
    fetch(session, "nothing.png", missing);
    wait(found);
    wait(missing);
    ASSERT_TRUE(found.body);
    EXPECT_EQ(sha256(*found.body), sha256(fileBytes(root_.path() / "media/photo.jpg")));
    // No server answers here; a successful file read reports 200 so that callers can treat both
    // kinds of URL alike.
    EXPECT_EQ(task->statusCode(), 200);
    ASSERT_TRUE(missing.error);
    // A missing file has its own code, unlike a missing page on a server, which gives the
    // bad-response code.
    EXPECT_EQ(missing.error->code(), pf::URLErrorFileDoesNotExist);
}

TEST_F(HttpClientTest, TheCacheServesFreshResponsesAndRevalidatesStaleOnes) {
    qvtest::TemporaryDirectory cacheFolder("quarvel-http-cache");
    pf::HttpSessionConfiguration configuration;
    configuration.cache = pf::HttpResponseCache::shared(cacheFolder.path());
    pf::HttpSession session(*pf::Url::fromString(server_->url("/")), configuration);
    const auto expected = sha256(fileBytes(root_.path() / "media/photo.jpg"));
    // Runs one name twice in sequence, so the second fetch can find what the first one stored. The
    // names differ in their query and must have separate entries: sharing one would let the
    // hour-long entry answer the later runs.
    auto fetchTwice = [&](const std::string& name) {
        for (int i = 0; i < 2; ++i) {
            Outcome outcome;
            fetch(session, name, outcome);
            wait(outcome);
            ASSERT_TRUE(outcome.body);
            EXPECT_EQ(sha256(*outcome.body), expected);
        }
    };
    // Fresh for an hour: the second fetch does not reach the server.
    fetchTwice("media/photo.jpg?cc=max-age%3D3600");
    // Must revalidate: the second fetch is a conditional request answered 304, served from disk.
    fetchTwice("media/photo.jpg?cc=no-cache");
    // Not to be stored: both reach the server unconditionally.
    fetchTwice("media/photo.jpg?cc=no-store");
    // The server counts by path, not query, so read the three runs together.
    const auto stats = server_->stats()["/media/photo.jpg"];
    // The fresh run reaches the server once, the other two runs twice each, 5 in all. The single
    // conditional request belongs to the no-cache run, so the no-store run sent none.
    EXPECT_EQ(stats["requests"].get<int>(), 1 + 2 + 2);
    EXPECT_EQ(stats["conditional"].get<int>(), 1);
    EXPECT_EQ(stats["notModified"].get<int>(), 1);
}

TEST(HttpResponseCacheTests, EvictsTheLeastRecentlyUsedAndDropsDamagedEntries) {
    qvtest::TemporaryDirectory folder("quarvel-http-cache");
    pf::HttpResponseCache cache(folder.path(), 1000);
    // With a capacity of 1000, two bodies of 400 bytes fit (800) and a third makes 1200, so
    // exactly one entry has to go.
    const pf::Data body(400, 7);
    // The time is passed in by the test, so freshness is checked without sleeping or reading the
    // clock.
    const std::int64_t now = 1'700'000'000;
    // After the body come the values of Cache-Control, Expires, ETag and Last-Modified, then the
    // store time; an empty string stands for an absent header.
    ASSERT_TRUE(cache.store("https://h/a", body, "max-age=60", "", "\"a\"", "", now));
    ASSERT_TRUE(cache.store("https://h/b", body, "", "Thu, 01 Jan 2099 00:00:00 GMT", "", "", now));
    // "a" is used, so "b" is the least recently used when "c" pushes the total over 1000 bytes.
    // Use is kept in the records' file times: both stores are dated an hour back, so that the use
    // of "a" comes later than the store of "b" however coarse the file system's times are.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().extension() == ".json")
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // This lookup is a step and not just a check: it marks "a" as used, which makes "b" the one to
    // evict.
    ASSERT_TRUE(cache.lookup("https://h/a"));
    ASSERT_TRUE(cache.store("https://h/c", body, "", "", "", "Mon, 01 Jan 2024 00:00:00 GMT", now));
    EXPECT_TRUE(cache.lookup("https://h/a"));
    EXPECT_FALSE(cache.lookup("https://h/b"));
    EXPECT_TRUE(cache.lookup("https://h/c"));
    EXPECT_LE(cache.totalBodyBytes(), 1000u);
    // Freshness: max-age from the store time, Expires as given, nothing for a bare Last-Modified.
    EXPECT_TRUE(pf::HttpResponseCache::isFresh(*cache.lookup("https://h/a"), now + 59));
    // The age limit is 60 s from the store time: 59 s later the entry is fresh, 61 s later it is
    // stale.
    EXPECT_FALSE(pf::HttpResponseCache::isFresh(*cache.lookup("https://h/a"), now + 61));
    EXPECT_FALSE(pf::HttpResponseCache::isFresh(*cache.lookup("https://h/c"), now));
    EXPECT_EQ(cache.lookup("https://h/c")->lastModified, "Mon, 01 Jan 2024 00:00:00 GMT");
    // A larger body than the whole capacity is not kept; no-store removes an earlier entry.
    EXPECT_FALSE(cache.store("https://h/big", pf::Data(2000, 1), "", "", "", "", now));
    // A false result does not mean that nothing changed: this refused store also deletes the entry
    // already held for the URL.
    EXPECT_FALSE(cache.store("https://h/a", body, "no-store", "", "", "", now));
    EXPECT_FALSE(cache.lookup("https://h/a"));
    // Damage: a truncated body and a record that is not JSON are both dropped with their files.
    ASSERT_TRUE(cache.store("https://h/d", body, "max-age=60", "", "", "", now));
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        // Cuts every stored body to 10 of its 400 bytes, which damages "c" as well as "d".
        if (entry.path().extension() == ".body") std::filesystem::resize_file(entry.path(), 10);
    }
    EXPECT_FALSE(cache.lookup("https://h/c"));
    EXPECT_FALSE(cache.lookup("https://h/d"));
    ASSERT_TRUE(cache.store("https://h/e", body, "max-age=60", "", "", "", now));
    // Opening the stream truncates the record, so its whole content becomes the broken text.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().extension() == ".json") std::ofstream(entry.path()) << "{not json";
    EXPECT_FALSE(cache.lookup("https://h/e"));
    // Holds only if every way out removes both files of an entry: eviction for "b", no-store for
    // "a", damage for the rest.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // One store per folder in the process.
    EXPECT_EQ(pf::HttpResponseCache::shared(folder.path()), pf::HttpResponseCache::shared(folder.path() / "."));
}

TEST(HttpCacheControlTests, ParsesTheDirectivesTheCacheReads) {
    // Directive names match in any case, and one the cache does not read, such as "public", is
    // passed over.
    const auto a = pf::HttpCacheControl::parse("public, Max-Age=120");
    EXPECT_EQ(a.maxAge.value_or(-1), 120);
    EXPECT_FALSE(a.noStore);
    const auto b = pf::HttpCacheControl::parse("no-store,no-cache");
    EXPECT_TRUE(b.noStore);
    EXPECT_TRUE(b.noCache);
    // A value that is not a number leaves the age unset; it does not become 0. The quoted form in
    // the next check is accepted as 5.
    EXPECT_FALSE(pf::HttpCacheControl::parse("max-age=abc").maxAge);
    EXPECT_EQ(pf::HttpCacheControl::parse("max-age=\"5\"").maxAge.value_or(-1), 5);
}

}  // namespace HttpClientTests_
}  // namespace
