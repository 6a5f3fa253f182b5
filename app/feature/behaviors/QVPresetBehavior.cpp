/*
 * Carries preset choices to the image processor and reports back what the processor ends up with.
 * A choice enters through setActivePresetItem, which saves the old preset's intensity and sets the
 * new preset on the processor; the delegate hears of it through the observation of "qv_preset",
 * the same route a change made elsewhere takes. Choosing null opens user preset creation, choosing
 * an ordinary preset closes it. Separately, changes of processor, texture or size meet in
 * createThumbnailRenderer, whose result goes to the presets.
 */
#include "app/feature/behaviors/QVPresetBehavior.h"

#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVJSONSerializationAdapter.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/collections/QVFeaturePresetCollection.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"

QVPresetBehavior::QVPresetBehavior(std::shared_ptr<QVFeature> model, std::shared_ptr<MVImageProcessor> processor)
    : model_(std::move(model)) {
    MVParameterAssert(model_);
    for (const auto& category : model_->categories()) {
        MVAssert(!category->isKindOfClass(QVFeaturePresetCollection::staticClass()),
                 "Preset collection should always be embedded inside a presets category");
        // The loop runs through the whole model so that a second presets category is noticed; with
        // none, presetsCategory_ stays null and hasPresets() is false.
        if (auto presets = std::dynamic_pointer_cast<QVFeaturePresetsCategory>(category)) {
            MVParameterAssert(!presetsCategory_,
                              "There's more than one QVFeaturePresetsCategory itemsin this feature model. Existing: "
                              "%s, added: %s",
                              presetsCategory_->keyPath().c_str(), presets->keyPath().c_str());
            presetsCategory_ = presets;
        }
    }
    setImageProcessor(std::move(processor));
}

QVPresetBehavior::~QVPresetBehavior() {
    // The intensity lives in the processor while a preset is in use; this is the last chance to
    // write it back.
    if (processor_ && hasPresets()) updatePresetIntensity(activePresetItem());
}

bool QVPresetBehavior::supportsPresetAdjusting() const {
    return dynamic_cast<const QVPresetAdjusting*>(processor_.get()) != nullptr;
}

bool QVPresetBehavior::supportsPresetRendering() const {
    return dynamic_cast<const QVPresetRendering*>(processor_.get()) != nullptr;
}

QVFeaturePresetItemPtr QVPresetBehavior::initialPresetItem() const {
    if (!presetsCategory_) return nullptr;
    QVFeaturePresetItemPtr first;
    presetsCategory_->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool& stop) {
        auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item);
        if (preset && !preset->isBaseForNewPresets()) {
            first = preset;
            stop = true;
        }
    });
    return first;
}

QVFeaturePresetItemPtr QVPresetBehavior::activePresetItem() const {
    return processor_ ? qv_preset(*processor_) : nullptr;
}

void QVPresetBehavior::setActivePresetItem(const QVFeaturePresetItemPtr& preset) {
    if (!hasPresets()) return;
    auto active = activePresetItem();
    // Null after null counts as unchanged too, and so does a different object that isEqual
    // accepts.
    if (active == preset || (active && preset && active->isEqual(*preset))) return;
    // Written back first, while the processor still has the old preset's intensity.
    updatePresetIntensity(active);
    activatePresetItem(preset);
}

void QVPresetBehavior::updatePresetIntensity(const QVFeaturePresetItemPtr& preset) {
    if (!preset || !processor_) return;
    const double intensity = qv_presetIntensity(*processor_);
    // Left at 0.6, a preset remembers 0.6; left at 0, it keeps the intensity it had before.
    if (intensity != 0) preset->setIntensity(intensity);
}

void QVPresetBehavior::activatePresetItem(const QVFeaturePresetItemPtr& preset) {
    QVFeaturePresetItemPtr toSet;
    // The base item is a template, not a preset to apply: choosing it makes a new user preset from
    // it. The match is by pointer, and the enabled check also rules out a null category.
    if (userPresetsCreationEnabled() && preset && preset == presetsCategory_->baseItemForUserPresets()) {
        toSet = createNewUserPreset();
    } else if (preset) {
        disableUserPresetCreation();
        toSet = preset;
    } else {
        // toSet stays null, which clears the processor's preset below. The base item takes its
        // input model before that happens.
        enableUserPresetCreation();
    }
    qv_setPreset(*processor_, toSet);
}

