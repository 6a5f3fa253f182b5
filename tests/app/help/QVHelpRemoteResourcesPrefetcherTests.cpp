/*
 * Runs the help prefetcher over a small temporary bundle and checks what it records in storage,
 * what it reports as failed and what it leaves on disk. Each test serves the media over a loopback
 * HTTP server or a file URL, and run() pumps the main run loop until the prefetcher's completion
 * has filled a Run. The outcome per document is then read back through a second prefetcher that
 * shares nothing with the first but the storage. That storage lives under an overridden
 * application root, so the override has to be in place before the database is opened.
 */
#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MVKit/MVError.h"
#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/help/resources/QVRemoteResourcesProvider.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVHelpRemoteResourcesPrefetcherTests_ {

// A bundle with three help documents (one whose media are missing on the server, one malformed)
// and a server folder "help/v1.2.5/" with the media of the others.
class QVHelpRemoteResourcesPrefetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto media = served_.path() / "help/v1.2.5/clarity";
        std::filesystem::create_directories(media);
        std::filesystem::copy_file(qvtest::fixturePath("photos/fruits.jpg"), media / "overview.jpg");
        // These 9000 bytes are no playable clip, and prefetching still counts them as a success:
        // it stores the bytes without decoding them. The picture beside them is a real one because
        // a later test decodes it.
        std::ofstream(media / "drag.mp4", std::ios::binary) << std::string(9000, 'm');
        std::filesystem::create_directories(bundle_.path());
        std::ofstream(bundle_.path() / "HelpClarity.json") << R"({"tableOfContents": {"QVHelpTopicTool": "tool"},
            "sections": [{"key": "tool", "title": "T", "items": [{"type": "image", "image": "clarity/overview.jpg"},
                                                                  {"type": "video", "video": "clarity/drag.mp4"}]}]})";
        // Crop's only item is text, so it succeeds without any medium to fetch.
        std::ofstream(bundle_.path() / "HelpCrop.json") << R"({"sections": [{"key": "a", "items": [{"type": "text", "text": "x"}]}]})";
        std::ofstream(bundle_.path() / "HelpAdjust.json") << R"({"sections": [{"items": [{"type": "image", "image": "adjust/missing.png"}]}]})";
        std::ofstream(bundle_.path() / "HelpBW.json") << R"({"sections": [{"items": [{"type": "sparkle"}]}]})";
        // This must come before the storage is opened: documentsDirectory() below is resolved
        // under the override, which keeps the test's database out of the real application folders.
        pf::AppFolders::setRootOverride(root_.path());
        storage_ = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections_);
    }
    void TearDown() override { pf::AppFolders::setRootOverride(std::nullopt); }

    // done tells a completion that never came from one that reported a failure, since success is
    // false in both cases.
    struct Run {
        bool done = false, success = false;
        std::optional<pf::Error> error;
    };
    // Builds a new prefetcher on each call but hands it the same storage_, so a second run sees
    // what the first one recorded. The storage is copied into a local because the factory lambda
    // captures it by value instead of holding on to the fixture.
    Run run(const pf::Url& server) {
        auto store = storage_;
        auto prefetcher = std::make_shared<QVHelpRemoteResourcesPrefetcher>(
            [server, store] { return std::make_shared<QVHelpRemoteResourcesProvider>(server, store); }, storage_,
            *pf::Bundle::atPath(bundle_.path()));
        Run result;
        prefetcher->prefetchHelpResourcesForAllFeaturesWithCompletion([&](bool success, const std::optional<pf::Error>& e) {
            result.done = true;
            result.success = success;
            result.error = e;
        });
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the caller gets a Run whose done is still false.
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return result.done; }, 120));
        return result;
    }
    // The error must carry an array under QVUnderlyingErrorsKey, which is dereferenced unchecked.
    // Values that do not convert to an error are skipped.
    std::vector<std::string> underlyingMessages(const pf::Error& error) {
        std::vector<std::string> messages;
        for (const auto& v : *error.userInfo().asDictionary()->get(pf::Value(QVUnderlyingErrorsKey)).asArray())
            if (const auto e = MVErrorFromValue(v)) {
                // An error without an internal message still adds its debug description, so the
                // number of strings equals the number of underlying errors.
                const auto* text = e->userInfo().asDictionary()->get(pf::Value(QVInternalErrorMessageKey)).asString();
                messages.push_back(text ? *text : e->debugDescription());
            }
        return messages;
    }

    qvtest::TemporaryDirectory root_{"quarvel-prefetch"};
    qvtest::TemporaryDirectory served_{"quarvel-prefetch-served"};
    qvtest::TemporaryDirectory bundleRoot_{"quarvel-prefetch-bundle"};
    qvtest::TemporaryDirectory bundle_{"quarvel-prefetch-bundle"};
    // Declared before storage_, which is opened through it, so that it is destroyed after it.
    QVSQLiteConnectionManager connections_;
    std::shared_ptr<QVSQLiteStorageManager> storage_;
};

