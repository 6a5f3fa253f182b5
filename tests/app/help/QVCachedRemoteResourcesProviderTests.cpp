/*
 * Runs the cached resources provider against a loopback HTTP server and checks what it downloads,
 * what it keeps on disk and what it records in the index held by the SQLite storage. Each test
 * starts with new app folders, a new database and a refilled media folder, while the server itself
 * lives for the whole suite. Fetches finish asynchronously, so wait starts one and pumps the main
 * run loop until the completion has run. The usual course is to fetch once to fill the store, then
 * alter files, index or server content, and fetch again; the server's request counts tell a reused
 * copy from a new download.
 */
#include "app/help/resources/QVCachedRemoteResourcesProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "MVKit/MVError.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVURLImageCache.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVCachedRemoteResourcesProviderTests_ {

// Dereferences the parse result unchecked, so it is meant for literals known to parse. A relative
// name such as "photo.jpg" stays relative, and its absoluteString is the key under which results
// and index entries are looked up.
pf::Url url(const std::string& text) {
    return *pf::Url::fromString(text);
}

// T cannot be deduced from a lambda, so callers name it, as in wait<pf::Data>. The receipt that
// start returns is dropped here; dataFetch keeps its own for tests that read the progress.
template <class T>
pf::Result<QVResourcesMap<T>> wait(std::function<std::shared_ptr<QVResourcesFetchReceipt>(
                                       std::function<void(pf::Result<QVResourcesMap<T>>)>)> start) {
    // Stays empty until the completion runs, which lets a result that is an error be told from no
    // result at all.
    std::optional<pf::Result<QVResourcesMap<T>>> result;
    start([&](pf::Result<QVResourcesMap<T>> r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value());  // never from inside the call
    // The loop has to be pumped here for the completion to be delivered. The limit turns a
    // completion that never comes into a failed expectation instead of a hang.
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return result.has_value(); }, 60));
    // After a timeout the caller gets a made-up error, so its own ok() check fails in the normal
    // way and the empty optional is not dereferenced.
    return result ? std::move(*result) : pf::Result<QVResourcesMap<T>>(pf::Error("test", -1));
}

// A fresh store and app folders per test; the server's media folder can be rewritten by a test.
class QVCachedRemoteResourcesProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        served_ = new qvtest::TemporaryDirectory("quarvel-cached-served");
        server_ = new qvtest::LoopbackHttpServer(served_->path());
    }
    // Reverse order of creation: the server goes before the folder it serves.
    static void TearDownTestSuite() {
        delete server_;
        delete served_;
    }
    // Refills the served folder first, because tests add files to it and the folder outlives each
    // of them.
    void SetUp() override {
        const auto media = served_->path() / "media";
        std::filesystem::remove_all(media);
        std::filesystem::create_directories(media);
        std::filesystem::copy_file(qvtest::fixturePath("photos/fruits.jpg"), media / "photo.jpg");
        // Not a playable clip: the tests only compare its bytes and its extension, so 7000 equal
        // letters will do.
        std::ofstream(media / "clip.mp4", std::ios::binary) << std::string(7000, 'c');
        std::ofstream(media / "notes.txt") << "notes";
        // The counters belong to the shared server, so requests of the previous test would
        // otherwise be counted in this one.
        server_->resetStats();
        // Must come before the storage is opened, since the database path below is taken from
        // documentsDirectory().
        pf::AppFolders::setRootOverride(root_.path());
        center_ = pf::NotificationCenter::make();
        storage_ = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections_, center_);
    }
    // Lifts the override before root_ is destroyed, so later code is not pointed at a folder that
    // has been deleted.
    void TearDown() override { pf::AppFolders::setRootOverride(std::nullopt); }

    // Each call makes a separate provider, but all of them use the name "media" and the same
    // storage_, so they share one index key. The persistent flag picks the base folder:
    // application support when true, caches when false.
    std::shared_ptr<QVCachedRemoteResourcesProvider> provider(bool persistent = true,
                                                              std::shared_ptr<QVURLImageCache> cache = nullptr) {
        return QVCachedRemoteResourcesProvider::make("media", url(server_->url("/media/")), persistent, cache, storage_);
    }

    // Reads the index straight from the storage, not through the provider, as a map from resource
    // name to local file name. A missing or non-dictionary value gives an empty map. Keys and
    // values must be strings, because asString() is dereferenced unchecked.
    std::map<std::string, std::string> index(const QVCachedRemoteResourcesProvider& p) {
        std::map<std::string, std::string> entries;
        const auto value = storage_->objectForKeyedSubscript(p.keyForRemoteResourcesStorage());
        if (const auto* d = value.asDictionary())
            for (const auto& [k, v] : *d) entries[*k.asString()] = *v.asString();
        return entries;
    }
    // The folder holds exactly the files the index names.
    void expectFolderMatchesIndex(const QVCachedRemoteResourcesProvider& p) {
        // Comparing both sets catches a leftover file without an entry as well as an entry without
        // a file. The local folder must exist already, as directory_iterator throws otherwise.
        std::set<std::string> files, named;
        for (const auto& entry : std::filesystem::directory_iterator(p.localStoragePath()))
            files.insert(entry.path().filename().string());
        for (const auto& [k, name] : index(p)) named.insert(name);
        EXPECT_EQ(files, named);
    }
    std::shared_ptr<QVResourcesFetchReceipt> lastReceipt_;
    // Wraps a data fetch in the form that wait expects. The provider and the URLs are captured by
    // value, and the assignment both stores the receipt in lastReceipt_ and returns it.
    std::function<std::shared_ptr<QVResourcesFetchReceipt>(QVResourcesDataCompletion)> dataFetch(
        const std::shared_ptr<QVCachedRemoteResourcesProvider>& p, std::vector<pf::Url> urls) {
        return [this, p, urls](QVResourcesDataCompletion c) { return lastReceipt_ = p->fetchResources(urls, c); };
    }

    static inline qvtest::TemporaryDirectory* served_ = nullptr;
    static inline qvtest::LoopbackHttpServer* server_ = nullptr;
    // Members are destroyed in reverse order, so storage_ is released before connections_, and the
    // folder holding the database goes last.
    qvtest::TemporaryDirectory root_{"quarvel-cached"};
    QVSQLiteConnectionManager connections_;
    std::shared_ptr<pf::NotificationCenter> center_;
    std::shared_ptr<QVSQLiteStorageManager> storage_;
};