QVFeaturePresetItemPtr QVPresetBehavior::createNewUserPreset() {
    // The processor may have changed since the base item was made, so the item is brought up to
    // date before it is used.
    updateBaseItemInputModelIfNeeded();
    auto preset = presetsCategory_->createUserPresetFromBaseItem();
    // setThumbnailRenderer reaches presets that exist when the renderer changes, so a new one gets
    // the current renderer here.
    if (preset && supportsPresetRendering()) preset->setThumbnailRenderer(thumbnailRenderer_);
    return preset;
}

void QVPresetBehavior::enableUserPresetCreation() {
    presetsCategory_->createBaseItemForUserPresetsWithInputModel(inputModelForUserPreset());
    applyRendererForBaseItemIfNeeded();
    QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::PresetsUserNew));
}

void QVPresetBehavior::disableUserPresetCreation() {
    presetsCategory_->destroyUserPresetsBaseItem();
    QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::PresetsUserNew));
}

bool QVPresetBehavior::userPresetsCreationEnabled() const {
    // There is no separate flag: creation is enabled while the base item exists.
    return presetsCategory_ && presetsCategory_->baseItemForUserPresets() != nullptr;
}

pf::Dictionary QVPresetBehavior::inputModelForUserPreset() const {
    pf::Dictionary changed;
    const pf::Dictionary defaults = processor_->defaultInputModel();
    for (const auto& [key, value] : processor_->inputModel()) {
        const pf::Value* byDefault = defaults.find(key);
        // With defaults {a: 0, b: 1} and a model {a: 0, b: 0.5} the result is {b: 0.5}; a key
        // without a default is kept.
        if (!byDefault || !(*byDefault == value)) changed.set(key, value);
    }
    return MVJSONSerializationAdapter::JSONDictionaryFromDictionary(changed);
}

void QVPresetBehavior::updateBaseItemInputModelIfNeeded() {
    if (!userPresetsCreationEnabled()) return;
    const pf::Dictionary current = inputModelForUserPreset();
    // An unchanged input model keeps the present base item. The renderer is applied in either
    // case, since the item may have been made while the category was inactive.
    if (!(presetsCategory_->baseItemForUserPresets()->inputModel() == current))
        presetsCategory_->createBaseItemForUserPresetsWithInputModel(current);
    applyRendererForBaseItemIfNeeded();
}

void QVPresetBehavior::applyRendererForBaseItemIfNeeded() {
    // Put off while the category is inactive; setIsPresetsCategoryActive(true) comes back here
    // through updateBaseItemInputModelIfNeeded.
    if (!isPresetsCategoryActive_ || !presetsCategory_) return;
    auto base = presetsCategory_->baseItemForUserPresets();
    if (base && base->thumbnailRenderer() != thumbnailRenderer_) base->setThumbnailRenderer(thumbnailRenderer_);
}

double QVPresetBehavior::presetIntensity() const {
    return qv_presetIntensity(*processor_);
}

void QVPresetBehavior::setPresetIntensity(double intensity) {
    qv_setPresetIntensity(*processor_, intensity);
}

void QVPresetBehavior::setIsPresetsCategoryActive(bool active) {
    if (active == isPresetsCategoryActive_) return;
    isPresetsCategoryActive_ = active;
    if (active) updateBaseItemInputModelIfNeeded();
}

void QVPresetBehavior::setImageProcessor(std::shared_ptr<MVImageProcessor> processor) {
    activePresetObservation_.remove();
    processor_ = std::move(processor);
    if (!processor_) {
        // No processor, nothing to draw thumbnails with: the presets let go of the old renderer.
        setThumbnailRenderer(nullptr);
        return;
    }
    // Seeded without telling the delegate, so swapping processors isn't itself reported as a
    // preset change.
    lastActivePreset_ = qv_preset(*processor_);
    // The block reaches the behaviour through a pointer it shares with it; the handle, a member,
    // ends the observation before the behaviour goes.
    presetChanged_ = std::make_shared<std::function<void()>>([this] { processorPresetMayHaveChanged(); });
    std::weak_ptr<std::function<void()>> weak = presetChanged_;
    activePresetObservation_ =
        processor_->observe("qv_preset", pf::ObservingOptions::None, [weak](const pf::KeyValueChange&) {
            if (auto call = weak.lock()) (*call)();
        });
    createThumbnailRenderer();
}