TEST_F(QVHelpRemoteResourcesPrefetcherTest, ARunRecordsTheDocumentsThatSucceededAndReportsTheOthers) {
    qvtest::LoopbackHttpServer server(served_.path());
    const auto serverURL = *pf::Url::fromString(server.url("/help/v1.2.5"));
    auto first = run(serverURL);
    ASSERT_FALSE(first.success);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code(), QVErrorCodeLoadingFailed);
    // 25 documents: Crop and Clarity succeed, Adjust's media and BW's model fail, the other 21 are
    // not in this bundle.
    const auto messages = underlyingMessages(*first.error);
    // One error for each failed document: 25 - 2 = 23.
    EXPECT_EQ(messages.size(), 23u);
    bool namedBW = false;
    for (const auto& m : messages) namedBW = namedBW || m.find("Help document 'HelpBW': sections[0].items[0].type") != std::string::npos;
    EXPECT_TRUE(namedBW);
    // Only the stored records are asked for here, so no provider factory is needed. A fresh
    // instance also shows that the records outlive the prefetcher that wrote them.
    auto prefetcher = QVHelpRemoteResourcesPrefetcher(nullptr, storage_);
    EXPECT_TRUE(prefetcher.didPrefetchHelpResourcesForHelpDocumentNamed("HelpCrop"));
    EXPECT_TRUE(prefetcher.didPrefetchHelpResourcesForHelpDocumentNamed("HelpClarity"));
    EXPECT_FALSE(prefetcher.didPrefetchHelpResourcesForHelpDocumentNamed("HelpAdjust"));
    EXPECT_FALSE(prefetcher.didPrefetchHelpResourcesForHelpDocumentNamed("HelpBW"));
    // The media are kept byte for byte under Application Support.
    QVHelpRemoteResourcesProvider provider(serverURL, storage_);
    // Local copies are keyed by the full remote URL, so the relative name from the document is
    // resolved against the server first.
    const auto copy = provider.provider().resourceLocalPathForKey(provider.remoteURLFromURL(*pf::Url::fromString("clarity/drag.mp4")));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent_path(), pf::AppFolders::applicationSupportDirectory() / "Remote Resources" / "help");
    EXPECT_EQ(*pf::FileIO::read(*copy), *pf::FileIO::read(served_.path() / "help/v1.2.5/clarity/drag.mp4"));
    // A second run skips what is recorded: no request for Clarity's media.
    server.resetStats();
    auto second = run(serverURL);
    // Skipped documents do not turn the run into a success: the other 23 fail again.
    EXPECT_FALSE(second.success);
    EXPECT_EQ(server.requests("/help/v1.2.5/clarity/drag.mp4"), 0);
    // A failed document is not recorded, so its picture is asked for again, once.
    EXPECT_EQ(server.requests("/help/v1.2.5/adjust/missing.png"), 1);
}

