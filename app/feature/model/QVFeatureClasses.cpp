/*
 * Fills the class registry once per process and localizes feature and item titles. Registration
 * has to come before a model class is looked up by name, so the model and provider readers call it
 * first and rely on repeated calls doing nothing. The title lookup does not depend on it and works
 * without an injector.
 */
#include "app/feature/model/QVFeatureClasses.h"

#include <mutex>

#include "MVKit/MVTransformers.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/items/QVFeatureActionItem.h"
#include "app/feature/collections/QVFeatureBrushControlItemCollection.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/feature/model/QVFeatureModelDataProvider.h"
#include "app/feature/model/QVFeatureModelPresetsProvider.h"
#include "app/feature/items/QVFeatureNewPresetItem.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/items/QVFeatureToggleItem.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/collections/QVFeatureUserPresetCollection.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/items/QVFeatureModelPhotoCollectionsProvider.h"
#include "app/library/items/QVFeatureModelPhotosProvider.h"
#include "app/library/items/QVFeaturePhotoCollection.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/storage/projects/QVFeatureModelStorageProvider.h"
#include "platform/runtime/Injector.h"

void QVFeatureRegisterClasses() {
    static std::once_flag once;
    // call_once makes a second thread wait until the first has finished, so the registration is
    // complete for every caller on return. Should the function throw, the flag stays unset and the
    // next call tries again.
    std::call_once(once, [] {
        static_cast<void>(QVFeatureType(0));
        static_cast<void>(QVHelpTopic(0));
        static_cast<void>(QVFeatureItemCollectionAppearance(0));
        static_cast<void>(QVCategory(0));
        MVTransformers::registerTransformers();
        // A class that is not registered cannot be found by its name: a new provider left out of
        // this list, for instance, would make providerFromDictionary fail with
        // QVErrorCodeInvalidType.
        pf::registerClasses<QVFeature, QVFeatureItem, QVFeatureActionItem, QVFeatureValueItem, QVFeatureSelectableItem,
                            QVFeatureToggleItem, QVFeatureColorItem, QVFeatureItemCollection,
                            QVFeatureItemMultiCollection, QVFeatureBrushControlItemCollection, QVFeatureMaskCategory,
                            QVFeatureModelDataProvider, QVFeaturePresetItem, QVFeatureNewPresetItem,
                            QVFeaturePresetCollection, QVFeatureUserPresetCollection, QVFeaturePresetsCategory,
                            QVFeatureModelPresetsProvider, QVFeatureModelStorageProvider, QVFeaturePhotoItem,
                            QVFeaturePhotoCollection, QVFeaturePhotosCategory, QVFeatureModelPhotosProvider,
                            QVFeatureModelPhotoCollectionsProvider>();
        // Brush items hold brush wrapper and brush models, read by class name.
        QVBrushWrapperModel::registerClasses();
    });
}

std::string QVFeatureLocalizedTitle(const std::string& title) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    // Without an injector, or without tables in it, a fresh set is made for this one call, so the
    // title is still looked up.
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    if (auto localized = tables->featuresTable()->localizedString(title)) return *localized;
    return title;
}
