/*
 * Works through the feature types one document at a time. The public entry turns the registry into
 * a list of type values; prefetchHelpResourcesForFeatureTypes picks the next document still to
 * fetch, and the completion of that fetch calls it again with the remaining types and the errors
 * so far. The store carries progress from run to run, while errors travel through the calls until
 * finish() makes one result of them. The object has to be owned by a shared_ptr, because each step
 * finds it again through weak_from_this().
 */
#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVHelpRemoteResourcesPrefetchEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/help/documents/QVHelpDocument.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"

QVHelpRemoteResourcesPrefetcher::QVHelpRemoteResourcesPrefetcher(ProviderFactory factory,
                                                                 std::shared_ptr<QVStorageManager> storage,
                                                                 pf::Bundle bundle)
    : factory_(std::move(factory)), storage_(std::move(storage)), bundle_(std::move(bundle)) {
    auto injector = pf::Injector::defaultInjector();
    if (!storage_ && injector) storage_ = injector->get<QVStorageManager>();
    MVParameterAssert(storage_ != nullptr, "storageManager");
    if (!factory_) {
        // A local copy lets the default factory share the store without capturing this.
        auto store = storage_;
        factory_ = [store] { return std::make_shared<QVHelpRemoteResourcesProvider>(
                                 QVHelpRemoteResourcesProvider::defaultServerURL(), store); };
    }
}

QVHelpRemoteResourcesPrefetcher::~QVHelpRemoteResourcesPrefetcher() {
    // The completion of the cancelled fetch finds its weak pointer expired and ends the run as
    // cancelled.
    if (currentFetchReceipt_) currentFetchReceipt_->cancel();
}

const std::map<std::uint64_t, std::string>& QVHelpRemoteResourcesPrefetcher::helpDocumentsForFeatureTypes() {
    // Built once, on first use. Types without a help document get no entry, so a lookup that
    // misses means there is nothing to fetch. The map sorts by type value; the order of a run
    // comes from the list of types instead.
    static const auto table = [] {
        std::map<std::uint64_t, std::string> documents;
        for (const auto& type : QVFeatureType::fields())
            if (auto name = type.helpDocumentName()) documents[type.value()] = *name;
        return documents;
    }();
    return table;
}

bool QVHelpRemoteResourcesPrefetcher::didPrefetchHelpResourcesForHelpDocumentNamed(const std::string& name) {
    const pf::Value stored = storage_->objectForKeyedSubscript(qv_keyForPrefetchedHelpResourcesOfDocuments());
    // The names are accepted as a set or as an array; a missing value or one of another kind
    // counts as nothing prefetched.
    if (const auto* set = stored.asSet()) return set->contains(pf::Value(name));
    if (const auto* array = stored.asArray())
        for (const auto& value : *array)
            if (value == pf::Value(name)) return true;
    return false;
}

void QVHelpRemoteResourcesPrefetcher::prefetchHelpResourcesForAllFeaturesWithCompletion(Completion completion) {
    MVParameterAssert(completion, "completion");
    std::vector<std::uint64_t> types;
    for (const auto& type : QVFeatureType::fields()) types.push_back(type.value());
    prefetchHelpResourcesForFeatureTypes(std::move(types), {}, std::move(completion));
}

// Makes the single result of a run. A lone cancellation is passed on unwrapped, so that callers
// can tell it from a failure; two failed documents give one loading error with both underneath.
void QVHelpRemoteResourcesPrefetcher::finish(bool success, std::vector<pf::Error> errors, const Completion& completion) {
    if (errors.size() == 1 && errors[0].domain() == QVErrorDomain && errors[0].code() == QVErrorCodeCancelled) {
        completion(false, errors[0]);
    } else if (!success || !errors.empty()) {
        completion(false, qv_errorWithCodeUnderlyingErrors(QVErrorCodeLoadingFailed, errors));
    } else {
        completion(true, std::nullopt);
    }
}

