#include "app/feature/screen/QVFeatureHistory.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVInputModelCheck.h"
#include "MVEngine/view/MVView.h"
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
// How long a replayed step's text shows.
constexpr double kPlaybackDescriptionDuration = 0.7;

std::optional<std::string> featureUndoTitle(const QVFeatureItem& item) {
    std::string title = item.localizedTitle();
    if (title.empty()) return std::nullopt;
    return title;
}

std::string featureUndoPair(const std::string& title, const std::string& value) {
    return title + ": " + value;
}

bool sameFeatureObject(const void* a, const void* b) {
    return a == b;
}
}  // namespace

// --- Building.

void QVFeatureHistory::createFeatureUndoBehavior() {
    if (!screen_.model()->hasUndoFunctionality()) return;
    featureUndoBehavior_ = QVFeatureUndoBehavior::make();
    featureUndoBehavior_->setDelegate(screen_.self<QVFeatureUndoBehaviorDelegate>());
}

void QVFeatureHistory::createProcessorUndoBehavior() {
    auto behavior = std::make_shared<QVProcessorUndoBehavior>();
    behavior->setDelegate(screen_.self<QVProcessorUndoBehaviorDelegate>());
    screen_.setProcessorUndoBehavior(behavior);
    if (featureUndoBehavior_) featureUndoBehavior_->registerProvider(behavior);
}

// --- Descriptions.

std::optional<std::string> QVFeatureHistory::playbackDescriptionForAdjustmentOfItem(
    const QVFeatureItemPtr& item, const std::string& presentableValue) {
    if (!item) return std::nullopt;
    std::optional<std::string> title = featureUndoTitle(*item);
    // Adjusting the presets category while a preset is chosen adjusts that preset's intensity.
    if (screen_.presetBehavior() && screen_.presetBehavior()->presetsCategory() &&
        sameFeatureObject(screen_.presetBehavior()->presetsCategory().get(), item.get()))
        if (auto preset = screen_.presetBehavior()->activePresetItem())
            if (auto presetTitle = featureUndoTitle(*preset)) title = presetTitle;
    if (!title) return std::nullopt;
    return featureUndoPair(*title, presentableValue);
}

std::optional<std::string> QVFeatureHistory::playbackDescriptionForResetOfItem(const QVFeatureItemPtr& item) {
    if (!item || !featureUndoTitle(*item)) return std::nullopt;
    // The reset of a subitem resets its container: the text names what changed. An untitled
    // container falls back to the pressed item's own title.
    auto affected = QVFeatureViewController::itemAffectedByAdjustableItem(item);
    auto title = featureUndoTitle(*affected);
    if (!title) title = featureUndoTitle(*item);
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("%@ reset"), *title);
}

std::optional<std::string> QVFeatureHistory::playbackDescriptionForToggleOfItem(const QVFeatureItemPtr& item) {
    if (!item) return std::nullopt;
    std::optional<std::string> title = featureUndoTitle(*item);
    if (!title) {
        if (!QVFeatureViewController::isSubitem(*item)) return std::nullopt;
        title = featureUndoTitle(*item->visualContainerItem());
        if (!title) return std::nullopt;
    }
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("%@ toggle"), *title);
}

QVFeatureItemPtr QVFeatureHistory::currentSelectableItemForItemCollection(
    const QVFeatureItemCollectionPtr& collection) {
    if (!collection) return nullptr;
    const auto& keyPath = collection->targetObjectItemKeyPath();
    if (!keyPath || keyPath->empty()) return nullptr;
    auto target = screen_.targetObjectForFeatureItem(*collection);
    if (!target) return nullptr;
    auto value = target->valueForKeyPath(*keyPath);
    if (!value.ok()) return nullptr;
    return collection->selectableItemWithValue(*value);
}

std::optional<std::string> QVFeatureHistory::playbackDescriptionForSelectionOfSubItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(!item || QVFeatureViewController::isSubitem(*item));
    if (!item) return std::nullopt;
    auto containerTitle = featureUndoTitle(*item->visualContainerItem());
    auto title = featureUndoTitle(*item);
    if (!containerTitle || !title) return std::nullopt;
    return featureUndoPair(*containerTitle, *title);
}

std::optional<std::string> QVFeatureHistory::undoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item) {
    if (!item || !QVFeatureViewController::isSubitem(*item)) return std::nullopt;
    return playbackDescriptionForSelectionOfSubItem(
        currentSelectableItemForItemCollection(item->visualContainerItem()));
}

std::optional<std::string> QVFeatureHistory::redoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item) {
    if (!item) return std::nullopt;
    auto title = featureUndoTitle(*item);
    if (!title) return std::nullopt;
    if (QVFeatureViewController::isSubitem(*item)) return playbackDescriptionForSelectionOfSubItem(item);
    return title;
}

// --- Processor state.

std::shared_ptr<pf::Object> QVFeatureHistory::presetItemWithUniqueIdentifier(
    const std::optional<std::string>& identifier) {
    if (!identifier || !screen_.presetBehavior() || !screen_.presetBehavior()->presetsCategory()) return nullptr;
    QVFeaturePresetItemPtr found;
    screen_.presetBehavior()->presetsCategory()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool& stop) {
        auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item);
        if (!preset || preset->undoId() != *identifier) return;
        found = preset;
        stop = true;
    });
    return found;
}

std::optional<std::string> QVFeatureHistory::uniqueIdentifierForPresetItem(const std::shared_ptr<pf::Object>& item) {
    auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item);
    if (!preset) return std::nullopt;
    return preset->undoId();
}

pf::Dictionary QVFeatureHistory::imageProcessorInputModel() {
    return screen_.imageProcessor() ? screen_.imageProcessor()->inputModel() : pf::Dictionary();
}

