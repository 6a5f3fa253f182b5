/*
 * Chooses which icon loader a screen gets and binds it together with a preset naming strategy, all
 * derived from one feature model. The model's category picks the loader, and its key drives the
 * naming. Everything is built eagerly, so sizes and colours are those in force when configure
 * runs.
 */
#include "app/foundation/modules/QVFeatureModule.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/icons/QVFeatureIconsLoader.h"
#include "app/icons/QVMainMenuIconsLoader.h"
#include "app/storage/projects/QVPrefixedIndexNamingStrategy.h"
#include "platform/graphics/Screen.h"

QVFeatureModule::QVFeatureModule(std::shared_ptr<QVFeature> model) : model_(std::move(model)) {
    MVParameterAssert(model_ != nullptr, "A feature module needs a feature model");
}

QVFeatureModule::~QVFeatureModule() = default;

void QVFeatureModule::configure() {
    bindPaintCodeLoaders();
    bindPresetNamingStrategy();
}

void QVFeatureModule::bindPaintCodeLoaders() {
    // The category may be null; such a model takes the toolbar branch, as does any category whose
    // value is not QVCategoryMain. Exactly one of the two loader types is therefore bound by this
    // module.
    const auto& category = model_->featureCategory();
    if (category && category->value() == QVCategoryMain)
        bindMainPaintCodeLoaders();
    else
        bindFeaturePaintCodeLoaders();
}

void QVFeatureModule::bindFeaturePaintCodeLoaders() {
    const auto screen = pf::Screen::mainScreen();
    bind<QVFeatureIconsLoader>(QVFeatureIconsLoader::withSize(
        qv_toolbarIconSize(*screen), qv_toolbarIconColor(),
        qv_toolbarHighlightedIconColorForCategory(model_->featureCategory()), qv_toolbarIconLineWidth(*screen)));
}

void QVFeatureModule::bindMainPaintCodeLoaders() {
    const auto screen = pf::Screen::mainScreen();
    bind<QVMainMenuIconsLoader>(
        QVMainMenuIconsLoader::withSize(qv_mainMenuIconSize(*screen), qv_mainMenuIconLineWidth(*screen)));
}

void QVFeatureModule::bindPresetNamingStrategy() {
    bind<QVPresetNamingStrategy>(namingStrategy());
}

// Each call builds a separate strategy; configure binds the first one it gets.
std::shared_ptr<QVPresetNamingStrategy> QVFeatureModule::namingStrategy() const {
    return std::make_shared<QVPrefixedIndexNamingStrategy>(
        QVPrefixedIndexNamingStrategy::strategyForFeature(model_->key(), std::nullopt, std::nullopt));
}
