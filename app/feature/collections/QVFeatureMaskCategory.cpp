/*
 * Fills a mask category from a model file in the loader's bundle. Both ways in, the factory and
 * the hook that runs before a dictionary is read, go through takeOverSharedModel, which reads the
 * file into a temporary plain collection and then moves its values and items across. Because the
 * hook runs first, keys in the dictionary being read can override the shared values.
 */
#include "app/feature/collections/QVFeatureMaskCategory.h"

#include "MVKit/MVBundle.h"
#include "app/feature/model/QVFeatureReadContext.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"

namespace {
constexpr const char* QVFeatureMaskCategoryModelName = "QVFeatureMaskCategory";
}

void QVFeatureMaskCategory::describe(pf::ClassDescription<QVFeatureMaskCategory>& d) {
    d.inject("mtlLoader", &QVFeatureMaskCategory::mtlLoader);
}

pf::Result<std::shared_ptr<QVFeatureMaskCategory>> QVFeatureMaskCategory::maskCategory() {
    auto category = std::make_shared<QVFeatureMaskCategory>();
    if (auto status = category->takeOverSharedModel(); !status) return status.error();
    return category;
}

pf::Status QVFeatureMaskCategory::prepareForReading(QVFeatureReadContext& context) {
    if (auto status = QVFeatureItemCollection::prepareForReading(context); !status) return status;
    if (auto status = takeOverSharedModel(); !status)
        return context.error(status.error().code(), status.error().localizedDescription());
    return {};
}

pf::Status QVFeatureMaskCategory::takeOverSharedModel() {
    // A loader that is already set wins, then the injector's, then a fresh default one. The choice
    // is kept in the field for later calls.
    if (!mtlLoader) {
        auto injector = pf::Injector::defaultInjector();
        mtlLoader = injector ? injector->get<QVMTLLoader>() : nullptr;
        if (!mtlLoader) mtlLoader = std::make_shared<QVMTLLoader>();
    }
    const pf::Bundle& bundle = mtlLoader->bundle();
    // Starts out as the not-found error, which survives only if neither the JSON nor the plist
    // exists. JSON is tried first, so a plist beside it is ignored.
    pf::Result<pf::Value> file =
        pf::Error(QVErrorDomain, QVErrorCodeNotFound,
                  mv_missingResourceError(std::string(QVFeatureMaskCategoryModelName) + ".plist",
                                          {std::string(QVFeatureMaskCategoryModelName) + ".json"})
                      .localizedDescription());
    std::string source = QVFeatureMaskCategoryModelName;
    if (auto json = bundle.pathForResource(QVFeatureMaskCategoryModelName, "json")) {
        file = pf::Json::readFile(*json);
        source = json->filename().string();
    } else if (auto plist = bundle.pathForResource(QVFeatureMaskCategoryModelName, "plist")) {
        file = pf::PropertyList::readFile(*plist);
        source = plist->filename().string();
    }
    if (!file) return pf::Error(QVErrorDomain, file.error().code(), file.error().localizedDescription());
    QVFeatureReadContext context(source);
    auto shared = QVFeatureItem::itemFromDictionary(*file, QVFeatureItemCollection::staticClass(), context);
    if (!shared) return shared.error();
    auto collection = std::static_pointer_cast<QVFeatureItemCollection>(std::move(shared).value());

    // Every value of the shared collection, the items moving over to this category.
    for (const pf::Property* field : QVFeatureItemCollection::staticClass().fields()) {
        // These fields need their own handling below. Titles and the disabled flag are copied only
        // if the shared collection itself stores them, and items and provider must go through
        // their setters.
        if (field->name == "items" || field->name == "dataProvider" || field->name == "title" ||
            field->name == "localizedTitle" || field->name == "isDisabled")
            continue;
        if (auto status = loadValue(*field, field->get(*collection)); !status) return status;
    }
    if (collection->storedTitle()) setTitle(*collection->storedTitle());
    if (collection->storedLocalizedTitle()) setLocalizedTitle(*collection->storedLocalizedTitle());
    if (collection->ownIsDisabled()) setIsDisabled(true);
    // This copy of the array keeps the items alive while the temporary collection is emptied.
    auto items = collection->items();
    collection->setItems({});
    // Must come before setItems below, which makes this category the superitem; clearing
    // afterwards would undo that.
    for (const auto& item : items) item->setSuperitem(nullptr);
    setItems(std::move(items));
    if (collection->dataProvider()) setDataProvider(collection->dataProvider());
    return {};
}