TEST_F(QVCachedRemoteResourcesProviderTest, CopiesAreIndexedInOneWriteAndServeLaterFetchesWithoutRequests) {
    auto p = provider();
    EXPECT_EQ(p->keyForRemoteResourcesStorage(), "RemoteResources.LocalStorage.media");
    EXPECT_EQ(p->localStoragePath(), pf::AppFolders::applicationSupportDirectory() / "Remote Resources" / "media");
    EXPECT_EQ(provider(false)->localStoragePath(), pf::AppFolders::cachesDirectory() / "Remote Resources" / "media");
    int indexWrites = 0;
    // Counts only changes of this provider's index key; notifications about other keys are
    // ignored.
    auto token = center_->addObserver(kQVStorageChangedNotification, [&](const pf::Notification& n) {
        const auto* info = n.userInfo().asDictionary();
        if (info && info->get(pf::Value(kQVStorageNotificationAffectedKeyKey)) ==
                        pf::Value(p->keyForRemoteResourcesStorage()))
            ++indexWrites;
    });
    const std::vector<pf::Url> urls = {url("photo.jpg"), url("clip.mp4"), url("notes.txt")};
    auto first = wait<pf::Data>(dataFetch(p, urls));
    ASSERT_TRUE(first.ok()) << first.error().debugDescription();
    // Three files arrived but the index changed once, so the entries are stored together and not
    // one write per download.
    EXPECT_EQ(indexWrites, 1);
    const auto entries = index(*p);
    ASSERT_EQ(entries.size(), 3u);
    // The local name is 36 hex digits or dashes plus the resource's own extension, so it is not
    // derived visibly from "clip.mp4", yet the file type can still be told.
    EXPECT_TRUE(std::regex_match(entries.at("clip.mp4"), std::regex("[0-9A-Fa-f-]{36}\\.mp4")));
    expectFolderMatchesIndex(*p);
    for (const auto& u : urls)
        EXPECT_EQ(first->at(u.absoluteString()), *pf::FileIO::read(served_->path() / "media" / u.absoluteString()));

    server_->resetStats();
    auto second = wait<pf::Data>(dataFetch(p, urls));
    ASSERT_TRUE(second.ok());
    // With every copy on disk there is nothing left to download, and the receipt reports full
    // progress.
    EXPECT_EQ(lastReceipt_->progress(), 1.0);
    EXPECT_EQ(*second, *first);
    EXPECT_TRUE(server_->stats().empty());
    // Still 1 from the first fetch: serving existing copies does not rewrite the index.
    EXPECT_EQ(indexWrites, 1);
}

