// Colour items and the colour picker of the feature screen.

#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "platform/graphics/Color.h"

namespace {
// A colour item acting on itself shows the picker while selected; one acting on another item
// toggles it on each selection (a selection of another colour item moves the open picker to it).
bool featureColorItemActsOnItself(const QVFeatureColorItem& item) {
    return item.actionItem() && *item.actionItem() == item.key();
}

std::optional<std::string> featureColorItemTitle(const std::shared_ptr<QVFeatureColorItem>& item) {
    if (!item) return std::nullopt;
    std::string title = item->localizedTitle();
    if (title.empty()) return std::nullopt;
    return title;
}
}  // namespace

std::shared_ptr<QVFeatureColorItem> QVFeatureViewController::selectedColorItem() const {
    return std::dynamic_pointer_cast<QVFeatureColorItem>(selectedItem_);
}

void QVFeatureViewController::colorItemSelected(const QVFeatureItemPtr& item) {
    auto colorItem = std::dynamic_pointer_cast<QVFeatureColorItem>(item);
    if (!colorItem) return;
    if (featureColorItemActsOnItself(*colorItem))
        showColorPickerForItem(colorItem);
    else
        toggleColorPickerForItem(colorItem);
}

void QVFeatureViewController::colorItemDeselected(const QVFeatureItemPtr& item) {
    auto colorItem = std::dynamic_pointer_cast<QVFeatureColorItem>(item);
    if (colorItem && featureColorItemActsOnItself(*colorItem)) hideColorPicker();
}

void QVFeatureViewController::showColorPickerForItem(const std::shared_ptr<QVFeatureColorItem>& item) {
    if (stateBar_) stateBar_->setHidden(true);
    if (colorPicker_) colorPicker_->setHidden(false);
    updateColorPickerWithItem(item, true);
}

void QVFeatureViewController::hideColorPicker() {
    activeColorItem_ = nullptr;
    if (colorPicker_) colorPicker_->setHidden(true);
    if (stateBar_) stateBar_->setHidden(false);
}

void QVFeatureViewController::toggleColorPickerForItem(const std::shared_ptr<QVFeatureColorItem>& item) {
    // Only the item the open picker shows closes it; another colour item takes the picker over, as
    // the toolbar has already let go of the item the picker was opened for.
    if (colorPicker_ && (colorPicker_->hidden() || activeColorItem_ != item))
        showColorPickerForItem(item);
    else
        hideColorPicker();
}

void QVFeatureViewController::updateColorPickerWithItem(const std::shared_ptr<QVFeatureColorItem>& item,
                                                        bool animated) {
    activeColorItem_ = item;
    if (!item || !colorPicker_) return;
    // An item shows no colour until its target's colour has reached it.
    if (auto color = item->presentableColor().structValue<pf::Color>()) colorPicker_->setColor(*color, animated);
}

void QVFeatureViewController::updateColorPickerWithItem(const QVFeatureItemPtr& item) {
    // A reset moves an open picker to the new colour visibly and a closed one silently.
    const bool animated = colorPicker_ && colorPicker_->isDrawerOpen() && !colorPicker_->hidden();
    updateColorPickerWithItem(std::dynamic_pointer_cast<QVFeatureColorItem>(item), animated);
}

std::optional<std::string> QVFeatureViewController::playbackDescriptionForColorChangeOfItemWithTitle(
    const std::optional<std::string>& title) {
    if (!title) return std::nullopt;
    return qv_changeDescriptionForAction(title);
}

void QVFeatureViewController::colorPickerColorChangeBegan(QVColorPickerViewController&) {
    // The item is kept for the end: the active item may change while the user drags.
    colorItemForCurrentChange_ = activeColorItem_;
    beginColorChangeTransaction(
        playbackDescriptionForColorChangeOfItemWithTitle(featureColorItemTitle(colorItemForCurrentChange_)));
}

void QVFeatureViewController::colorPickerColorChangeEnded(QVColorPickerViewController&) {
    endColorChangeTransaction(
        playbackDescriptionForColorChangeOfItemWithTitle(featureColorItemTitle(colorItemForCurrentChange_)));
    colorItemForCurrentChange_ = nullptr;
}

void QVFeatureViewController::beginColorChangeTransaction(const std::optional<std::string>& undoDescription) {
    if (processorUndoBehavior_) processorUndoBehavior_->beginTransactionWithUndoDescription(undoDescription);
}

void QVFeatureViewController::endColorChangeTransaction(const std::optional<std::string>& redoDescription) {
    if (processorUndoBehavior_) processorUndoBehavior_->endTransactionWithRedoDescription(redoDescription);
}
