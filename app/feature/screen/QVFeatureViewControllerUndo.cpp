// The screen's side of its in-feature history: the texts of each kind of edit, the processor
// state a step captures and restores, the replay of flatten steps, and quiet availability while
// the history rewrites the item values.

#include <algorithm>
#include <utility>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVInputModelCheck.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVFlattenPlaybackStep.h"
#include "app/storage/playback/QVPlaybackDescriptionView.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/projects/QVSession.h"

namespace {
constexpr double kPlaybackDescriptionDuration = 0.7;

// An empty title becomes no value, so callers have a single test for an item that cannot be named.
std::optional<std::string> featureUndoTitle(const QVFeatureItem& item) {
    std::string title = item.localizedTitle();
    if (title.empty()) return std::nullopt;
    return title;
}

// The title "Contrast" with the value "40" gives "Contrast: 40".
std::string featureUndoPair(const std::string& title, const std::string& value) {
    return title + ": " + value;
}

bool sameFeatureObject(const void* a, const void* b) {
    return a == b;
}
}  // namespace

// --- Building.

void QVFeatureViewController::createFeatureUndoBehavior() {
    // Without undo support featureUndoBehavior_ is not set here, and the code that registers
    // providers tests for it.
    if (!model_->hasUndoFunctionality()) return;
    featureUndoBehavior_ = QVFeatureUndoBehavior::make();
    featureUndoBehavior_->setDelegate(self<QVFeatureUndoBehaviorDelegate>());
}

// The processor's undo behaviour is made with or without a feature history, but it joins that
// history only if createFeatureUndoBehavior has already run.
void QVFeatureViewController::createProcessorUndoBehavior() {
    auto behavior = std::make_shared<QVProcessorUndoBehavior>();
    behavior->setDelegate(self<QVProcessorUndoBehaviorDelegate>());
    setProcessorUndoBehavior(behavior);
    if (featureUndoBehavior_) featureUndoBehavior_->registerProvider(behavior);
}

// --- Descriptions.

std::optional<std::string> QVFeatureViewController::playbackDescriptionForAdjustmentOfItem(
    const QVFeatureItemPtr& item, const std::string& presentableValue) {
    // The item's own title is the starting point, and an active preset's title takes its place
    // when the item is the presets category. With a category "Presets", an active preset "Warm"
    // and the value "60" the text is "Warm: 60"; with no active preset it is "Presets: 60".
    if (!item) return std::nullopt;
    std::optional<std::string> title = featureUndoTitle(*item);
    // Adjusting the presets category while a preset is chosen adjusts that preset's intensity.
    if (presetBehavior_ && presetBehavior_->presetsCategory() &&
        sameFeatureObject(presetBehavior_->presetsCategory().get(), item.get()))
        if (auto preset = presetBehavior_->activePresetItem())
            if (auto presetTitle = featureUndoTitle(*preset)) title = presetTitle;
    // Tested only after the preset has been considered, so an untitled presets category still gets
    // a text from a titled preset.
    if (!title) return std::nullopt;
    return featureUndoPair(*title, presentableValue);
}

std::optional<std::string> QVFeatureViewController::playbackDescriptionForResetOfItem(const QVFeatureItemPtr& item) {
    // The pressed item must have a title even though its container's may be the one shown. This
    // guarantees that the fallback below finds one, so the title used in the text is always set.
    if (!item || !featureUndoTitle(*item)) return std::nullopt;
    // The reset of a subitem resets its container: the text names what changed. An untitled
    // container falls back to the pressed item's own title.
    auto affected = itemAffectedByAdjustableItem(item);
    auto title = featureUndoTitle(*affected);
    if (!title) title = featureUndoTitle(*item);
    // With the English text, the title "Contrast" gives "Contrast reset".
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("%@ reset"), *title);
}

// The preference is the reverse of the one for resets: the item's own title comes first, and its
// container's is used only if that is empty.
std::optional<std::string> QVFeatureViewController::playbackDescriptionForToggleOfItem(const QVFeatureItemPtr& item) {
    if (!item) return std::nullopt;
    std::optional<std::string> title = featureUndoTitle(*item);
    if (!title) {
        // Only a subitem has a container to borrow a title from; another untitled item gets no
        // text.
        if (!isSubitem(*item)) return std::nullopt;
        title = featureUndoTitle(*item->visualContainerItem());
        if (!title) return std::nullopt;
    }
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("%@ toggle"), *title);
}

// Finds the option now in force by going from the collection's key path to the target object, on
// to the value stored there, and back to the item that stands for that value. If a link in this
// chain is missing the result is null, which the callers take as nothing to describe.
QVFeatureItemPtr QVFeatureViewController::currentSelectableItemForItemCollection(
    const QVFeatureItemCollectionPtr& collection) {
    if (!collection) return nullptr;
    const auto& keyPath = collection->targetObjectItemKeyPath();
    if (!keyPath || keyPath->empty()) return nullptr;
    auto target = targetObjectForFeatureItem(*collection);
    if (!target) return nullptr;
    auto value = target->valueForKeyPath(*keyPath);
    // A key path that cannot be read is treated as no current selection and not as an error.
    if (!value.ok()) return nullptr;
    return collection->selectableItemWithValue(*value);
}

