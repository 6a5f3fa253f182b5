#pragma once

#include <memory>

#include "app/help/resources/QVCachedRemoteResourcesProvider.h"

class QVStorageManager;

// The resources provider of help media. Callers pass relative resource names (URLs with a path
// only); they are resolved against the help server path and fetched through a persistent cached
// provider "help" with an image cache of its own, and the results come back keyed by the relative
// names the caller passed. A URL with a scheme, a host or a port is a caller's error (parameter
// assertion); help documents are validated for that when they load.
//
// The default server is the shipped media folder "help/v1.2.5/" of the bundle, read as file URLs
// through the same client, so help needs no network; the environment variable
// QUARVEL_HELP_SERVER_URL names another server (https, or http on a loopback host).
class QVHelpRemoteResourcesProvider : public QVResourcesProvider,
                                      public std::enable_shared_from_this<QVHelpRemoteResourcesProvider> {
public:
    static constexpr const char* ServerURLEnvironmentVariable = "QUARVEL_HELP_SERVER_URL";
    static pf::Url defaultServerURL();

    explicit QVHelpRemoteResourcesProvider(const pf::Url& serverURL = defaultServerURL(),
                                           std::shared_ptr<QVStorageManager> storage = nullptr);

    const pf::Url& serverURL() const { return provider_->serverURL(); }
    QVCachedRemoteResourcesProvider& provider() { return *provider_; }

    std::shared_ptr<QVResourcesFetchReceipt> fetchResources(const std::vector<pf::Url>& urls,
                                                            QVResourcesDataCompletion completion) override;
    std::shared_ptr<QVResourcesFetchReceipt> fetchImages(const std::vector<pf::Url>& urls,
                                                         QVResourcesImagesCompletion completion) override;
    std::shared_ptr<QVResourcesFetchReceipt> fetchResourcesAndStoreTemporarily(
        const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) override;
    // Names the clip by the URL fetched for the relative name (the shipped file by its name).
    pf::Error unplayableClipError(const pf::Url& url, const std::string& cause) const override;
    // Lets the cached copy of the clip fetched for the relative name go.
    void discardUnplayableClip(const pf::Url& url) override;

    // The URL fetched for a relative name: the name resolved against the server URL.
    pf::Url remoteURLFromURL(const pf::Url& url) const;

private:
    std::vector<pf::Url> URLsRelativeToServerURL(const std::vector<pf::Url>& urls) const;
    template <class T>
    std::function<void(pf::Result<QVResourcesMap<T>>)> remapping(const std::vector<pf::Url>& urls,
                                                                  std::function<void(pf::Result<QVResourcesMap<T>>)> completion);

    std::shared_ptr<QVURLImageCache> imageCache_;
    std::shared_ptr<QVCachedRemoteResourcesProvider> provider_;
    pf::Url base_;
};
