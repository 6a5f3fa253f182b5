/*
 * Answers fetches from local copies first and passes the remaining URLs to an inner network
 * provider, whose results it stores before handing over the merged map. Image fetches put the
 * in-memory image cache in front of this path and decode the bytes at its end, while clip fetches
 * work with file paths instead of bytes. Downloads are written as new files first and entered in
 * the stored index afterwards by one call to updateIndex, which also deletes the files that lost
 * their entry. Code with the Locked suffix expects the index lock to be held by its caller; the
 * lock is a plain mutex, so a method that takes it must not be called while holding it.
 * Completions hold the provider weakly: if it is gone when a download ends, nothing is stored but
 * the caller still gets its result.
 */
#include "app/help/resources/QVCachedRemoteResourcesProvider.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVURLImageCache.h"
#include "app/help/resources/QVURLSessionTaskFetchReceiptAdapter.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Uuid.h"
#include "platform/runtime/Injector.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"

namespace {

// An index change reads the stored dictionary, edits it and writes it back whole. Two providers
// with the same identifier share that dictionary, so with separate locks the later write would
// lose the entries of the earlier one. The table keeps its own reference to each mutex, so a
// provider made later gets the same one even after the earlier providers are gone.
std::shared_ptr<std::mutex> cachedResourcesIndexLock(const std::string& identifier) {
    static std::mutex registryMutex;
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::lock_guard guard(registryMutex);
    auto& lock = locks[identifier];
    if (!lock) lock = std::make_shared<std::mutex>();
    return lock;
}

// A name the index may hold: one plain path component.
bool isCachedResourceFileName(const std::string& name) {
    // The name is appended to the storage folder and the result may be deleted, so a separator or
    // a dot name would lead to a path outside the folder's own files. A NUL is refused because
    // file system calls would cut the path there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Takes what follows the last dot of the last path component: "intro.mp4" gives "mp4" and
// "a.tar.gz" gives "gz". A name without a dot, one whose only dot comes first such as ".hidden",
// and one ending in a dot all give an empty string.
std::string cachedResourceExtension(const pf::Url& url) {
    const std::string last = url.lastPathComponent();
    const auto dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

}  // namespace

// Instances must be owned by a shared_ptr, because the fetch methods take weak_from_this for their
// completions.
std::shared_ptr<QVCachedRemoteResourcesProvider> QVCachedRemoteResourcesProvider::make(
    std::string identifier, const pf::Url& serverURL, bool persistentCache, std::shared_ptr<QVURLImageCache> imageCache,
    std::shared_ptr<QVStorageManager> storage) {
    return std::make_shared<QVCachedRemoteResourcesProvider>(std::move(identifier), serverURL, persistentCache,
                                                             std::move(imageCache), std::move(storage));
}

// The order of the steps matters: the lock is looked up before the identifier is moved into the
// inner provider, and the folder is made last because its path asks that provider for the
// identifier.
QVCachedRemoteResourcesProvider::QVCachedRemoteResourcesProvider(std::string identifier, const pf::Url& serverURL,
                                                                 bool persistentCache,
                                                                 std::shared_ptr<QVURLImageCache> imageCache,
                                                                 std::shared_ptr<QVStorageManager> storage)
    : persistent_(persistentCache), imageCache_(std::move(imageCache)), storage_(std::move(storage)) {
    MVParameterAssert(!identifier.empty(), "identifier");
    auto injector = pf::Injector::defaultInjector();
    // A storage manager passed in wins over the injector's. With neither, the assertion below
    // fires, since the index has nowhere to live.
    if (!storage_ && injector) storage_ = injector->get<QVStorageManager>();
    MVParameterAssert(storage_ != nullptr, "storageManager");
    imageLoader_ = injector ? injector->get<MVImageLoader>() : nullptr;
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    indexLock_ = cachedResourcesIndexLock(identifier);
    provider_ = std::make_shared<QVRemoteResourcesProvider>(std::move(identifier), serverURL);
    createLocalStorageDirectoryIfNeeded();
}

// The base folder is looked up on each call and the index holds bare file names, so stored entries
// stay valid if the base folder moves between launches.
std::filesystem::path QVCachedRemoteResourcesProvider::localStoragePath() const {
    const auto base = persistent_ ? pf::AppFolders::applicationSupportDirectory() : pf::AppFolders::cachesDirectory();
    return base / "Remote Resources" / identifier();
}

std::string QVCachedRemoteResourcesProvider::keyForRemoteResourcesStorage() const {
    return qv_keyForRemoteResourcesStorage() + "." + identifier();
}

// Returns true when the folder exists afterwards. A plain file sitting at that path is reported
// and left in place.
bool QVCachedRemoteResourcesProvider::createLocalStorageDirectoryIfNeeded() {
    const auto path = localStoragePath();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    if (std::filesystem::exists(path, ec)) {
        MVLogError("Could not create local storage directory for remote resources provider '%s': file with the same "
                   "name already exists",
                   path.c_str());
        return false;
    }
    // Every resource asks for the folder: one that cannot be made is said once per cause, until it
    // can be made again.
    static std::mutex failingMutex;
    // Last failure message per folder, shared by the providers of the process. The same cause
    // twice in a row is logged once; a different cause is logged again, and a successful creation
    // forgets the entry.
    static std::map<std::filesystem::path, std::string> failing;
    // create_directories also returns false without an error when the folder is already there, for
    // instance because another thread just made it, so only a set error code counts as failure.
    if (!std::filesystem::create_directories(path, ec) && ec) {
        const std::string cause = ec.message();
        bool said = false;
        {
            // The lock covers the table lookup and update and is released before logging.
            std::lock_guard lock(failingMutex);
            auto found = failing.find(path);
            said = found != failing.end() && found->second == cause;
            failing[path] = cause;
        }
        if (!said)
            QVLogWriteFailure("Could not create local storage directory for remote resources provider '%s': %s",
                              path.c_str(), cause.c_str());
        return false;
    }
    std::lock_guard lock(failingMutex);
    failing.erase(path);
    return true;
}

// A new UUID for every stored copy means a repeated download does not overwrite the file the index
// still names; the old file stays usable until the index has moved on. Without an extension the
// name has no trailing dot.
std::filesystem::path QVCachedRemoteResourcesProvider::pathForUniqueFileWithExtension(const std::string& extension) const {
    std::string name = pf::Uuid().string();
    if (!extension.empty()) name += "." + extension;
    return localStoragePath() / name;
}

// The caller holds the index lock. A missing value, or one that is not a dictionary, reads as an
// empty index. Entries skipped here also vanish from the store at the next write, because the
// index is written back whole.
QVCachedRemoteResourcesProvider::Index QVCachedRemoteResourcesProvider::readIndexLocked() {
    Index index;
    const pf::Value stored = storage_->objectForKeyedSubscript(keyForRemoteResourcesStorage());
    const auto* dictionary = stored.asDictionary();
    if (!dictionary) return index;
    for (const auto& [key, value] : *dictionary) {
        const auto* url = key.asString();
        const auto* name = value.asString();
        if (url && name && isCachedResourceFileName(*name)) index[*url] = *name;
    }
    return index;
}

pf::Status QVCachedRemoteResourcesProvider::writeIndexLocked(const Index& index) {
    // An empty index is stored as no key at all, which readIndexLocked reads back as empty.
    if (index.empty()) return storage_->removeObjectForKey(keyForRemoteResourcesStorage());
    pf::Dictionary dictionary;
    for (const auto& [url, name] : index) dictionary.set(pf::Value(url), pf::Value(name));
    return storage_->setObject(pf::Value(std::move(dictionary)), keyForRemoteResourcesStorage());
}

// The lock is released on return, so the path says what the index named at that moment, not that
// the file is still there. Callers check the file or handle a failed read.
std::optional<std::filesystem::path> QVCachedRemoteResourcesProvider::resourceLocalPathForKey(const pf::Url& url) {
    std::lock_guard guard(*indexLock_);
    const auto index = readIndexLocked();
    const auto it = index.find(url.absoluteString());
    if (it == index.end()) return std::nullopt;
    return localStoragePath() / it->second;
}

// Takes the index lock itself, so callers must not hold it. Example: with A -> a1 and B -> b1
// stored, the changes A -> a2 and B -> none leave A -> a2, and a1 and b1 are deleted. If the store
// refuses the write, the old entries remain in force and a2 is deleted instead.
void QVCachedRemoteResourcesProvider::updateIndex(const std::map<std::string, std::optional<std::string>>& changes) {
    if (changes.empty()) return;
    std::vector<std::filesystem::path> orphans;
    {
        std::lock_guard guard(*indexLock_);
        Index index = readIndexLocked();
        std::set<std::string> dropped;
        for (const auto& [url, name] : changes) {
            if (auto it = index.find(url); it != index.end()) {
                // Remembered as a candidate only; whether the file goes is decided once the final
                // index is known.
                dropped.insert(it->second);
                if (name) it->second = *name; else index.erase(it);
            } else if (name) {
                index[url] = *name;
            }
        }
        // The index is written before files are deleted. In the other order, a failed write would
        // leave stored entries naming files that are already gone.
        if (auto status = writeIndexLocked(index); !status) {
            MVLogWarning("Could not store the index of remote resources '%s': %s", identifier().c_str(),
                         status.error().description().c_str());
            // The files just written are named by nothing stored: they go, the old ones stay.
            for (const auto& [url, name] : changes)
                if (name) orphans.push_back(localStoragePath() / *name);
        } else {
            // A dropped name may still be held by another URL's entry, and then its file has to
            // stay.
            std::set<std::string> named;
            for (const auto& [url, name] : index) named.insert(name);
            for (const auto& name : dropped)
                if (!named.count(name)) orphans.push_back(localStoragePath() / name);
        }
    }
    // Runs after the lock is released, so disk work does not hold up other index users. A file
    // that is already missing gives false without an error and is not reported.
    for (const auto& path : orphans) {
        std::error_code ec;
        if (!std::filesystem::remove(path, ec) && ec)
            MVLogWarning("Could not remove locally stored resource at '%s': %s", path.c_str(), ec.message().c_str());
    }
}

// Returning nothing makes the caller download the URL. An entry whose file cannot be read is
// removed on the way, so the failure is not met again on the next fetch.
std::optional<pf::Data> QVCachedRemoteResourcesProvider::loadLocalCopyOfDataForResourceInURL(const pf::Url& url) {
    const auto path = resourceLocalPathForKey(url);
    if (!path) return std::nullopt;
    auto bytes = pf::FileIO::read(*path);
    if (bytes) return std::move(*bytes);
    MVLogWarning("Could not load locally stored resource downloaded from '%s' to '%s': %s",
                 url.absoluteString().c_str(), path->c_str(), bytes.error().description().c_str());
    updateIndex({{url.absoluteString(), std::nullopt}});
    return std::nullopt;
}

// Files are written without the index lock, which updateIndex takes once at the end for the whole
// batch. The keys are absolute URL strings.
void QVCachedRemoteResourcesProvider::storeLocalCopies(const QVResourcesMap<pf::Data>& bodies) {
    std::map<std::string, std::optional<std::string>> changes;
    for (const auto& [key, body] : bodies) {
        const auto url = pf::Url::fromString(key);
        const auto path = pathForUniqueFileWithExtension(url ? cachedResourceExtension(*url) : std::string());
        if (auto status = pf::FileIO::writeAtomically(path, std::span<const std::uint8_t>(body.data(), body.size()));
            !status) {
            MVLogWarning("Could not store resource downloaded from '%s' at '%s': %s", key.c_str(), path.c_str(),
                         status.error().description().c_str());
            // A body that could not be written gets no change, so an earlier entry for that URL
            // stays as it was. The caller of the fetch still receives the body from memory.
            continue;
        }
        changes[key] = path.filename().string();
    }
    updateIndex(changes);
}

void QVCachedRemoteResourcesProvider::storeLocalCopiesOfTemporaryFiles(
    const QVResourcesMap<std::shared_ptr<QVFilePath>>& files) {
    std::map<std::string, std::optional<std::string>> changes;
    for (const auto& [key, file] : files) {
        const auto source = file ? file->path() : std::nullopt;
        if (!source) continue;
        const auto url = pf::Url::fromString(key);
        const auto path = pathForUniqueFileWithExtension(url ? cachedResourceExtension(*url) : std::string());
        std::error_code ec;
        // A hard link gives the stored copy its own name for the same data, so nothing is copied
        // and the file remains when the temporary name is deleted.
        std::filesystem::create_hard_link(*source, path, ec);
        if (ec) {
            // Across file systems (tmp on tmpfs, say) a link cannot be made: copy instead.
            std::error_code copyError;
            std::filesystem::copy_file(*source, path, copyError);
            if (copyError) {
                // A failed copy may leave a partial file that no entry would name, so it is
                // removed before moving on to the next resource.
                std::filesystem::remove(path, copyError);
                MVLogWarning("Could not create hard link for resource downloaded from '%s' at '%s': %s", key.c_str(),
                             path.c_str(), ec.message().c_str());
                continue;
            }
        }
        changes[key] = path.filename().string();
    }
    updateIndex(changes);
}

// Local copies are read on the calling thread before this returns. The inner provider is called
// even when nothing is missing, so the result comes through the same completion in both cases. If
// the download fails, the whole fetch fails and the copies found locally are not delivered.
std::shared_ptr<QVResourcesFetchReceipt> QVCachedRemoteResourcesProvider::fetchResources(
    const std::vector<pf::Url>& urls, QVResourcesDataCompletion completion) {
    MVParameterAssert(completion, "completion");
    auto local = std::make_shared<QVResourcesMap<pf::Data>>();
    std::vector<pf::Url> missing;
    for (const auto& url : urls) {
        // A repeated URL that was already served from its copy is not read twice.
        if (local->count(url.absoluteString())) continue;
        if (auto data = loadLocalCopyOfDataForResourceInURL(url)) {
            (*local)[url.absoluteString()] = std::move(*data);
        } else {
            missing.push_back(url);
        }
    }
    std::weak_ptr<QVCachedRemoteResourcesProvider> weak = weak_from_this();
    return provider_->fetchResources(
        missing, [weak, local, completion = std::move(completion)](pf::Result<QVResourcesMap<pf::Data>> result) {
            if (!result) {
                completion(result.error());
                return;
            }
            // Storing comes before the loop below, which moves the bodies out of the result and
            // would leave nothing to write.
            if (auto self = weak.lock()) self->storeLocalCopies(*result);
            for (auto& [key, body] : *result) (*local)[key] = std::move(body);
            completion(std::move(*local));
        });
}

// Looks in three places in turn. With A in the image cache, B stored on disk and C nowhere,
// fetchResources gets B and C, reads B from its copy and downloads C; both are then decoded and
// joined with A. Without an image cache, every URL takes the longer way.
std::shared_ptr<QVResourcesFetchReceipt> QVCachedRemoteResourcesProvider::fetchImages(
    const std::vector<pf::Url>& urls, QVResourcesImagesCompletion completion) {
    MVParameterAssert(completion, "completion");
    auto cached = std::make_shared<QVResourcesMap<std::shared_ptr<pf::Image>>>();
    std::vector<pf::Url> missing;
    for (const auto& url : urls) {
        auto image = imageCache_ ? imageCache_->cachedImageForURL(url) : nullptr;
        if (image) {
            (*cached)[url.absoluteString()] = std::move(image);
        } else {
            missing.push_back(url);
        }
    }
    std::weak_ptr<QVCachedRemoteResourcesProvider> weak = weak_from_this();
    // The loader and the image cache are captured on their own so that decoding still works when
    // the provider itself is gone by then.
    auto loader = imageLoader_;
    auto imageCache = imageCache_;
    return fetchResources(missing, [weak, loader, imageCache, cached, completion = std::move(completion)](
                                       pf::Result<QVResourcesMap<pf::Data>> result) {
        if (!result) {
            completion(result.error());
            return;
        }
        std::vector<pf::Error> errors;
        std::map<std::string, std::optional<std::string>> undecodable;
        // One undecodable body fails the whole fetch, but the loop goes on so that the error lists
        // all of them. Images that did decode have been offered to the image cache by then, which
        // can spare a repeated fetch the work.
        for (const auto& [key, body] : *result) {
            auto decoded = QVRemoteResourcesProvider::decodeImage(body, *loader);
            if (!decoded) {
                errors.push_back(QVRemoteResourcesProvider::undecodableImageError(key, decoded.error()));
                undecodable[key] = std::nullopt;
                continue;
            }
            auto image = std::move(decoded).value();
            if (imageCache) imageCache->cacheImage(image, *pf::Url::fromString(key));
            (*cached)[key] = std::move(image);
        }
        if (!errors.empty()) {
            // A copy that is no image would fail every later fetch: it goes, so the next one downloads.
            if (auto self = weak.lock()) self->updateIndex(undecodable);
            completion(qv_errorWithCodeUnderlyingErrors(QVErrorCodeLoadingFailed, errors));
            return;
        }
        completion(std::move(*cached));
    });
}

// Hands out the path of the stored copy itself when there is one, without loading its contents.
std::shared_ptr<QVResourcesFetchReceipt> QVCachedRemoteResourcesProvider::fetchResourcesAndStoreTemporarily(
    const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) {
    MVParameterAssert(completion, "completion");
    auto local = std::make_shared<QVResourcesMap<std::shared_ptr<QVFilePath>>>();
    std::vector<pf::Url> missing;
    for (const auto& url : urls) {
        const auto path = resourceLocalPathForKey(url);
        std::error_code ec;
        // An entry whose file is missing is treated as not stored. It needs no removal here: a
        // successful download replaces it with the new name.
        if (path && std::filesystem::is_regular_file(*path, ec)) {
            (*local)[url.absoluteString()] = QVFilePath::filePathWithPath(path->string());
        } else {
            missing.push_back(url);
        }
    }
    std::weak_ptr<QVCachedRemoteResourcesProvider> weak = weak_from_this();
    return provider_->fetchResourcesAndStoreTemporarily(
        missing, [weak, local, completion = std::move(completion)](
                     pf::Result<QVResourcesMap<std::shared_ptr<QVFilePath>>> result) {
            if (!result) {
                completion(result.error());
                return;
            }
            // Must run before the next loop: once moved from, the file pointers are null and would
            // be skipped, leaving nothing stored.
            if (auto self = weak.lock()) self->storeLocalCopiesOfTemporaryFiles(*result);
            for (auto& [key, file] : *result) (*local)[key] = std::move(file);
            completion(std::move(*local));
        });
}

// The next fetch of this URL downloads it again. Without an entry it returns early, which avoids a
// needless log line and index write.
void QVCachedRemoteResourcesProvider::discardUnplayableClip(const pf::Url& url) {
    // Clips are downloaded to files, past the HTTP response cache: the copy here is the only one.
    if (!resourceLocalPathForKey(url)) return;
    MVLogInfo("Dropping the stored copy of '%s': it does not play", url.absoluteString().c_str());
    updateIndex({{url.absoluteString(), std::nullopt}});
}

// Holds the lock from reading the index to removing its key, so no entry can be added in between
// and then be lost while its file stays. It therefore uses readIndexLocked directly; updateIndex
// or resourceLocalPathForKey would block on the same mutex. The folder itself and the in-memory
// image cache are left alone.
void QVCachedRemoteResourcesProvider::purgeCachedResources() {
    std::lock_guard guard(*indexLock_);
    for (const auto& [url, name] : readIndexLocked()) {
        const auto path = localStoragePath() / name;
        std::error_code ec;
        if (!std::filesystem::remove(path, ec) && ec)
            MVLogWarning("Could not remove locally stored resource at '%s': %s", path.c_str(), ec.message().c_str());
    }
    // The key is removed even if some files could not be deleted. Should this removal fail, the
    // leftover entries name missing files, which the fetch methods treat as not stored.
    if (auto status = storage_->removeObjectForKey(keyForRemoteResourcesStorage()); !status)
        MVLogWarning("Could not remove the index of remote resources '%s': %s", identifier().c_str(),
                     status.error().description().c_str());
}
