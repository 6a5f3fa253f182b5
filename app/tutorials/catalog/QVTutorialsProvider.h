#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/help/resources/QVResourcesProvider.h"
#include "app/tutorials/catalog/QVTutorialsCatalog.h"

using QVTutorialsCatalogCompletion = std::function<void(std::shared_ptr<QVTutorialsCatalog>, std::optional<pf::Error>)>;
using QVTutorialImages = QVResourcesMap<std::shared_ptr<pf::Image>>;
using QVTutorialImagesCompletion = std::function<void(std::optional<QVTutorialImages>, std::optional<pf::Error>)>;

// Where every tutorials screen gets the catalog and its pictures. Completions run on the main
// queue, never inside the call. A catalog completion gets a catalog or an error, or neither when
// the fetch ended without data; a cancelled fetch carries the application's error code 0.
class QVTutorialsProvider {
public:
    virtual ~QVTutorialsProvider() = default;
    virtual std::shared_ptr<QVResourcesFetchReceipt> fetchTutorialsCatalogWithPreferredLanguage(
        const std::string& language, QVTutorialsCatalogCompletion completion) = 0;
    // The pictures keyed by their absolute addresses; one failed picture fails the whole fetch.
    virtual std::shared_ptr<QVResourcesFetchReceipt> fetchTutorialImages(const std::vector<pf::Url>& urls,
                                                                         QVTutorialImagesCompletion completion) = 0;
};

// The language whose catalog the screens ask for: the first of the application's own
// localizations (the bundle's "*.lproj" folders) that the user's preferred languages name, else
// the development language "en".
std::string qv_preferredTutorialsLanguage();

// Whether an error is the cancellation of a fetch (the application's domain, code 0).
bool qv_isCancelledFetchError(const std::optional<pf::Error>& error);
