#include "app/feature/screen/QVFeatureColorPicking.h"

#include "MVKit/MVLogger.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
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

void QVFeatureColorPicking::createIfNeeded() {
    const auto& model = screen_.model();
    if (!model->hasColorPicker()) return;
    setPicker(QVColorPickerViewController::make());
    picker_->setPrimaryColor(qv_colorForCategory(model->featureCategory()));
    picker_->setBackgroundColor(qv_darkOverlayColorForCategory(model->featureCategory()));
    place();
    picker_->setDelegate(screen_.self<QVColorPickerViewControllerDelegate>());
    picker_->setHidden(true);
    // A pan on the top bar, away from its buttons, drags the picker's drawer.
    screen_.topBar()->addGestureRecognizerAvoidingButtons(picker_->additionalDrawerPanRecognizer());
}

void QVFeatureColorPicking::setPicker(std::shared_ptr<QVColorPickerViewController> picker) {
    if (picker_) qv_removeChildViewController(picker_);
    picker_ = std::move(picker);
    if (!picker_) return;
    screen_.qv_addChildViewController(picker_, QVFeatureViewController::kDrawersContainer);
    picker_->setDelegate(screen_.self<QVColorPickerViewControllerDelegate>());
}

// Lays the picker's view over the canvas area beside the toolbars.
void QVFeatureColorPicking::place() {
    std::shared_ptr<pf::View> pickerView = picker_->view();
    if (pf::Status s = pickerView->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Colour picker layout: %s", s.error().description().c_str());
    pf::View* picker = pickerView.get();
    std::shared_ptr<pf::View> canvas = screen_.mvView(), bars = screen_.toolbarsViewController()->view();
    // The picker covers the canvas area above the toolbars (beside them when vertically compact).
    (void)qv_makeDefaultConstraints(
        *pickerView,
        [picker, canvas, bars](QVConstraintMaker& make) {
            make.add(picker->centerXAnchor().constraintEqualTo(bars->centerXAnchor()));
            make.add(picker->widthAnchor().constraintEqualTo(bars->widthAnchor()));
            make.add(picker->bottomAnchor().constraintEqualTo(bars->topAnchor()));
            make.add(picker->topAnchor().constraintEqualTo(canvas->topAnchor()));
        },
        [picker, canvas, bars](QVConstraintMaker& make) {
            make.add(picker->centerYAnchor().constraintEqualTo(bars->centerYAnchor()));
            make.add(picker->heightAnchor().constraintEqualTo(bars->heightAnchor()));
            make.add(picker->rightAnchor().constraintEqualTo(bars->leftAnchor()));
            make.add(picker->leftAnchor().constraintEqualTo(canvas->leftAnchor()));
        });
}

void QVFeatureColorPicking::itemSelected(const QVFeatureItemPtr& item) {
    auto colorItem = std::dynamic_pointer_cast<QVFeatureColorItem>(item);
    if (!colorItem) return;
    if (featureColorItemActsOnItself(*colorItem))
        show(colorItem);
    else
        toggle(colorItem);
}

void QVFeatureColorPicking::itemDeselected(const QVFeatureItemPtr& item) {
    auto colorItem = std::dynamic_pointer_cast<QVFeatureColorItem>(item);
    if (colorItem && featureColorItemActsOnItself(*colorItem)) hide();
}

void QVFeatureColorPicking::show(const std::shared_ptr<QVFeatureColorItem>& item) {
    if (const auto& stateBar = screen_.stateBar()) stateBar->setHidden(true);
    if (picker_) picker_->setHidden(false);
    update(item, true);
}

void QVFeatureColorPicking::hide() {
    activeItem_ = nullptr;
    if (picker_) picker_->setHidden(true);
    if (const auto& stateBar = screen_.stateBar()) stateBar->setHidden(false);
}

void QVFeatureColorPicking::toggle(const std::shared_ptr<QVFeatureColorItem>& item) {
    // Only the item the open picker shows closes it; another colour item takes the picker over, as
    // the toolbar has already let go of the item the picker was opened for.
    if (picker_ && (picker_->hidden() || activeItem_ != item))
        show(item);
    else
        hide();
}

void QVFeatureColorPicking::update(const std::shared_ptr<QVFeatureColorItem>& item, bool animated) {
    activeItem_ = item;
    if (!item || !picker_) return;
    // An item shows no colour until its target's colour has reached it.
    if (auto color = item->presentableColor().structValue<pf::Color>()) picker_->setColor(*color, animated);
}

void QVFeatureColorPicking::updateAfterReset(const QVFeatureItemPtr& item) {
    // A reset moves an open picker to the new colour visibly and a closed one silently.
    const bool animated = picker_ && picker_->isDrawerOpen() && !picker_->hidden();
    update(std::dynamic_pointer_cast<QVFeatureColorItem>(item), animated);
}

std::optional<std::string> QVFeatureColorPicking::playbackDescriptionForColorChangeOfItemWithTitle(
    const std::optional<std::string>& title) {
    if (!title) return std::nullopt;
    return qv_changeDescriptionForAction(title);
}

void QVFeatureColorPicking::changeBegan() {
    // The item is kept for the end: the active item may change while the user drags.
    itemForCurrentChange_ = activeItem_;
    screen_.beginColorChangeTransaction(
        playbackDescriptionForColorChangeOfItemWithTitle(featureColorItemTitle(itemForCurrentChange_)));
}

void QVFeatureColorPicking::changeEnded() {
    screen_.endColorChangeTransaction(
        playbackDescriptionForColorChangeOfItemWithTitle(featureColorItemTitle(itemForCurrentChange_)));
    itemForCurrentChange_ = nullptr;
}