void QVPresetBehavior::setThumbnailRenderingInputTexture(const std::shared_ptr<MVTexture>& texture, pf::Size size) {
    bool changed = false;
    if (!(size == thumbnailsSize_)) {
        thumbnailsSize_ = size;
        changed = true;
    }
    if (texture != inputTexture_.lock()) {
        inputTexture_ = texture;
        observeInputTextureGenerationID();
        changed = true;
    }
    // A new size and a new texture together cost one build.
    if (changed) createThumbnailRenderer();
}

void QVPresetBehavior::observeInputTextureGenerationID() {
    inputTextureGenerationObservation_.remove();
    auto texture = inputTexture_.lock();
    if (!texture) return;
    // The flag is read when the block runs on the main queue, not when the texture changes.
    // Replacing this function also silences blocks still queued for the former texture, as their
    // weak pointer no longer locks.
    inputTextureChanged_ = std::make_shared<std::function<void()>>([this] {
        if (!ignoreThumbnailsTextureChanges_) createThumbnailRenderer();
    });
    std::weak_ptr<std::function<void()>> weak = inputTextureChanged_;
    // A texture is written on the GPU queue as often as on the main thread; the renderer is built
    // on the main queue, from the content the texture has by then.
    inputTextureGenerationObservation_ =
        texture->observe("generationID", pf::ObservingOptions::None, [weak](const pf::KeyValueChange&) {
            pf::DispatchQueue::main()->async([weak] {
                if (auto call = weak.lock()) (*call)();
            });
        });
}

void QVPresetBehavior::createThumbnailRenderer() {
    std::shared_ptr<QVPresetThumbnailRenderer> renderer;
    auto texture = inputTexture_.lock();
    // Only 0 by 0 counts as no size. When the texture, the size or a processor that renders
    // presets is missing, a null renderer is passed on and the presets drop the old one.
    const bool hasSize = thumbnailsSize_.width != 0 || thumbnailsSize_.height != 0;
    if (auto rendering = dynamic_cast<const QVPresetRendering*>(processor_.get()); rendering && texture && hasSize) {
        renderer = QVPresetThumbnailRenderer::make(rendering->presetRenderingClass(), texture, thumbnailsSize_,
                                                   pf::Injector::defaultInjector()->get<MVGPUQueue>());
    }
    setThumbnailRenderer(std::move(renderer));
}

void QVPresetBehavior::setThumbnailRenderer(std::shared_ptr<QVPresetThumbnailRenderer> renderer) {
    if (renderer == thumbnailRenderer_) return;
    thumbnailRenderer_ = std::move(renderer);
    // The presets are gathered before the first is changed, so no renderer is set in the middle of
    // the enumeration.
    applyThumbnailRendererForPresets(allPresetsInCategory());
}

std::vector<QVFeaturePresetItemPtr> QVPresetBehavior::allPresetsInCategory() const {
    std::vector<QVFeaturePresetItemPtr> presets;
    if (!presetsCategory_) return presets;
    presetsCategory_->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item)) presets.push_back(preset);
    });
    return presets;
}

void QVPresetBehavior::applyThumbnailRendererForPresets(const std::vector<QVFeaturePresetItemPtr>& presets) {
    for (const auto& preset : presets) preset->setThumbnailRenderer(thumbnailRenderer_);
}

void QVPresetBehavior::processorPresetMayHaveChanged() {
    auto now = qv_preset(*processor_);
    if (now == lastActivePreset_) return;
    auto before = lastActivePreset_;
    // Updated before the delegate is told: if the preset goes from A to B and the delegate then
    // sets C, the next report is from B to C, not from A.
    lastActivePreset_ = now;
    if (auto delegate = delegate_.lock()) delegate->presetBehaviorActivePresetChanged(*this, before, now);
}
