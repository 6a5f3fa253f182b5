#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/help/resources/QVRemoteResourcesProvider.h"

class MVImageLoader;
class QVStorageManager;
class QVURLImageCache;

// The resources provider that keeps a local copy of everything it downloads and serves later
// fetches from those copies. Copies are files named by a UUID and the URL's extension in
// "Remote Resources/<identifier>" under Application Support (persistent) or Caches; the index
// (URL's absolute string -> file name) lives in the key/value store under
// "RemoteResources.LocalStorage.<identifier>". Whatever has no readable copy is fetched through an
// inner QVRemoteResourcesProvider of the same identifier and server URL.
//
// The index is kept tidy: the entries one completion adds go to the store in one write; a copy is
// deleted as soon as no entry names it any more (replaced, removed, unreadable, or not decoding as
// an image), so the folder holds only indexed files and a bad copy is downloaded again by the next
// fetch. Index changes take one lock per identifier, shared by every provider of that identifier in
// the process. Entries read from the store are validated: a value that is not a plain file name is
// ignored.
class QVCachedRemoteResourcesProvider : public QVResourcesProvider,
                                        public std::enable_shared_from_this<QVCachedRemoteResourcesProvider> {
public:
    // The storage manager comes from the default injector when none is given.
    static std::shared_ptr<QVCachedRemoteResourcesProvider> make(std::string identifier, const pf::Url& serverURL,
                                                                 bool persistentCache,
                                                                 std::shared_ptr<QVURLImageCache> imageCache,
                                                                 std::shared_ptr<QVStorageManager> storage = nullptr);
    QVCachedRemoteResourcesProvider(std::string identifier, const pf::Url& serverURL, bool persistentCache,
                                    std::shared_ptr<QVURLImageCache> imageCache,
                                    std::shared_ptr<QVStorageManager> storage);

    const std::string& identifier() const { return provider_->identifier(); }
    const pf::Url& serverURL() const { return provider_->serverURL(); }
    bool persistent() const { return persistent_; }
    const std::shared_ptr<QVURLImageCache>& imageCache() const { return imageCache_; }
    QVRemoteResourcesProvider& provider() { return *provider_; }

    std::shared_ptr<QVResourcesFetchReceipt> fetchResources(const std::vector<pf::Url>& urls,
                                                            QVResourcesDataCompletion completion) override;
    std::shared_ptr<QVResourcesFetchReceipt> fetchImages(const std::vector<pf::Url>& urls,
                                                         QVResourcesImagesCompletion completion) override;
    std::shared_ptr<QVResourcesFetchReceipt> fetchResourcesAndStoreTemporarily(
        const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) override;
    // As the server's own provider says it: its copy was made from the server's file.
    pf::Error unplayableClipError(const pf::Url& url, const std::string& cause) const override {
        return provider_->unplayableClipError(url, cause);
    }
    // Removes the copy indexed for `url` and its entry.
    void discardUnplayableClip(const pf::Url& url) override;

    // Deletes every indexed copy and the index.
    void purgeCachedResources();

    // The folder of the copies, and the key of the index.
    std::filesystem::path localStoragePath() const;
    std::string keyForRemoteResourcesStorage() const;
    // The path of the copy indexed for `url`, none without an entry.
    std::optional<std::filesystem::path> resourceLocalPathForKey(const pf::Url& url);

private:
    using Index = std::map<std::string, std::string>;

    bool createLocalStorageDirectoryIfNeeded();
    std::filesystem::path pathForUniqueFileWithExtension(const std::string& extension) const;
    Index readIndexLocked();
    pf::Status writeIndexLocked(const Index& index);
    // Applies `changes` (file name, or none to remove) in one write and deletes the files that no
    // entry names afterwards.
    void updateIndex(const std::map<std::string, std::optional<std::string>>& changes);
    std::optional<pf::Data> loadLocalCopyOfDataForResourceInURL(const pf::Url& url);
    void storeLocalCopies(const QVResourcesMap<pf::Data>& bodies);
    void storeLocalCopiesOfTemporaryFiles(const QVResourcesMap<std::shared_ptr<QVFilePath>>& files);

    std::shared_ptr<QVRemoteResourcesProvider> provider_;
    bool persistent_;
    std::shared_ptr<QVURLImageCache> imageCache_;
    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<std::mutex> indexLock_;
};
