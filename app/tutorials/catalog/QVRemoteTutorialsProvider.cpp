/*
 * Fetches the tutorials catalogue for a language and the pictures it needs, from one server URL.
 * The URL and the allowed hosts form policy_, which is used both to read the catalogue and to
 * check picture addresses before a fetch. Two providers, made on first use, do the loading: a
 * plain one for the catalogue and a cached one for pictures. Results reach the caller through
 * completions, and each fetch returns a receipt.
 */
#include "app/tutorials/catalog/QVRemoteTutorialsProvider.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVURLSessionTaskFetchReceiptAdapter.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Locale.h"
#include "platform/runtime/Injector.h"

namespace {

// Strips spaces and tabs only. Text made up of nothing else gives an empty string, which
// defaultAllowedHosts drops.
std::string qvTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Takes the first preferred language that the bundle has a folder for. With "pt-BR" and "fr"
// preferred and only "fr.lproj" present, it tries "pt-BR", "pt" and "fr" and returns "fr"; with no
// match at all it returns "en".
std::string qv_preferredTutorialsLanguage() {
    const auto root = pf::Bundle::main().path();
    std::error_code ec;
    for (const auto& language : pf::Locale::preferredLanguages()) {
        // "de-DE" is served by "de-DE.lproj", else by "de.lproj".
        std::vector<std::string> candidates{language};
        if (const auto dash = language.find('-'); dash != std::string::npos) candidates.push_back(language.substr(0, dash));
        // The error code overload keeps a file system failure from throwing; such a folder just
        // counts as absent.
        for (const auto& candidate : candidates)
            if (!candidate.empty() && std::filesystem::is_directory(root / (candidate + ".lproj"), ec)) return candidate;
    }
    return "en";
}

bool qv_isCancelledFetchError(const std::optional<pf::Error>& error) {
    // The domain is checked along with the code, since the same number may mean something else in
    // another domain.
    return error && error->domain() == QVErrorDomain && error->code() == QVErrorCodeCancelled;
}

pf::Url QVRemoteTutorialsProvider::defaultServerURL() {
    // An unset or empty variable falls through to the bundled folder silently; one that does not
    // parse does so with a warning.
    if (const char* configured = std::getenv(ServerURLEnvironmentVariable); configured && *configured) {
        if (auto url = pf::Url::fromString(configured)) return *url;
        MVLogWarning("Ignoring the tutorials server URL '%s': it is not a URL", configured);
    }
    const auto folder = pf::Bundle::main().path() / "tutorials" / "v1.2.8";
    // The closing slash makes the folder itself the base, so catalogue names resolve inside it and
    // not beside it.
    return *pf::Url::fromUnescapedString("file://" + folder.lexically_normal().string() + "/");
}

std::set<std::string> QVRemoteTutorialsProvider::defaultAllowedHosts(const pf::Url& serverURL) {
    std::set<std::string> hosts;
    // When the variable is set, its list replaces the server's host and is not added to it; set
    // but empty, it gives an empty set. "a, b ,," gives "a" and "b".
    if (const char* configured = std::getenv(AllowedHostsEnvironmentVariable); configured) {
        std::stringstream list(configured);
        for (std::string host; std::getline(list, host, ',');)
            if (auto trimmed = qvTrimmed(host); !trimmed.empty()) hosts.insert(trimmed);
        return hosts;
    }
    // A file URL without a host, such as the bundled default, adds nothing here.
    if (!serverURL.host().empty()) hosts.insert(serverURL.host());
    return hosts;
}

QVRemoteTutorialsProvider::QVRemoteTutorialsProvider(const pf::Url& serverURL, std::shared_ptr<QVStorageManager> storage)
    : QVRemoteTutorialsProvider(serverURL, defaultAllowedHosts(serverURL), std::move(storage)) {}

// Adds a missing closing slash to the server path: against "/a/b" a relative name would replace
// "b", against "/a/b/" it lands inside. A URL with a query or fragment is left alone, because the
// slash would end up in that part.
QVRemoteTutorialsProvider::QVRemoteTutorialsProvider(const pf::Url& serverURL, std::set<std::string> allowedHosts,
                                                     std::shared_ptr<QVStorageManager> storage)
    : policy_{serverURL, std::move(allowedHosts)}, storage_(std::move(storage)) {
    // Relative names resolve inside the server path.
    if (!policy_.serverURL.encodedPath().empty() && policy_.serverURL.encodedPath().back() != '/' &&
        !policy_.serverURL.query() && !policy_.serverURL.fragment())
        if (auto fixed = pf::Url::fromString(policy_.serverURL.absoluteString() + "/")) policy_.serverURL = *fixed;
}

QVRemoteResourcesProvider& QVRemoteTutorialsProvider::catalogProvider() {
    if (!catalogProvider_)
        catalogProvider_ = std::make_shared<QVRemoteResourcesProvider>(CatalogProviderIdentifier, policy_.serverURL);
    return *catalogProvider_;
}

// Made on first use like the catalogue's provider, but given the storage as well.
QVCachedRemoteResourcesProvider& QVRemoteTutorialsProvider::imagesProvider() {
    if (!imagesProvider_)
        imagesProvider_ =
            QVCachedRemoteResourcesProvider::make(ImagesProviderIdentifier, policy_.serverURL, false, nullptr, storage_);
    return *imagesProvider_;
}

std::string QVRemoteTutorialsProvider::catalogModelPathWithLanguage(const std::string& language) {
    return "tutorials-" + language + ".json";
}

// For "de" this is "tutorials-de.json" inside the server path. The name is escaped first; if it
// still does not parse, the server URL itself is returned.
pf::Url QVRemoteTutorialsProvider::catalogURLWithLanguage(const std::string& language) const {
    const std::string name = pf::Url::percentEscaped(catalogModelPathWithLanguage(language));
    auto relative = pf::Url::fromString(name);
    return relative ? relative->resolvedAgainst(policy_.serverURL) : policy_.serverURL;
}

// Hands back the reader's own error, whereas the fetch below wraps it in one that names the URL.
pf::Result<std::shared_ptr<QVTutorialsCatalog>> QVRemoteTutorialsProvider::catalogModelFromData(const pf::Data& data) const {
    return QVTutorialsCatalog::catalogFromData(data, policy_);
}

std::shared_ptr<QVResourcesFetchReceipt> QVRemoteTutorialsProvider::fetchTutorialsCatalogWithPreferredLanguage(
    const std::string& language, QVTutorialsCatalogCompletion completion) {
    MVParameterAssert(!language.empty(), "language");
    MVParameterAssert(completion != nullptr, "completion");
    const pf::Url url = catalogURLWithLanguage(language);
    // The URL and policy are copied into the block, which does not capture this object and so does
    // not depend on it when the answer comes.
    const QVTutorialsURLPolicy policy = policy_;
    return catalogProvider().fetchResources(
        {url}, [url, policy, completion = std::move(completion)](pf::Result<QVResourcesMap<pf::Data>> result) {
            if (!result) {
                completion(nullptr, result.error());
                return;
            }
            auto it = result->find(url.absoluteString());
            // Results are keyed by the absolute URL. When ours is absent the completion gets
            // neither a catalogue nor an error, so callers must be ready for both to be empty.
            if (it == result->end()) {
                completion(nullptr, std::nullopt);
                return;
            }
            auto catalog = QVTutorialsCatalog::catalogFromData(it->second, policy);
            if (!catalog) {
                // The catalogue that cannot be read is named, with what the reader found wrong in it.
                completion(nullptr, qv_errorWithCode(QVErrorCodeInvalidData,
                                                     "The tutorials catalogue " + url.absoluteString() +
                                                         " cannot be read: " + qv_errorCauseDescription(catalog.error())));
                return;
            }
            completion(*catalog, std::nullopt);
        });
}

// All or nothing: one address the policy does not allow turns down the whole request, and none of
// the pictures is fetched.
std::shared_ptr<QVResourcesFetchReceipt> QVRemoteTutorialsProvider::fetchTutorialImages(
    const std::vector<pf::Url>& urls, QVTutorialImagesCompletion completion) {
    MVParameterAssert(completion != nullptr, "completion");
    for (const auto& url : urls) {
        if (policy_.allows(url)) continue;
        MVLogWarning("Refusing to fetch the tutorial picture '%s': its address is not allowed", url.absoluteString().c_str());
        auto receipt = QVURLSessionTaskFetchReceiptAdapter::make({});
        // Answered later on the main queue, so the caller holds the receipt before the completion
        // runs. The receipt is marked completed first, so the completion finds it finished.
        pf::DispatchQueue::main()->async([completion, receipt, address = url.absoluteString()] {
            receipt->markCompleted();
            completion(std::nullopt,
                       qv_errorWithCode(QVErrorCodeInvalidData, "The picture address '" + address + "' is not allowed."));
        });
        return receipt;
    }
    return imagesProvider().fetchImages(urls, [completion = std::move(completion)](
                                                  pf::Result<QVResourcesMap<std::shared_ptr<pf::Image>>> result) {
        if (!result) {
            completion(std::nullopt, result.error());
            return;
        }
        completion(std::move(*result), std::nullopt);
    });
}