TEST_F(QVCachedRemoteResourcesProviderTest, AMissingCopyIsDownloadedAgainAndItsEntryReplaced) {
    auto p = provider();
    ASSERT_TRUE(wait<pf::Data>(dataFetch(p, {url("notes.txt"), url("clip.mp4")})).ok());
    // Taken before the files are removed, because it supplies their local names and the values to
    // compare with later.
    const auto before = index(*p);
    std::filesystem::remove(p->localStoragePath() / before.at("notes.txt"));
    std::filesystem::remove(p->localStoragePath() / before.at("clip.mp4"));
    // Data fetch: the entry goes with a warning and a new copy comes.
    auto data = wait<pf::Data>(dataFetch(p, {url("notes.txt")}));
    ASSERT_TRUE(data.ok());
    // Each download gets a new local name, so a changed value shows that the entry was replaced
    // and not just the file restored under its old name.
    EXPECT_NE(index(*p).at("notes.txt"), before.at("notes.txt"));
    // Temporary-file fetch: the missing file is downloaded and the entry replaced.
    auto files = wait<std::shared_ptr<QVFilePath>>([&](QVResourcesFilesCompletion c) {
        return p->fetchResourcesAndStoreTemporarily({url("clip.mp4")}, c);
    });
    ASSERT_TRUE(files.ok());
    EXPECT_NE(index(*p).at("clip.mp4"), before.at("clip.mp4"));
    expectFolderMatchesIndex(*p);
    // The counts run from SetUp without a reset: one request for the first download and one after
    // the file was removed.
    EXPECT_EQ(server_->requests("/media/notes.txt"), 2);
    EXPECT_EQ(server_->requests("/media/clip.mp4"), 2);
}

TEST_F(QVCachedRemoteResourcesProviderTest, TemporaryFetchesLinkCopiesAndServeCachedPathsWithoutReading) {
    // tmp on another file system (tmpfs) makes hard links fail: the copy is made instead.
    qvtest::TemporaryDirectory shm("quarvel-shm");
    // Borrows the unique name of the temporary directory, so that runs side by side do not share a
    // folder under /dev/shm.
    const auto shmTmp = std::filesystem::path("/dev/shm") / shm.path().filename();
    const bool otherFileSystem = std::filesystem::is_directory("/dev/shm");
    if (otherFileSystem) {
        std::filesystem::create_directories(shmTmp);
        // The app's tmp folder gives way to a symlink before the provider is made, so temporary
        // downloads land on the other file system. Where /dev/shm is absent the test runs with the
        // ordinary tmp folder.
        std::filesystem::remove_all(root_.path() / "tmp");
        std::filesystem::create_directory_symlink(shmTmp, root_.path() / "tmp");
    }
    auto p = provider(false);
    auto first = wait<std::shared_ptr<QVFilePath>>([&](QVResourcesFilesCompletion c) {
        return p->fetchResourcesAndStoreTemporarily({url("clip.mp4"), url("photo.jpg")}, c);
    });
    ASSERT_TRUE(first.ok()) << first.error().debugDescription();
    ASSERT_EQ(index(*p).size(), 2u);
    expectFolderMatchesIndex(*p);
    // Compares contents, not just names, because the fallback has to carry over all 7000 bytes.
    EXPECT_EQ(*pf::FileIO::read(p->localStoragePath() / index(*p).at("clip.mp4")),
              *pf::FileIO::read(served_->path() / "media/clip.mp4"));
    server_->resetStats();
    auto second = wait<std::shared_ptr<QVFilePath>>([&](QVResourcesFilesCompletion c) {
        return p->fetchResourcesAndStoreTemporarily({url("clip.mp4")}, c);
    });
    ASSERT_TRUE(second.ok());
    // The path handed out is that of the stored copy itself, not of a new temporary file.
    EXPECT_EQ(*second->at("clip.mp4")->path(), (p->localStoragePath() / index(*p).at("clip.mp4")).string());
    EXPECT_TRUE(server_->stats().empty());
    if (otherFileSystem) std::filesystem::remove_all(shmTmp);
}