void QVFeatureHistory::setImageProcessorInputModel(const pf::Dictionary& model) {
    if (!screen_.imageProcessor()) return;
    // The model comes from a step read back from storage: one the processor would raise on (a key
    // missing or added, a value of the wrong kind or outside its range, one a setter refuses) is
    // refused whole by its checks, and the processor keeps its settings.
    if (auto set = MVSetStoredInputModel(*screen_.imageProcessor(), model); !set)
        MVLogError("The stored settings of an undo step are not used: %s", set.error().localizedDescription().c_str());
}

std::shared_ptr<pf::Object> QVFeatureHistory::imageProcessorPresetItem() {
    return screen_.presetBehavior() ? screen_.presetBehavior()->activePresetItem() : nullptr;
}

void QVFeatureHistory::setImageProcessorPresetItem(const std::shared_ptr<pf::Object>& item) {
    if (screen_.presetBehavior())
        screen_.presetBehavior()->setActivePresetItem(std::dynamic_pointer_cast<QVFeaturePresetItem>(item));
}

double QVFeatureHistory::imageProcessorPresetIntensity() {
    return screen_.presetBehavior() ? screen_.presetBehavior()->presetIntensity() : 0;
}

void QVFeatureHistory::setImageProcessorPresetIntensity(double intensity) {
    if (screen_.presetBehavior()) screen_.presetBehavior()->setPresetIntensity(intensity);
}

bool QVFeatureHistory::isUsingInitialInputTexture() {
    return screen_.session() && screen_.imageProcessorInputTexture() == screen_.session()->mainScreenTexture();
}

// The input texture object stays; only its pixels are replaced, so everything holding it (the
// processor being rebuilt next, the preset thumbnails) sees the restored image.
void QVFeatureHistory::replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture) {
    const auto input = screen_.imageProcessorInputTexture();
    if (texture) {
        MVParameterAssert(input && texture->size() == input->size(),
                          "Replacing the input texture with a texture of different dimensions is currently not "
                          "supported");
        texture->cloneTo(input);
        return;
    }
    if (!isUsingInitialInputTexture()) screen_.session()->mainScreenTexture()->cloneTo(input);
}

// --- Replay.

void QVFeatureHistory::playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    if (!std::dynamic_pointer_cast<QVFlattenPlaybackStep>(step))
        MVRaiseAssertion(
            "[step isKindOfClass:QVFlattenPlaybackStep]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Invalid playback step type: %s", step ? step->objectClass().name().c_str() : "(null)"));
    playFlattenStep(step);
}

void QVFeatureHistory::playFlattenStep(const std::shared_ptr<QVPlaybackStep>&) {
    // The processor was given the state the flatten was made from; its output is what was flattened.
    screen_.imageProcessor()->process();
    screen_.flatten();
}

// --- Undo and redo notifications.

void QVFeatureHistory::storeAvailabilityBehaviorDelegate() {
    MVAssert(!storedAvailabilityBehaviorDelegate_);
    if (!screen_.availabilityBehavior()) {
        storedAvailabilityBehaviorDelegate_.emplace();
        return;
    }
    storedAvailabilityBehaviorDelegate_ =
        std::weak_ptr<QVAvailabilitySyncBehaviorDelegate>(screen_.availabilityBehavior()->delegate());
    // Without a delegate the behaviour stops observing: items that turn unavailable on the way
    // through the history do not deselect the selected item.
    screen_.availabilityBehavior()->setDelegate(nullptr);
}

void QVFeatureHistory::restoreAvailabilityBehaviorDelegate() {
    if (!storedAvailabilityBehaviorDelegate_) return;
    auto parked = storedAvailabilityBehaviorDelegate_->lock();
    storedAvailabilityBehaviorDelegate_.reset();
    // Setting it reports every item's current availability once.
    if (screen_.availabilityBehavior()) screen_.availabilityBehavior()->setDelegate(parked);
}

void QVFeatureHistory::historyWillChange() {
    storeAvailabilityBehaviorDelegate();
}

void QVFeatureHistory::historyDidChange(const std::optional<std::string>& description) {
    screen_.showProcessorAfterHistoryChange();
    if (const auto& view = screen_.playbackDescriptionView(); view && description)
        view->showWithDescription(*description, kPlaybackDescriptionDuration);
    restoreAvailabilityBehaviorDelegate();
}

void QVFeatureHistory::historyFailed() {
    restoreAvailabilityBehaviorDelegate();
}

// --- The state bar's undo and redo.

namespace {
// Puts the availability delegate back whichever way the history call leaves: a result that is an
// error, or an exception out of a step, reports neither "did" nor "failed".
struct FeatureScreenAvailabilityGuard {
    std::function<void()> restore;
    ~FeatureScreenAvailabilityGuard() { restore(); }
};
}  // namespace

// A failure is logged and changes nothing.
void QVFeatureHistory::step(pf::Status (QVFeatureUndoBehavior::*move)()) {
    if (!featureUndoBehavior_) return;
    auto behavior = featureUndoBehavior_;
    pf::Status status;
    {
        FeatureScreenAvailabilityGuard guard{[this] { restoreAvailabilityBehaviorDelegate(); }};
        status = ((*behavior).*move)();
    }
    if (!status) {
        MVLogError("Error on popping from undo stack: %s", status.error().description().c_str());
        return;
    }
    if (const auto& mvView = screen_.mvView()) mvView->setNeedsDisplay();
}

void QVFeatureHistory::undo() {
    step(&QVFeatureUndoBehavior::undo);
}

void QVFeatureHistory::redo() {
    step(&QVFeatureUndoBehavior::redo);
}
