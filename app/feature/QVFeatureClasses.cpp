/*
 * Registers the feature classes with the runtime, and looks up the localized form of feature
 * titles. Registration does its work once per process, while a title lookup fetches its tables
 * anew on each call.
 */
#include "app/feature/QVFeatureClasses.h"

#include <mutex>

#include "MVKit/MVTransformers.h"
#include "app/feature/QVFeature.h"
#include "app/feature/QVFeatureActionItem.h"
#include "app/feature/QVFeatureBrushControlItemCollection.h"
#include "app/feature/QVFeatureColorItem.h"
#include "app/feature/QVFeatureItemMultiCollection.h"
#include "app/feature/QVFeatureMaskCategory.h"
#include "app/feature/QVFeatureModelDataProvider.h"
#include "app/feature/QVFeatureModelPresetsProvider.h"
#include "app/feature/QVFeatureNewPresetItem.h"
#include "app/feature/QVFeaturePresetsCategory.h"
#include "app/feature/QVFeatureToggleItem.h"
#include "app/feature/QVFeatureType.h"
#include "app/feature/QVFeatureUserPresetCollection.h"
#include "app/feature/QVFeatureValueItem.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/storage/QVFeatureModelStorageProvider.h"
#include "platform/runtime/Injector.h"

void QVFeatureRegisterClasses() {
    // Repeated calls do nothing, and a thread that calls during the first run waits until
    // registration has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // The four values are discarded at once, so only the effect of constructing them can
        // matter.
        static_cast<void>(QVFeatureType(0));
        static_cast<void>(QVHelpTopic(0));
        static_cast<void>(QVFeatureItemCollectionAppearance(0));
        static_cast<void>(QVCategory(0));
        MVTransformers::registerTransformers();
        pf::registerClasses<QVFeature, QVFeatureItem, QVFeatureActionItem, QVFeatureValueItem, QVFeatureSelectableItem,
                            QVFeatureToggleItem, QVFeatureColorItem, QVFeatureItemCollection,
                            QVFeatureItemMultiCollection, QVFeatureBrushControlItemCollection, QVFeatureMaskCategory,
                            QVFeatureModelDataProvider, QVFeaturePresetItem, QVFeatureNewPresetItem,
                            QVFeaturePresetCollection, QVFeatureUserPresetCollection, QVFeaturePresetsCategory,
                            QVFeatureModelPresetsProvider, QVFeatureModelStorageProvider>();
    });
}

std::string QVFeatureLocalizedTitle(const std::string& title) {
    auto injector = pf::Injector::defaultInjector();
    // Without an injector, or with one that has no tables, the lookup below uses a fresh tables
    // object that lives for this call only.
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    // The title is both the lookup key and the fallback: "Grain" without an entry in the features
    // table comes back as "Grain".
    if (auto localized = tables->featuresTable()->localizedString(title)) return *localized;
    return title;
}
