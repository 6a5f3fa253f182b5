/*
 * Fetches a list of URLs as one unit that succeeds or fails as a whole. join() starts a download
 * for each URL, gathers bodies and errors under one lock and, when the last has ended, delivers
 * either a map keyed by absolute URL or a single error. The public fetches differ in what they put
 * around it: plain bytes in memory, bytes decoded into images afterwards, or temporary files that
 * are removed once the completion returns. The error helpers word a failure differently for
 * shipped files than for a remote server.
 */
#include "app/help/resources/QVRemoteResourcesProvider.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVURLSessionTaskFetchReceiptAdapter.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Uuid.h"
#include "platform/network/HttpResponseCache.h"
#include "platform/runtime/Injector.h"

namespace {

std::string remoteResourcesPathExtension(const pf::Url& url) {
    const std::string last = url.lastPathComponent();
    const auto dot = last.rfind('.');
    // Only the last dot counts, so a.tar.gz gives gz; a name whose only dot comes first, such as
    // .png, gives nothing.
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

}  // namespace

QVRemoteResourcesProvider::QVRemoteResourcesProvider(std::string identifier, const pf::Url& serverURL)
    : identifier_(std::move(identifier)), serverURL_(serverURL) {
    auto injector = pf::Injector::defaultInjector();
    imageLoader_ = injector ? injector->get<MVImageLoader>() : nullptr;
    // Steps in when there is no injector or it has no loader to give.
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
}

// The values are read when a fetch starts, so a change affects later fetches and not those under
// way.
void QVRemoteResourcesProvider::setTimeouts(double connectSeconds, double stallSeconds) {
    connectTimeout_ = connectSeconds;
    stallTimeout_ = stallSeconds;
}

pf::HttpSessionConfiguration QVRemoteResourcesProvider::sessionConfiguration(std::uint64_t maximumBodyBytes) const {
    pf::HttpSessionConfiguration configuration;
    configuration.connectTimeout = connectTimeout_;
    configuration.stallTimeout = stallTimeout_;
    configuration.maximumBodyBytes = maximumBodyBytes;
    configuration.cache = pf::HttpResponseCache::sharedNamed(identifier_);
    return configuration;
}

pf::Error QVRemoteResourcesProvider::shippedCopyError(const std::string& key, const pf::Error& error) {
    // The application's own copy of a server (a file:// address into its resources) is a shipped
    // file: one that is not there is refused as every shipped file is, naming it.
    const auto url = pf::Url::fromString(key);
    if (!url || url->scheme() != "file") return error;
    std::error_code ec;
    // A file that exists keeps its original error. The error_code form does not throw and answers
    // false when the path cannot be examined, so such a file is reported as missing too.
    if (std::filesystem::exists(url->path(), ec)) return error;
    return mv_missingResourceError(std::filesystem::path(url->path()).filename().string());
}

pf::Error QVRemoteResourcesProvider::undecodableImageError(const std::string& key, const std::string& cause) {
    const auto url = pf::Url::fromString(key);
    if (url && url->scheme() == "file") return mv_damagedResourceError(url->path(), cause);
    // The cause completes this sentence, which is why decodeImage() returns phrases and not whole
    // messages.
    return qv_unusableMediumError(key, "The picture from '" + key + "' cannot be shown: " + cause);
}

pf::Error QVRemoteResourcesProvider::unplayableClipError(const pf::Url& url, const std::string& cause) const {
    if (url.scheme() == "file") return mv_damagedResourceError(url.path(), cause);
    return QVResourcesProvider::unplayableClipError(url, cause);
}

pf::Result<std::shared_ptr<pf::Image>, std::string> QVRemoteResourcesProvider::decodeImage(
    const pf::Data& data, const MVImageLoader& loader) {
    // The size comes from the data before the loader decodes anything, so an oversized picture is
    // turned away without the cost of decoding it.
    const auto size = MVImageSource::pixelSizeWithData(data.data(), data.size());
    if (!size) return std::string("it is no picture Quarvel can read (JPEG, PNG or TIFF)");
    const auto [width, height] = *size;
    if (width == 0 || height == 0) return std::string("its header gives it no pixels");
    // The area is checked as well as the sides, since two long sides multiply. The cast keeps the
    // product in 64 bits: 70000 by 70000 would be 4900000000, more than 32 bits hold.
    if (width > MaximalImageSide || height > MaximalImageSide ||
        static_cast<std::uint64_t>(width) * height > MaximalImagePixels)
        return "it is " + std::to_string(width) + " by " + std::to_string(height) +
               " pixels, more than a picture of help or a tutorial may have";
    auto image = loader.decodedImageWithData(data);
    if (!image) return mv_resourceRefusalCause(image.error());
    // A null image that comes without an error is refused too, so a success carries a real
    // picture.
    if (!*image) return std::string("it cannot be read");
    return std::move(image).value();
}

std::shared_ptr<QVResourcesFetchReceipt> QVRemoteResourcesProvider::fetchResources(const std::vector<pf::Url>& urls,
                                                                                   QVResourcesDataCompletion completion) {
    return fetch(urls, MaximalDataBytes, std::move(completion));
}

std::shared_ptr<QVResourcesFetchReceipt> QVRemoteResourcesProvider::fetch(const std::vector<pf::Url>& urls,
                                                                          std::uint64_t maximumBodyBytes,
                                                                          QVResourcesDataCompletion completion) {
    MVParameterAssert(completion, "completion");
    return join<pf::Data>(
        urls, maximumBodyBytes,
        [](pf::HttpSession& session, const std::string& key, std::function<void(pf::Data)> arrived,
           pf::HttpSession::Failure failed) {
            return session.get(
                key, [arrived](const std::shared_ptr<pf::HttpTask>&, pf::Data body) { arrived(std::move(body)); },
                std::move(failed));
        },
        [](pf::Data&) {}, std::move(completion));
}

// Calls the completion once, after the last download has ended. startOne has to see to it that
// exactly one of its two callbacks runs, once: a missing call leaves pending above zero and the
// completion never runs. discard releases a body that will not be delivered.
template <class T>
std::shared_ptr<QVResourcesFetchReceipt> QVRemoteResourcesProvider::join(
    const std::vector<pf::Url>& urls, std::uint64_t maximumBodyBytes, Starter<T> startOne,
    std::function<void(T&)> discard, std::function<void(pf::Result<QVResourcesMap<T>>)> completion) {
    struct Join {
        std::mutex lock;
        std::size_t pending = 0;
        QVResourcesMap<T> bodies;
        // In completion order, as the downloads end.
        std::vector<pf::Error> errors;
        std::weak_ptr<QVURLSessionTaskFetchReceiptAdapter> receipt;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::function<void(pf::Result<QVResourcesMap<T>>)> completion;
    };
    auto join = std::make_shared<Join>();
    // Set to the full count before the first download starts, so one that ends early cannot bring
    // it to zero.
    join->pending = urls.size();
    join->completion = std::move(completion);
    auto finish = [join, discard] {
        std::vector<pf::Error> errors;
        QVResourcesMap<T> bodies;
        {
            std::lock_guard guard(join->lock);
            errors = join->errors;
            bodies = std::move(join->bodies);
        }
        if (auto receipt = join->receipt.lock()) receipt->markCompleted();
        // Moved out so that what the completion captured is freed when this function ends, even
        // while download callbacks still hold the join.
        auto completion = std::move(join->completion);
        // A fetch cancelled before its outcome arrives here ends as cancelled, even where every
        // download had ended on the network thread in the meantime.
        const bool cancelledByCaller = join->cancelled && join->cancelled->load();
        if (errors.empty() && !cancelledByCaller) {
            completion(std::move(bodies));
            return;
        }
        // What arrived of a fetch that failed is let go (a download's file is removed).
        for (auto& [key, body] : bodies) discard(body);
        // One cancelled download makes the whole fetch count as cancelled: two time-outs and one
        // cancellation give the cancelled code, with all three errors underneath.
        bool cancelled = cancelledByCaller;
        for (const auto& error : errors)
            cancelled = cancelled || (error.domain() == pf::URLErrorDomain && error.code() == pf::URLErrorCancelled);
        completion(qv_errorWithCodeUnderlyingErrors(cancelled ? QVErrorCodeCancelled : QVErrorCodeLoadingFailed, errors));
    };
    // With no download there is nobody to call leave(), so the empty result is posted to the main
    // queue here.
    if (urls.empty()) {
        auto receipt = QVURLSessionTaskFetchReceiptAdapter::make({});
        pf::DispatchQueue::main()->async(finish);
        return receipt;
    }
    pf::HttpSession session(serverURL_, sessionConfiguration(maximumBodyBytes));
    std::vector<std::shared_ptr<pf::HttpTask>> tasks;
    tasks.reserve(urls.size());
    for (const auto& url : urls) {
        const std::string key = url.absoluteString();
        // Every callback of the client runs on the main queue; the last one joins the results.
        auto leave = [join, finish] {
            bool last = false;
            {
                std::lock_guard guard(join->lock);
                last = --join->pending == 0;
            }
            // Called after the lock is released, because finish() takes the same mutex and would
            // deadlock.
            if (last) finish();
        };
        tasks.push_back(startOne(
            session, key,
            [join, key, leave, discard](T body) {
                {
                    std::lock_guard guard(join->lock);
                    // The same URL asked twice keeps the body that came last.
                    auto [kept, added] = join->bodies.try_emplace(key, std::move(body));
                    // try_emplace leaves body untouched when the key is taken, so it can still be
                    // moved in below. The older value is discarded first; for a file this removes
                    // it from disk.
                    if (!added) {
                        discard(kept->second);
                        kept->second = std::move(body);
                    }
                }
                leave();
            },
            [join, key, leave](const std::shared_ptr<pf::HttpTask>&, const pf::Error& error) {
                {
                    std::lock_guard guard(join->lock);
                    join->errors.push_back(QVRemoteResourcesProvider::shippedCopyError(key, error));
                }
                leave();
            }));
    }
    auto receipt = QVURLSessionTaskFetchReceiptAdapter::make(std::move(tasks));
    // Held weakly, because the receipt is made from the tasks whose callbacks hold the join, and a
    // strong pointer could close a circle. When the fetch is started on the main queue, this and
    // the flag below are set before any callback can run.
    join->receipt = receipt;
    join->cancelled = receipt->cancelled();
    return receipt;
}

std::shared_ptr<QVResourcesFetchReceipt> QVRemoteResourcesProvider::fetchImages(const std::vector<pf::Url>& urls,
                                                                                QVResourcesImagesCompletion completion) {
    MVParameterAssert(completion, "completion");
    // The loader is captured by itself, so decoding does not need this provider to be alive.
    auto loader = imageLoader_;
    return fetch(urls, MaximalImageBytes,
                 [loader, completion = std::move(completion)](pf::Result<QVResourcesMap<pf::Data>> result) {
                     if (!result) {
                         completion(result.error());
                         return;
                     }
                     QVResourcesMap<std::shared_ptr<pf::Image>> images;
                     for (const auto& [key, body] : *result) {
                         auto image = decodeImage(body, *loader);
                         if (!image) {
                             // One picture that does not decode fails the whole fetch, and the
                             // images decoded before it are dropped.
                             completion(undecodableImageError(key, image.error()));
                             return;
                         }
                         images[key] = std::move(image).value();
                     }
                     completion(std::move(images));
                 });
}

std::shared_ptr<QVResourcesFetchReceipt> QVRemoteResourcesProvider::fetchResourcesAndStoreTemporarily(
    const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) {
    MVParameterAssert(completion, "completion");
    // Each body is written to its temporary file as it arrives, so that a large one (or a server
    // that never ends one) costs disk up to the cap and no memory beyond the client's buffers.
    const auto removeFile = [](const std::shared_ptr<QVFilePath>& file) {
        const auto path = file ? file->path() : std::nullopt;
        std::error_code ec;
        // A receiver may have moved the file away: remove() then returns false with no error set,
        // and nothing is logged.
        if (path && !std::filesystem::remove(*path, ec) && ec)
            MVLogWarning("Could not remove temporarily stored file '%s': %s", path->c_str(), ec.message().c_str());
    };
    return join<std::shared_ptr<QVFilePath>>(
        urls, MaximalTemporaryFileBytes,
        [](pf::HttpSession& session, const std::string& key, std::function<void(std::shared_ptr<QVFilePath>)> arrived,
           pf::HttpSession::Failure failed) {
            const auto url = pf::Url::fromString(key);
            // A fresh UUID keeps downloads of the same name apart; the extension is kept, so
            // clip.mp4 is stored as the UUID followed by .mp4.
            std::string name = pf::Uuid().string();
            if (const auto extension = url ? remoteResourcesPathExtension(*url) : std::string(); !extension.empty())
                name += "." + extension;
            auto file = QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary, name);
            const auto path = file->path();
            std::error_code ec;
            if (path) std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
            return session.download(
                key, path.value_or(std::string()),
                [file, arrived](const std::shared_ptr<pf::HttpTask>&, const std::string&) { arrived(file); },
                std::move(failed));
        },
        removeFile,
        [completion = std::move(completion), removeFile](pf::Result<QVResourcesMap<std::shared_ptr<QVFilePath>>> result) {
            // Nothing to remove here: join() has already discarded the files that arrived for a
            // failed fetch.
            if (!result) {
                completion(result.error());
                return;
            }
            // Copies the shared pointers before the map is moved out. The files stay in place only
            // while the completion runs, so a receiver that wants one has to move or copy it
            // before returning.
            const auto files = *result;
            completion(std::move(*result));
            for (const auto& [key, file] : files) removeFile(file);
        });
}
