#pragma once

#include <memory>

#include "platform/runtime/InjectorModule.h"

class QVFeature;
class QVPresetNamingStrategy;

// The bindings of the screen that is up: its icon loader (the main menu's for the main screen's
// model, of category Main; the toolbar's, coloured by the feature's category, for any other) and
// the naming strategy of its new presets. A screen adds its module while it is up and removes it
// when it closes; the main screen removes its own before a feature screen adds one, because
// removing a module deletes its keys rather than bringing back what they held before.
//
// The bindings are made when the module is added, so adding it again makes new objects.
class QVFeatureModule : public pf::InjectorModule {
public:
    explicit QVFeatureModule(std::shared_ptr<QVFeature> model);
    ~QVFeatureModule() override;

    const std::shared_ptr<QVFeature>& model() const { return model_; }

    void configure() override;
    void bindPaintCodeLoaders();
    void bindFeaturePaintCodeLoaders();
    void bindMainPaintCodeLoaders();
    void bindPresetNamingStrategy();
    // Preset keys from the model's key, without prefix or suffix.
    std::shared_ptr<QVPresetNamingStrategy> namingStrategy() const;

private:
    std::shared_ptr<QVFeature> model_;
};
