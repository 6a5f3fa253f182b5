#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/help/resources/QVCachedRemoteResourcesProvider.h"
#include "app/help/resources/QVRemoteResourcesProvider.h"
#include "app/tutorials/catalog/QVTutorialsProvider.h"

class QVStorageManager;

// The tutorials provider over the tutorials server: the catalog "tutorials-<language>.json" comes
// through a plain provider "tutorials catalog" (only the HTTP response cache), the pictures through
// a cached provider "tutorials" whose copies live in Caches. Catalogs are parsed with the server's
// URL policy (QVTutorialsURLPolicy), and picture requests outside that policy are refused (code 5)
// without a download. Bodies keep the size and pixel caps of the resource providers.
//
// The server is configuration: QUARVEL_TUTORIALS_SERVER_URL names one (https, or http on a loopback
// host), else it is the shipped folder "tutorials/v1.2.8/" of the bundle as a file URL, so the
// tutorials work offline. QUARVEL_TUTORIALS_ALLOWED_HOSTS (comma-separated) lists the https hosts
// from which absolute picture addresses are accepted; by default the server's own host.
class QVRemoteTutorialsProvider : public QVTutorialsProvider,
                                  public std::enable_shared_from_this<QVRemoteTutorialsProvider> {
public:
    static constexpr const char* ServerURLEnvironmentVariable = "QUARVEL_TUTORIALS_SERVER_URL";
    static constexpr const char* AllowedHostsEnvironmentVariable = "QUARVEL_TUTORIALS_ALLOWED_HOSTS";
    static constexpr const char* CatalogProviderIdentifier = "tutorials catalog";
    static constexpr const char* ImagesProviderIdentifier = "tutorials";

    static pf::Url defaultServerURL();
    static std::set<std::string> defaultAllowedHosts(const pf::Url& serverURL);

    explicit QVRemoteTutorialsProvider(const pf::Url& serverURL = defaultServerURL(),
                                       std::shared_ptr<QVStorageManager> storage = nullptr);
    QVRemoteTutorialsProvider(const pf::Url& serverURL, std::set<std::string> allowedHosts,
                              std::shared_ptr<QVStorageManager> storage);

    const pf::Url& tutorialsServer() const { return policy_.serverURL; }
    const QVTutorialsURLPolicy& urlPolicy() const { return policy_; }
    // Made on first use.
    QVRemoteResourcesProvider& catalogProvider();
    QVCachedRemoteResourcesProvider& imagesProvider();

    static std::string catalogModelPathWithLanguage(const std::string& language);
    pf::Url catalogURLWithLanguage(const std::string& language) const;
    pf::Result<std::shared_ptr<QVTutorialsCatalog>> catalogModelFromData(const pf::Data& data) const;

    std::shared_ptr<QVResourcesFetchReceipt> fetchTutorialsCatalogWithPreferredLanguage(
        const std::string& language, QVTutorialsCatalogCompletion completion) override;
    std::shared_ptr<QVResourcesFetchReceipt> fetchTutorialImages(const std::vector<pf::Url>& urls,
                                                                 QVTutorialImagesCompletion completion) override;

private:
    QVTutorialsURLPolicy policy_;
    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<QVRemoteResourcesProvider> catalogProvider_;
    std::shared_ptr<QVCachedRemoteResourcesProvider> imagesProvider_;
};
