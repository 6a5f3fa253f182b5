#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/help/resources/QVResourcesProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"

class QVHelpRemoteResourcesProvider;
class QVStorageManager;

// Downloads the media of every feature's help document, one document after the other in the
// order of the feature registry, and records each document whose media are all on disk in the
// store ("PrefetchedHelpResourcesOfDocuments"); recorded documents are skipped by later runs.
// A document that fails (its media do not download, or the document itself does not load) is
// logged, announced with a QVHelpRemoteResourcesPrefetchEvent and left unrecorded; the run goes
// on and completes with error code 1 listing the failures. A cancelled document fetch, or a
// prefetcher that is gone, ends the run with code 0. Main thread only.
class QVHelpRemoteResourcesPrefetcher : public std::enable_shared_from_this<QVHelpRemoteResourcesPrefetcher> {
public:
    using Completion = std::function<void(bool success, const std::optional<pf::Error>& error)>;
    using ProviderFactory = std::function<std::shared_ptr<QVHelpRemoteResourcesProvider>()>;

    // Providers come from `factory` (a new help provider on the default server when none); the
    // store from the default injector when none is given.
    explicit QVHelpRemoteResourcesPrefetcher(ProviderFactory factory = nullptr,
                                             std::shared_ptr<QVStorageManager> storage = nullptr,
                                             pf::Bundle bundle = pf::Bundle::main());
    ~QVHelpRemoteResourcesPrefetcher();

    void prefetchHelpResourcesForAllFeaturesWithCompletion(Completion completion);
    bool didPrefetchHelpResourcesForHelpDocumentNamed(const std::string& name);

    // The document of each feature type value, in registry order.
    static const std::map<std::uint64_t, std::string>& helpDocumentsForFeatureTypes();

private:
    void prefetchHelpResourcesForFeatureTypes(std::vector<std::uint64_t> types, std::vector<pf::Error> previousErrors,
                                              Completion completion);
    void prefetchHelpResourcesForHelpDocumentNamed(const std::string& name,
                                                   std::function<void(bool, std::optional<pf::Error>)> completion);
    static void finish(bool success, std::vector<pf::Error> errors, const Completion& completion);

    ProviderFactory factory_;
    std::shared_ptr<QVStorageManager> storage_;
    pf::Bundle bundle_;
    std::shared_ptr<QVHelpRemoteResourcesProvider> currentProvider_;
    std::shared_ptr<QVResourcesFetchReceipt> currentFetchReceipt_;
};