std::optional<std::string> QVFeatureViewController::playbackDescriptionForSelectionOfSubItem(
    const QVFeatureItemPtr& item) {
    // Null is allowed, since the lookup of the current item may find nothing, but a real item has
    // to be a subitem because its container is read below.
    MVParameterAssert(!item || isSubitem(*item));
    if (!item) return std::nullopt;
    auto containerTitle = featureUndoTitle(*item->visualContainerItem());
    auto title = featureUndoTitle(*item);
    // Both titles are needed: half a pair would not tell what was chosen, or where.
    if (!containerTitle || !title) return std::nullopt;
    return featureUndoPair(*containerTitle, *title);
}

// Names the choice that undo returns to, so it has to be asked for before the new one is applied.
// With a container "Blend" now set to "Normal", choosing "Screen" gives the undo text "Blend:
// Normal" and the redo text "Blend: Screen". An item that is not a subitem has no undo text.
std::optional<std::string> QVFeatureViewController::undoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item) {
    if (!item || !isSubitem(*item)) return std::nullopt;
    return playbackDescriptionForSelectionOfSubItem(
        currentSelectableItemForItemCollection(item->visualContainerItem()));
}

std::optional<std::string> QVFeatureViewController::redoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item) {
    if (!item) return std::nullopt;
    auto title = featureUndoTitle(*item);
    if (!title) return std::nullopt;
    // A titled subitem in an untitled container gets no text, not its bare title. Only an item
    // outside a container is described by its title alone.
    if (isSubitem(*item)) return playbackDescriptionForSelectionOfSubItem(item);
    return title;
}

// --- Processor state.

std::shared_ptr<pf::Object> QVFeatureViewController::presetItemWithUniqueIdentifier(
    const std::optional<std::string>& identifier) {
    // The reverse of uniqueIdentifierForPresetItem: an identifier leads back to the preset item in
    // the current category. No identifier means no preset and gives null.
    if (!identifier || !presetBehavior_ || !presetBehavior_->presetsCategory()) return nullptr;
    QVFeaturePresetItemPtr found;
    presetBehavior_->presetsCategory()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool& stop) {
        auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item);
        // Items that are not presets, or that have another identifier, are skipped and the
        // enumeration goes on; the first match ends it.
        if (!preset || preset->undoId() != *identifier) return;
        found = preset;
        stop = true;
    });
    return found;
}

// Null and items of other kinds both fail the cast and have no identifier.
std::optional<std::string> QVFeatureViewController::uniqueIdentifierForPresetItem(
    const std::shared_ptr<pf::Object>& item) {
    auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item);
    if (!preset) return std::nullopt;
    return preset->undoId();
}

pf::Dictionary QVFeatureViewController::imageProcessorInputModel() {
    // Without a processor the captured state is an empty dictionary.
    return imageProcessor_ ? imageProcessor_->inputModel() : pf::Dictionary();
}

void QVFeatureViewController::setImageProcessorInputModel(const pf::Dictionary& model) {
    if (!imageProcessor_) return;
    // The model comes from a step read back from storage: one the processor would raise on (a key
    // missing or added, a value of the wrong kind or outside its range, one a setter refuses) is
    // refused whole by its checks, and the processor keeps its settings.
    if (auto set = MVSetStoredInputModel(*imageProcessor_, model); !set)
        MVLogError("The stored settings of an undo step are not used: %s", set.error().localizedDescription().c_str());
}

std::shared_ptr<pf::Object> QVFeatureViewController::imageProcessorPresetItem() {
    return presetBehavior_ ? presetBehavior_->activePresetItem() : nullptr;
}

void QVFeatureViewController::setImageProcessorPresetItem(const std::shared_ptr<pf::Object>& item) {
    // An object that is not a preset item becomes null in the cast, so it is passed on as no
    // active preset.
    if (presetBehavior_) presetBehavior_->setActivePresetItem(std::dynamic_pointer_cast<QVFeaturePresetItem>(item));
}

double QVFeatureViewController::imageProcessorPresetIntensity() {
    // Reads as 0 without a preset behaviour, where the matching setter does nothing.
    return presetBehavior_ ? presetBehavior_->presetIntensity() : 0;
}

void QVFeatureViewController::setImageProcessorPresetIntensity(double intensity) {
    if (presetBehavior_) presetBehavior_->setPresetIntensity(intensity);
}

std::shared_ptr<MVTexture> QVFeatureViewController::imageProcessorInputTexture() {
    // The cast to const picks the const overload; without it this method would call itself without
    // end.
    return std::as_const(*this).imageProcessorInputTexture();
}

// Compares the texture objects and not their pixels, so a copy with the same image does not count
// as the initial one. Without a session the answer is false.
bool QVFeatureViewController::isUsingInitialInputTexture() {
    return session_ && imageProcessorInputTexture() == session_->mainScreenTexture();
}

