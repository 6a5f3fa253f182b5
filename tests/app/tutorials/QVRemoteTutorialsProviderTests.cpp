/*
 * Fetches tutorial catalogs and their pictures through the provider, first from a loopback HTTP
 * server and at the end from the shipped folder by a file address. The fixture fills a temporary
 * folder with good and bad files, serves it and points the caches at another temporary folder. Two
 * helpers turn the provider's callbacks into plain results by running the main run loop until the
 * answer comes. The server's request counts then tell whether an answer came over the network or
 * from a stored copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/foundation/localization/QVError.h"
#include "app/tutorials/catalog/QVRemoteTutorialsProvider.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "tests/app/tutorials/TutorialsTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {
namespace QVRemoteTutorialsProviderTests_ {

// The first tutorial names thumb.jpg twice, as its thumbnail and in a slide, so its three
// addresses stand for two pictures. The second names a file that the server does not have and a
// text file in place of a picture. The paths are relative and resolve against the catalog's
// folder.
const char* const kCatalog = R"JSON({"tutorials": [
  {"key": "clarity", "title": "Clarity", "difficulty": "easy", "thumbnail": "pics/thumb.jpg",
   "slides": [{"key": "a", "title": "A", "text": "T", "images": [{"image": "pics/one.jpg", "label": "1"},
                                                                 {"image": "pics/thumb.jpg", "label": "again"}]}]},
  {"key": "lost", "title": "Lost", "difficulty": "medium", "thumbnail": "pics/missing.jpg",
   "slides": [{"key": "a", "images": [{"image": "pics/notes.txt", "label": "no picture"}]}]}]})JSON";

// What the callback delivered. Both members stay empty when no answer came in time.
struct CatalogResult {
    std::shared_ptr<QVTutorialsCatalog> catalog;
    std::optional<pf::Error> error;
};

}  // namespace QVRemoteTutorialsProviderTests_
}  // namespace

using namespace QVRemoteTutorialsProviderTests_;

// A loopback server with a "v1.2.8" folder: the catalog, two photographs and a text file.
class QVRemoteTutorialsProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto folder = served_.path() / "v1.2.8";
        std::filesystem::create_directories(folder / "pics");
        std::ofstream(folder / "tutorials-en.json") << kCatalog;
        // Served without trouble but not valid JSON, which keeps a parsing failure apart from a
        // failed download.
        std::ofstream(folder / "tutorials-xx.json") << "[not a catalog";
        std::filesystem::copy_file(qvtest::fixturePath("photos/fruits.jpg"), folder / "pics/thumb.jpg");
        std::filesystem::copy_file(qvtest::fixturePath("photos/building.jpg"), folder / "pics/one.jpg");
        std::ofstream(folder / "pics/notes.txt") << "notes";
        // Set before the provider is made, so its cached files land in the test's own folder and
        // no copy from an earlier run can answer a fetch.
        pf::AppFolders::setRootOverride(root_.path());
        provider_ = std::make_shared<QVRemoteTutorialsProvider>(*pf::Url::fromString(server_->url("/v1.2.8/")),
                                                                std::set<std::string>{}, store_.storage);
    }
    void TearDown() override { pf::AppFolders::setRootOverride(std::nullopt); }

    CatalogResult catalog(const std::string& language) {
        std::optional<CatalogResult> result;
        provider_->fetchTutorialsCatalogWithPreferredLanguage(
            language, [&](std::shared_ptr<QVTutorialsCatalog> c, std::optional<pf::Error> e) { result = {c, e}; });
        // The callback must come later from the run loop; a caller may then finish its own setup
        // after the call without being re-entered.
        EXPECT_FALSE(result) << "never from inside the call";
        // The callback writes to a local variable, so the loop is run here until it has come, for
        // at most 60 s.
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return result.has_value(); }, 60));
        return result.value_or(CatalogResult{});
    }
    std::pair<std::optional<QVTutorialImages>, std::optional<pf::Error>> images(const std::vector<pf::Url>& urls,
                                                                                bool cancel = false) {
        std::optional<std::pair<std::optional<QVTutorialImages>, std::optional<pf::Error>>> result;
        auto receipt = provider_->fetchTutorialImages(
            urls, [&](std::optional<QVTutorialImages> i, std::optional<pf::Error> e) { result = {i, e}; });
        // Cancels before the run loop has turned. A cancelled fetch still has to call back, with
        // an error; without that the wait below would run out and fail.
        if (cancel) receipt->cancel();
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return result.has_value(); }, 60));
        return result.value_or(std::make_pair(std::nullopt, std::nullopt));
    }

    // The order of the members matters: the server is built from the served folder's path, so the
    // folder is declared first. Members go in reverse order, which ends the provider before the
    // server, and the server before its folder.
    qvtest::TemporaryDirectory served_{"quarvel-tutorials-server"};
    qvtest::TemporaryDirectory root_{"quarvel-tutorials-root"};
    qvtest::TemporaryStore store_;
    std::unique_ptr<qvtest::LoopbackHttpServer> server_ = std::make_unique<qvtest::LoopbackHttpServer>(served_.path());
    std::shared_ptr<QVRemoteTutorialsProvider> provider_;
};

TEST_F(QVRemoteTutorialsProviderTest, CatalogAndPicturesComeFromTheServerThenFromTheCopies) {
    auto result = catalog("en");
    ASSERT_TRUE(result.catalog) << (result.error ? result.error->debugDescription() : "");
    ASSERT_EQ(result.catalog->tutorials.size(), 2u);
    EXPECT_EQ(server_->requests("/v1.2.8/tutorials-en.json"), 1);
    const auto clarity = result.catalog->tutorialWithKey("clarity");
    const auto urls = clarity->allImageURLs();
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0].absoluteString(), server_->url("/v1.2.8/pics/thumb.jpg"));

    auto [pictures, error] = images(urls);
    ASSERT_TRUE(pictures) << (error ? error->debugDescription() : "");
    // The result is keyed by the absolute address, so the three addresses with thumb.jpg twice
    // give two entries.
    EXPECT_EQ(pictures->size(), 2u) << "one entry per address";
    EXPECT_GT(pictures->at(urls[1].absoluteString())->size().width, 0);
    // The copies in Caches serve the second fetch.
    const int before = server_->requests("/v1.2.8/pics/one.jpg");
    auto again = images(urls);
    ASSERT_TRUE(again.first);
    // An unchanged count shows that the second fetch did not go to the server for this picture.
    EXPECT_EQ(server_->requests("/v1.2.8/pics/one.jpg"), before);
    EXPECT_TRUE(std::filesystem::exists(pf::AppFolders::cachesDirectory() / "Remote Resources" / "tutorials"));

    // One picture that is no image fails the whole fetch.
    auto lost = images(result.catalog->tutorialWithKey("lost")->allImageURLs());
    // The fetch is all or nothing: no partial set of pictures comes back beside the error.
    EXPECT_FALSE(lost.first);
    ASSERT_TRUE(lost.second);
    EXPECT_NE(lost.second->code(), QVErrorCodeCancelled);
}

TEST_F(QVRemoteTutorialsProviderTest, FailuresCancellationAndRefusedAddresses) {
    // The server has an English catalog in the same folder, but a missing language gives an error
    // and not that file.
    auto missing = catalog("de");
    EXPECT_FALSE(missing.catalog);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), QVErrorCodeLoadingFailed);
    EXPECT_EQ(server_->requests("/v1.2.8/tutorials-de.json"), 1) << "the language's own file";

    // The download succeeds and the reading fails, hence another code than for the missing file
    // above.
    auto broken = catalog("xx");
    ASSERT_TRUE(broken.error);
    EXPECT_EQ(broken.error->code(), QVErrorCodeInvalidData);

    auto cancelled = images({*pf::Url::fromString(server_->url("/v1.2.8/pics/one.jpg"))}, true);
    ASSERT_TRUE(cancelled.second);
    EXPECT_TRUE(qv_isCancelledFetchError(cancelled.second));

    // Clears the counts of the fetches above, so what is left afterwards belongs to the refused
    // addresses.
    server_->resetStats();
    // Neither address lies under the provider's base: one has another scheme, the other another
    // host. Both must be turned down before a request is made.
    for (const char* address : {"file:///etc/passwd", "https://elsewhere.test/x.jpg"}) {
        SCOPED_TRACE(address);
        auto refused = images({*pf::Url::fromString(address)});
        EXPECT_FALSE(refused.first);
        ASSERT_TRUE(refused.second);
        EXPECT_EQ(refused.second->code(), QVErrorCodeInvalidData);
    }
    // The cancelled picture's request may still reach the server late; nothing else may.
    auto requested = server_->stats();
    requested.erase("/v1.2.8/pics/one.jpg");
    EXPECT_TRUE(requested.empty()) << "nothing was requested: " << requested.dump();

    // The server gone: a failed fetch, not a cancelled one.
    server_.reset();
    // "en" has not been fetched in this test and the folders are new for each test, so no stored
    // copy can stand in for the server.
    auto offline = catalog("en");
    ASSERT_TRUE(offline.error);
    EXPECT_FALSE(qv_isCancelledFetchError(offline.error));
}

TEST_F(QVRemoteTutorialsProviderTest, TheShippedCatalogReadsOfflineFromTheBundle) {
    const auto folder = qvtest::sourceDir() / "resources" / "tutorials" / "v1.2.8";
    // Replaces the fixture's provider with one based on a file address. The closing slash matters:
    // without it, relative names would resolve beside the "v1.2.8" folder instead of inside it.
    provider_ = std::make_shared<QVRemoteTutorialsProvider>(
        *pf::Url::fromUnescapedString("file://" + folder.string() + "/"), std::set<std::string>{}, store_.storage);
    auto result = catalog("en");
    ASSERT_TRUE(result.catalog) << (result.error ? result.error->debugDescription() : "");
    ASSERT_GE(result.catalog->tutorials.size(), 3u);
    // The size check above stops the test on a short catalog, so the first tutorial is there to be
    // read.
    auto [pictures, error] = images(result.catalog->tutorials[0]->allImageURLs());
    EXPECT_TRUE(pictures) << (error ? error->debugDescription() : "");
}