TEST_F(QVHelpRemoteResourcesPrefetcherTest, TheShippedLayoutIsFetchedThroughFileUrlsAndRelativeKeysComeBack) {
    const auto serverURL = *pf::Url::fromString("file://" + (served_.path() / "help/v1.2.5/").string());
    auto provider = std::make_shared<QVHelpRemoteResourcesProvider>(serverURL, storage_);
    // Stays empty until the completion runs, which lets the wait below tell "not yet" from a
    // failed result.
    std::optional<pf::Result<QVResourcesMap<std::shared_ptr<pf::Image>>>> images;
    provider->fetchImages({*pf::Url::fromString("clarity/overview.jpg")}, [&](auto r) { images = std::move(r); });
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return images.has_value(); }, 60));
    ASSERT_TRUE(images->ok()) << images->error().debugDescription();
    ASSERT_EQ((*images)->size(), 1u);
    // The result is keyed by the relative URL as it was requested, not by the resolved file URL.
    EXPECT_EQ((*images)->begin()->first, "clarity/overview.jpg");
    // The help provider takes relative URLs; an absolute one throws from the call itself and does
    // not reach the completion.
    EXPECT_THROW(provider->fetchResources({*pf::Url::fromString("https://host/x.png")}, [](auto) {}),
                 MVInvalidArgumentException);
    auto first = run(serverURL);
    EXPECT_FALSE(first.success);
    EXPECT_TRUE(QVHelpRemoteResourcesPrefetcher(nullptr, storage_).didPrefetchHelpResourcesForHelpDocumentNamed("HelpClarity"));
}

// The process's peak resident memory in bytes since the last reset (Linux's VmHWM).
std::uint64_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The six characters of "VmHWM:" are cut off, then stoull skips the blanks and stops before
    // the unit. The kernel counts in kB: "VmHWM:  2048 kB" gives 2048 * 1024 = 2097152. Without
    // such a line the result is 0, which the caller's ASSERT_GT catches.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// A server that never ends a body: each help medium is cut at its cap, on disk and not in memory
// (the peak resident memory of the run stays far below even one capped body), and nothing of it
// stays in the temporary folder.
TEST_F(QVHelpRemoteResourcesPrefetcherTest, AnEndlessBodyIsCutAtItsCapWithoutBeingHeldInMemory) {
    qvtest::LoopbackHttpServer server(served_.path());
    const auto serverURL = *pf::Url::fromString(server.url("/endless/help/v1.2.5"));
    // Writing 5 resets the peak to the present resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The temporary stream above closes at the end of its statement, so the reset has been written
    // before this reading.
    const std::uint64_t before = peakResidentBytes();
    ASSERT_GT(before, 0u);
    const auto result = run(serverURL);
    // The kernel's counters lag by a few pages: a peak a little under the start is no growth.
    const std::uint64_t after = peakResidentBytes();
    // The values are unsigned: without the comparison, a peak slightly under the start would wrap
    // to a huge growth.
    const std::uint64_t grown = after > before ? after - before : 0;
    ASSERT_TRUE(result.done);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(QVHelpRemoteResourcesPrefetcher(nullptr, storage_).didPrefetchHelpResourcesForHelpDocumentNamed("HelpClarity"));
    // Clarity's two media and Adjust's image were each cut at the cap.
    EXPECT_EQ(server.requests("/endless/help/v1.2.5/clarity/drag.mp4"), 1);
    EXPECT_EQ(server.requests("/endless/help/v1.2.5/clarity/overview.jpg"), 1);
    ASSERT_TRUE(result.error);
    // The limit is taken from the provider's constant, so the expected text follows a change of
    // the cap.
    EXPECT_NE(result.error->description().find("larger than " + std::to_string(QVRemoteResourcesProvider::MaximalTemporaryFileBytes)),
              std::string::npos)
        << result.error->description();
    // 48 << 20 is 50331648 bytes; the message shifts back by 20 to print megabytes.
    EXPECT_LT(grown, 48ull << 20) << "the peak grew by " << (grown >> 20) << " MB";
    std::error_code ec;
    // With the error_code overload, a temporary folder that does not exist gives an empty loop
    // instead of an exception. Leftover directories are allowed, regular files are not.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pf::AppFolders::temporaryDirectory(), ec))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

}  // namespace QVHelpRemoteResourcesPrefetcherTests_
}  // namespace
