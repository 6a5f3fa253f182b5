/*
 * Translates between the relative names that help uses and the absolute URLs of the cached
 * provider behind it. A fetch resolves its names against base_, passes the absolute URLs on and
 * wraps the completion in remapping(), which resolves each name again to find its result and files
 * that under the caller's name. Both directions go through remoteURLFromURL(), and results are
 * found only as long as they agree.
 */
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"

#include <cstdlib>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVURLImageCache.h"
#include "platform/foundation/Bundle.h"

pf::Url QVHelpRemoteResourcesProvider::defaultServerURL() {
    // An empty variable counts as unset, and a value that does not parse is logged and passed over
    // for the shipped folder.
    if (const char* configured = std::getenv(ServerURLEnvironmentVariable); configured && *configured) {
        if (auto url = pf::Url::fromString(configured)) return *url;
        MVLogWarning("Ignoring the help server URL '%s': it is not a URL", configured);
    }
    const auto folder = pf::Bundle::main().path() / "help" / "v1.2.5";
    // The closing slash matters: a.png resolved against help/v1.2.5/ stays in that folder, while
    // without the slash it would replace the last segment and give help/a.png.
    return *pf::Url::fromUnescapedString("file://" + folder.lexically_normal().string() + "/");
}

// The image cache is declared before the provider, so it exists when the provider is made with it.
// base_ gets a closing slash when its path lacks one, /help becoming /help/; a URL with a query or
// fragment is left alone, since the slash would land there and not in the path.
QVHelpRemoteResourcesProvider::QVHelpRemoteResourcesProvider(const pf::Url& serverURL,
                                                             std::shared_ptr<QVStorageManager> storage)
    : imageCache_(std::make_shared<QVURLImageCache>()),
      provider_(QVCachedRemoteResourcesProvider::make("help", serverURL, true, imageCache_, std::move(storage))),
      base_(serverURL) {
    // Relative names resolve inside the server path, as the client itself resolves them.
    if (!base_.encodedPath().empty() && base_.encodedPath().back() != '/')
        if (auto fixed = pf::Url::fromString(base_.absoluteString() + "/"); fixed && !base_.query() && !base_.fragment())
            base_ = *fixed;
}

pf::Url QVHelpRemoteResourcesProvider::remoteURLFromURL(const pf::Url& url) const {
    MVParameterAssert(url.scheme().empty() && !url.hasAuthority() && !url.port(),
                      "Expecting a url with only a path component");
    return url.resolvedAgainst(base_);
}

std::vector<pf::Url> QVHelpRemoteResourcesProvider::URLsRelativeToServerURL(const std::vector<pf::Url>& urls) const {
    std::vector<pf::Url> remote;
    remote.reserve(urls.size());
    for (const auto& url : urls) remote.push_back(remoteURLFromURL(url));
    return remote;
}

template <class T>
std::function<void(pf::Result<QVResourcesMap<T>>)> QVHelpRemoteResourcesProvider::remapping(
    const std::vector<pf::Url>& urls, std::function<void(pf::Result<QVResourcesMap<T>>)> completion) {
    MVParameterAssert(completion, "completion");
    std::weak_ptr<QVHelpRemoteResourcesProvider> weak = weak_from_this();
    return [weak, urls, completion = std::move(completion)](pf::Result<QVResourcesMap<T>> result) {
        auto self = weak.lock();
        // An error of the fetch is passed on even when the provider is gone; only a good result is
        // replaced by a cancellation.
        if (!result || !self) {
            completion(result ? pf::Result<QVResourcesMap<T>>(qv_errorWithCode(QVErrorCodeCancelled, std::nullopt))
                              : pf::Result<QVResourcesMap<T>>(result.error()));
            return;
        }
        QVResourcesMap<T> remapped;
        // Walks the caller's names, not the results, so two names that resolve to one URL both get
        // its value. A name without a result is logged and left out, and the completion still
        // reports success with fewer entries.
        for (const auto& url : urls) {
            const auto remote = self->remoteURLFromURL(url);
            auto it = result->find(remote.absoluteString());
            if (it == result->end()) {
                MVLogWarning("Could not remap resource '%s': results dictionary does not contain '%s'",
                             url.absoluteString().c_str(), remote.absoluteString().c_str());
                continue;
            }
            remapped[url.absoluteString()] = it->second;
        }
        completion(std::move(remapped));
    };
}

std::shared_ptr<QVResourcesFetchReceipt> QVHelpRemoteResourcesProvider::fetchResources(
    const std::vector<pf::Url>& urls, QVResourcesDataCompletion completion) {
    auto remote = URLsRelativeToServerURL(urls);
    return provider_->fetchResources(remote, remapping<pf::Data>(urls, std::move(completion)));
}

std::shared_ptr<QVResourcesFetchReceipt> QVHelpRemoteResourcesProvider::fetchImages(
    const std::vector<pf::Url>& urls, QVResourcesImagesCompletion completion) {
    auto remote = URLsRelativeToServerURL(urls);
    return provider_->fetchImages(remote, remapping<std::shared_ptr<pf::Image>>(urls, std::move(completion)));
}

std::shared_ptr<QVResourcesFetchReceipt> QVHelpRemoteResourcesProvider::fetchResourcesAndStoreTemporarily(
    const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) {
    auto remote = URLsRelativeToServerURL(urls);
    return provider_->fetchResourcesAndStoreTemporarily(
        remote, remapping<std::shared_ptr<QVFilePath>>(urls, std::move(completion)));
}

void QVHelpRemoteResourcesProvider::discardUnplayableClip(const pf::Url& url) {
    // Tested first because remoteURLFromURL() asserts on such URLs; here they are ignored.
    if (!url.scheme().empty() || url.hasAuthority() || url.port()) return;
    provider_->discardUnplayableClip(remoteURLFromURL(url));
}

pf::Error QVHelpRemoteResourcesProvider::unplayableClipError(const pf::Url& url, const std::string& cause) const {
    if (!url.scheme().empty() || url.hasAuthority() || url.port())
        return QVResourcesProvider::unplayableClipError(url, cause);
    return provider_->unplayableClipError(remoteURLFromURL(url), cause);
}