void QVHelpRemoteResourcesPrefetcher::prefetchHelpResourcesForFeatureTypes(std::vector<std::uint64_t> types,
                                                                           std::vector<pf::Error> previousErrors,
                                                                           Completion completion) {
    const auto& documents = helpDocumentsForFeatureTypes();
    std::size_t index = 0;
    // Skips types without a document or with a recorded one: of three types, the first without a
    // document and the second recorded, the loop stops at index 2 and leaves no rest. The store is
    // asked anew at each step, so names recorded during the run count too.
    for (; index < types.size(); ++index) {
        const auto it = documents.find(types[index]);
        if (it != documents.end() && !didPrefetchHelpResourcesForHelpDocumentNamed(it->second)) break;
    }
    // This can hold on the very first call; the completion then runs before that call returns.
    if (index == types.size()) {
        finish(true, std::move(previousErrors), completion);
        return;
    }
    const std::string name = documents.at(types[index]);
    std::vector<std::uint64_t> rest(types.begin() + static_cast<std::ptrdiff_t>(index) + 1, types.end());
    // A strong pointer would keep the prefetcher alive as long as the download, and its destructor
    // could not cancel it.
    std::weak_ptr<QVHelpRemoteResourcesPrefetcher> weak = weak_from_this();
    prefetchHelpResourcesForHelpDocumentNamed(
        name, [weak, name, rest = std::move(rest), errors = std::move(previousErrors), completion](
                  bool success, std::optional<pf::Error> error) mutable {
            auto self = weak.lock();
            // Cancellation stops the run and replaces the errors gathered so far, so finish() sees
            // exactly one error.
            if (!self || (error && error->domain() == QVErrorDomain && error->code() == QVErrorCodeCancelled)) {
                finish(false, {qv_errorWithCode(QVErrorCodeCancelled, std::nullopt)}, completion);
                return;
            }
            if (!success) errors.push_back(error ? *error
                                       : qv_errorWithCode(QVErrorCodeUnknownFailure,
                                                          "The media of help document '" + name + "' were not fetched"));
            self->prefetchHelpResourcesForFeatureTypes(std::move(rest), std::move(errors), std::move(completion));
        });
}

void QVHelpRemoteResourcesPrefetcher::prefetchHelpResourcesForHelpDocumentNamed(
    const std::string& name, std::function<void(bool, std::optional<pf::Error>)> completion) {
    // Returns the error the document ends with, if any; a store that refuses the write counts as
    // one. It captures the store and the name but not this, so a finished fetch is recorded even
    // when the prefetcher is gone.
    auto report = [storage = storage_, name](pf::Array resources, const std::optional<pf::Error>& error) {
        if (!error) {
            QVEventBus::post(QVHelpRemoteResourcesPrefetchEvent::prefetchedResources(resources, name, std::nullopt));
            pf::Value stored = storage->objectForKeyedSubscript(qv_keyForPrefetchedHelpResourcesOfDocuments());
            pf::Set names = stored.asSet() ? *stored.asSet() : pf::Set();
            names.insert(pf::Value(name));
            if (auto status = storage->setObject(pf::Value(std::move(names)), qv_keyForPrefetchedHelpResourcesOfDocuments());
                !status) {
                // The whole prefetch reports its failure once; each document's is a detail.
                MVLogDebug("Could not prefetch resources for help document '%s': %s", name.c_str(),
                           qv_errorCauseDescription(status.error()).c_str());
                return std::optional<pf::Error>(status.error());
            }
            MVLogDebug("Prefetched help resources for help document: %s", name.c_str());
            return std::optional<pf::Error>();
        }
        MVLogDebug("Could not prefetch resources for help document '%s': %s", name.c_str(),
                   qv_errorCauseDescription(*error).c_str());
        QVEventBus::post(QVHelpRemoteResourcesPrefetchEvent::prefetchedResources(resources, name, *error));
        return error;
    };
    // A document that does not load fails its own prefetch; it never stops the run.
    auto document = QVHelpDocument::helpDocumentNamed(name, bundle_);
    if (!document) {
        auto error = document.error();
        // Posted rather than called, so that a series of documents that do not load does not nest
        // one recursive step in the next.
        pf::DispatchQueue::main()->async([report, error, completion] {
            report({}, error);
            completion(false, error);
        });
        return;
    }
    std::vector<pf::Url> urls;
    pf::Array resources;
    for (const auto& resource : (*document)->allResourceFilenames()) {
        urls.push_back(*pf::Url::fromString(resource));
        resources.push_back(pf::Value(resource));
    }
    currentProvider_ = factory_();
    // The completion keeps its own reference, because the provider's remapping holds the provider
    // only weakly and would turn a good result into a cancellation once it is gone.
    auto provider = currentProvider_;
    currentFetchReceipt_ = provider->fetchResourcesAndStoreTemporarily(
        urls, [provider, report, resources, completion](pf::Result<QVResourcesMap<std::shared_ptr<QVFilePath>>> result) {
            // The files themselves are not used; success depends on report(), which includes the
            // write to the store.
            const auto error = report(resources, result ? std::nullopt : std::optional<pf::Error>(result.error()));
            completion(!error, error);
        });
}