// The input texture object stays; only its pixels are replaced, so everything holding it (the
// processor being rebuilt next, the preset thumbnails) sees the restored image.
void QVFeatureViewController::replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture) {
    const auto input = imageProcessorInputTexture();
    // A given texture is copied into the existing input, so an input must be there and have the
    // same size: a 1000 by 800 input does not take an 800 by 1000 texture.
    if (texture) {
        MVParameterAssert(input && texture->size() == input->size(),
                          "Replacing the input texture with a texture of different dimensions is currently not "
                          "supported");
        texture->cloneTo(input);
        return;
    }
    if (!isUsingInitialInputTexture()) session_->mainScreenTexture()->cloneTo(input);
}

// --- Replay.

void QVFeatureViewController::playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    // Flatten steps are the one kind this screen can replay. A null step fails the cast too and is
    // reported as "(null)".
    if (!std::dynamic_pointer_cast<QVFlattenPlaybackStep>(step))
        MVRaiseAssertion(
            "[step isKindOfClass:QVFlattenPlaybackStep]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Invalid playback step type: %s", step ? step->objectClass().name().c_str() : "(null)"));
    playFlattenStep(step);
}

// Nothing is read from the step itself: the replay depends entirely on the state the processor
// holds when this is called.
void QVFeatureViewController::playFlattenStep(const std::shared_ptr<QVPlaybackStep>&) {
    // The processor was given the state the flatten was made from; its output is what was flattened.
    imageProcessor_->process();
    // Must follow the processing above, or an outdated result would be flattened.
    flatten();
}

// --- Undo and redo notifications.

void QVFeatureViewController::storeAvailabilityBehaviorDelegate() {
    // Stores cannot be nested. Each one has to be matched by a restore, from the did-undo,
    // did-redo or failed notification, before the next begins.
    MVAssert(!storedAvailabilityBehaviorDelegate_);
    if (!availabilityBehavior_) {
        // The optional is filled with an empty weak pointer, so a history change under way is
        // marked in the same way with or without an availability behaviour.
        storedAvailabilityBehaviorDelegate_.emplace();
        return;
    }
    // Read before the delegate is cleared below, which would lose it. The weak pointer does not
    // keep the delegate alive in the meantime.
    storedAvailabilityBehaviorDelegate_ =
        std::weak_ptr<QVAvailabilitySyncBehaviorDelegate>(availabilityBehavior_->delegate());
    // Without a delegate the behaviour stops observing: items that turn unavailable on the way
    // through the history do not deselect the selected item.
    availabilityBehavior_->setDelegate(nullptr);
}

void QVFeatureViewController::restoreAvailabilityBehaviorDelegate() {
    // With nothing stored this does nothing, so a restore without a matching store leaves the
    // current delegate alone.
    if (!storedAvailabilityBehaviorDelegate_) return;
    auto parked = storedAvailabilityBehaviorDelegate_->lock();
    // Emptied before the delegate is set, because setting it sends reports at once, and code run
    // by them should find the store already finished.
    storedAvailabilityBehaviorDelegate_.reset();
    // Setting it reports every item's current availability once.
    if (availabilityBehavior_) availabilityBehavior_->setDelegate(parked);
}

void QVFeatureViewController::showPlaybackDescription(const std::optional<std::string>& description) {
    // Both the view and a text are needed; a step without a description passes silently.
    if (playbackDescriptionView_ && description)
        playbackDescriptionView_->showWithDescription(*description, kPlaybackDescriptionDuration);
}

// Runs before the step rewrites the item values, so the changes in between reach no availability
// delegate.
void QVFeatureViewController::featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior&,
                                                                         const std::optional<std::string>&) {
    storeAvailabilityBehaviorDelegate();
}

void QVFeatureViewController::featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior&,
                                                                         const std::optional<std::string>&) {
    storeAvailabilityBehaviorDelegate();
}

// The delegate is restored last: its reports should describe the items as they stand after the
// step, once the processor has been dealt with.
void QVFeatureViewController::featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior&,
                                                                        const std::optional<std::string>& description) {
    showProcessorAfterHistoryChange();
    showPlaybackDescription(description);
    restoreAvailabilityBehaviorDelegate();
}

void QVFeatureViewController::featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior&,
                                                                        const std::optional<std::string>& description) {
    showProcessorAfterHistoryChange();
    showPlaybackDescription(description);
    restoreAvailabilityBehaviorDelegate();
}

void QVFeatureViewController::showProcessorAfterHistoryChange() {
    if (!imageProcessor_) return;
    // A screen that does not defer its full-size result processes it right away.
    if (!defersFullSizeResult_) {
        imageProcessor_->process();
        return;
    }
    // Otherwise only the canvas is redrawn, and the flag records that the feature texture no
    // longer matches what the screen shows.
    featureTextureBehindScreen_ = true;
    if (mvView_) mvView_->setNeedsDisplayContent();
}

// No result or text is shown after a failure, but the stored delegate still has to go back.
// Otherwise availability would stay unobserved and the assertion in
// storeAvailabilityBehaviorDelegate would fail at the next undo or redo.
void QVFeatureViewController::featureUndoBehaviorFailed(QVFeatureUndoBehavior&) {
    restoreAvailabilityBehaviorDelegate();
}