TEST_F(QVCachedRemoteResourcesProviderTest, ACopyThatIsNoImageIsDroppedSoTheNextFetchDownloadsAgain) {
    auto cache = std::make_shared<QVURLImageCache>();
    auto p = provider(true, cache);
    // The server first serves text under an image's name.
    std::filesystem::copy_file(served_->path() / "media/notes.txt", served_->path() / "media/pic.jpg");
    auto bad = wait<std::shared_ptr<pf::Image>>(
        [&](QVResourcesImagesCompletion c) { return p->fetchImages({url("photo.jpg"), url("pic.jpg")}, c); });
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code(), QVErrorCodeLoadingFailed);
    // The outer error only says that loading failed; the reasons are listed under
    // QVUnderlyingErrorsKey. There is one entry because photo.jpg decoded and only pic.jpg did
    // not.
    const auto* list = bad.error().userInfo().asDictionary()->get(pf::Value(QVUnderlyingErrorsKey)).asArray();
    ASSERT_TRUE(list && list->size() == 1);
    EXPECT_EQ(MVErrorFromValue(list->front())->code(), QVErrorCodeInvalidData);
    // If the entry stayed, the next fetch would find the text on disk, fail to decode it again and
    // never ask the server.
    EXPECT_FALSE(index(*p).count("pic.jpg"));
    EXPECT_TRUE(index(*p).count("photo.jpg"));
    expectFolderMatchesIndex(*p);
    // Mended on the server: the next fetch downloads it and succeeds; the good one comes from memory.
    std::filesystem::remove(served_->path() / "media/pic.jpg");
    // The text file had to be removed first, since copy_file without options fails when the target
    // exists.
    std::filesystem::copy_file(served_->path() / "media/photo.jpg", served_->path() / "media/pic.jpg");
    server_->resetStats();
    auto good = wait<std::shared_ptr<pf::Image>>(
        [&](QVResourcesImagesCompletion c) { return p->fetchImages({url("photo.jpg"), url("pic.jpg")}, c); });
    ASSERT_TRUE(good.ok()) << good.error().debugDescription();
    EXPECT_EQ(server_->requests("/media/pic.jpg"), 1);
    EXPECT_EQ(server_->requests("/media/photo.jpg"), 0);
    // One image each for photo.jpg and the mended pic.jpg; the failed decode left nothing behind
    // in the count.
    EXPECT_EQ(cache->count(), 2u);
    // Without an image cache every fetch decodes again, and still from disk.
    auto uncached = provider(true, nullptr);
    auto again = wait<std::shared_ptr<pf::Image>>(
        [&](QVResourcesImagesCompletion c) { return uncached->fetchImages({url("pic.jpg")}, c); });
    ASSERT_TRUE(again.ok());
    // Still the single request made since the last reset, so the provider without a cache found
    // the copy through the shared index.
    EXPECT_EQ(server_->requests("/media/pic.jpg"), 1);
}

TEST_F(QVCachedRemoteResourcesProviderTest, AFailedDownloadFailsTheFetchAndADamagedIndexIsIgnored) {
    auto p = provider();
    ASSERT_TRUE(wait<pf::Data>(dataFetch(p, {url("notes.txt")})).ok());
    // One missing resource fails the whole fetch, even though notes.txt already has a local copy.
    auto failed = wait<pf::Data>(dataFetch(p, {url("notes.txt"), url("missing.txt")}));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code(), QVErrorCodeLoadingFailed);
    // Entries that escape the folder or are no strings are not followed.
    pf::Dictionary hostile;
    // A relative path that climbs out of the media folder. It must be neither read as the resource
    // nor deleted when the entry is replaced.
    hostile.set(pf::Value(std::string("notes.txt")), pf::Value(std::string("../../Documents/Quarvel.db")));
    hostile.set(pf::Value(std::string("clip.mp4")), pf::Value(42));
    ASSERT_TRUE(storage_->setObject(pf::Value(hostile), p->keyForRemoteResourcesStorage()));
    auto fetched = wait<pf::Data>(dataFetch(p, {url("notes.txt"), url("clip.mp4")}));
    ASSERT_TRUE(fetched.ok());
    // The bytes match the served file, which shows that the planted path was not used as the
    // source.
    EXPECT_EQ(fetched->at("notes.txt"), *pf::FileIO::read(served_->path() / "media/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(pf::AppFolders::documentsDirectory() / "Quarvel.db"));
    // Here the whole value has the wrong type, and the fetch must still succeed as if there were
    // no index.
    ASSERT_TRUE(storage_->setObject(pf::Value(std::string("not a dictionary")), p->keyForRemoteResourcesStorage()));
    EXPECT_TRUE(wait<pf::Data>(dataFetch(p, {url("notes.txt")})).ok());
    // Purge removes every copy and the index.
    p->purgeCachedResources();
    // The key itself has to be gone; an empty dictionary left in its place would fail this.
    EXPECT_FALSE(storage_->keyExists(p->keyForRemoteResourcesStorage()));
}

}  // namespace QVCachedRemoteResourcesProviderTests_
}  // namespace
