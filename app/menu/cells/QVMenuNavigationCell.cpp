/*
 * Builds a row whose button selects it, posts an event and opens the item's target, and a category
 * variant that adds touch feedback and a disabled look. setItem fills the title and arrow, and
 * setSelected later fades the arrow where its mode follows the selection. A press goes through
 * buttonPressed, which talks to the delegate and the event bus in a fixed order. The category cell
 * hooks further actions onto the same button and observes the item's "enabled".
 */
#include "app/menu/cells/QVMenuNavigationCell.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/menu/cells/QVMenuTableViewButton.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

QVMenuNavigationCell::QVMenuNavigationCell(const pf::Rect& frame) : QVMenuCell(frame) {
    if (auto injector = pf::Injector::defaultInjector()) imageLoader_ = injector->get<MVImageLoader>();
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    QVMenuNavigationCell::setupCell();
}

std::shared_ptr<pf::Image> QVMenuNavigationCell::imageNamed(const std::string& name) const {
    return imageLoader_ ? imageLoader_->imageNamed(name) : nullptr;
}

void QVMenuNavigationCell::setupCell() {
    QVMenuCell::setupCell();
    // The guard matters: a category cell runs this setup a second time from its own constructor,
    // and without it the row would get a second button.
    if (!buttonView_) createButtonView();
}

void QVMenuNavigationCell::createButtonView() {
    MVParameterAssert(!buttonView_, "!self.buttonView");
    buttonView_ = QVMenuTableViewButton::make();
    addFilling(*containerView(), buttonView_);

    arrowView_ = pf::ImageView::make();
    arrowView_->setContentMode(pf::ContentMode::ScaleAspectFit);
    // Arrow and title are children of the button, so they move with it and the whole row acts as
    // one control.
    buttonView_->addSubview(arrowView_);
    useConstraints(*arrowView_);
    activate({arrowView_->rightAnchor().constraintEqualTo(buttonView_->rightAnchor()),
              arrowView_->centerYAnchor().constraintEqualTo(buttonView_->centerYAnchor())});

    titleLabel_ = addRowLabel(*buttonView_);
    activate({titleLabel_->leftAnchor().constraintEqualTo(buttonView_->leftAnchor())});

    // The button lives in this cell's own view tree, so the cell outlives every event it sends.
    buttonView_->addAction([this](pf::Control&, pf::Event*) { buttonPressed(); }, pf::ControlEventTouchUpInside);
}

void QVMenuNavigationCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    updateTitleLabel();
    updateArrow();
}

void QVMenuNavigationCell::updateTitleLabel() {
    auto item = navigationItem();
    showItemText(*titleLabel_, item.get(), item ? item->title().value_or("") : "");
}

std::optional<std::string> QVMenuNavigationCell::arrowImageName(const QVMenuNavigationArrowMode& mode) {
    switch (mode.value()) {
    case QVMenuNavigationArrowAlways:
        return std::string("QuarvelMenuNextArrow");
    case QVMenuNavigationArrowSelected:
        return std::string("QuarvelMenuSelectedArrow");
    default:
        return std::nullopt;
    }
}

void QVMenuNavigationCell::updateArrow() {
    auto item = navigationItem();
    // Without a navigation item the arrow keeps its last state; the title, by contrast, is
    // emptied.
    if (!item) return;
    const auto mode = item->arrowMode();
    // Hiding serves the never mode, alpha the selected mode. The two are set separately, so a
    // reused cell has both brought up to date.
    arrowView_->setHidden(mode.value() == QVMenuNavigationArrowNever);
    // A fresh image on every call, so that subclasses may tint it without tinting twice.
    if (auto name = arrowImageName(mode)) arrowView_->setImage(imageNamed(*name));
    // Modes other than the selected one return to full alpha, or a cell reused from an unselected
    // row would keep an invisible arrow.
    arrowView_->setAlpha(mode.value() == QVMenuNavigationArrowSelected && !isSelected() ? 0 : 1);
}

void QVMenuNavigationCell::setSelected(bool selected) {
    // Has to be read before the base class stores the new state; afterwards the two would compare
    // equal and the arrow would not fade.
    const bool changed = selected != isSelected();
    QVMenuCell::setSelected(selected);
    auto item = navigationItem();
    if (!item || item->arrowMode().value() != QVMenuNavigationArrowSelected) return;
    const double alpha = selected ? 1 : 0;
    // Only a real change in a visible window fades. A repeated state, or a cell not yet in a
    // window, takes its final alpha at once.
    if (changed && window())
        pf::View::animateWithDuration(ArrowFadeDuration, [this, alpha] { arrowView_->setAlpha(alpha); });
    else
        arrowView_->setAlpha(alpha);
}

// The order is selection, event, then target, so a row whose target fails to load is still
// selected and its press still posted.
void QVMenuNavigationCell::buttonPressed() {
    auto item = navigationItem();
    if (!item) return;
    // Read once and kept, so that selection and presentation go to the same screen even if a
    // handler of the event changes the cell's delegate.
    auto delegate = this->delegate();
    if (delegate) delegate->menuCellShouldBeSelected(*this, false);
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(item->keyPath()));
    // The result has two layers: an error means that loading failed, while a success holding null
    // means that the item has no target. Each must be ruled out before the controller is
    // presented.
    auto controller = item->targetViewController();
    if (!controller) {
        // A file that cannot be read leaves the menu where it is.
        MVLogError("The menu row %s cannot open %s: %s", item->keyPath().c_str(), item->target().value_or("").c_str(),
                   controller.error().localizedDescription().c_str());
        return;
    }
    if (!*controller) {
        // Rows without a target are disabled and take no touches.
        MVLogError("should not be able to press navigation items without a target (%s)", item->keyPath().c_str());
        return;
    }
    if (delegate) delegate->menuCellShouldPresentViewController(*this, *controller);
}

// The navigation constructor has already built the button by now, but it could not reach this
// class's setupCell, so the veil is added by a call from here.
QVMenuCategoryCell::QVMenuCategoryCell(const pf::Rect& frame) : QVMenuNavigationCell(frame) {
    QVMenuCategoryCell::setupCell();
}

void QVMenuCategoryCell::setupCell() {
    QVMenuNavigationCell::setupCell();
    if (!highlightingView_) createHighlightingView();
}

void QVMenuCategoryCell::createHighlightingView() {
    MVAssert(!highlightingView_, "!self.highlightingView");
    highlightingView_ = pf::View::make();
    highlightingView_->setBackgroundColor(pf::Color::rgba(1, 1, 1, 0.2));
    highlightingView_->setAlpha(0);
    // A veil, never a target: touches go on to the button beneath.
    highlightingView_->setUserInteractionEnabled(false);
    addFilling(*contentView(), highlightingView_);
    // These actions join the press action that the navigation cell put on the button: a touch up
    // inside both fades the veil and opens the target.
    buttonView()->addAction([this](pf::Control&, pf::Event*) { buttonDown(); }, pf::ControlEventTouchDown);
    buttonView()->addAction([this](pf::Control&, pf::Event*) { buttonUp(); },
                            pf::ControlEventTouchDragExit | pf::ControlEventTouchUpInside |
                                pf::ControlEventTouchUpOutside | pf::ControlEventTouchCancel);
}

// The veil appears at once, without animation, so that even a brief tap is seen; only its removal
// is animated.
void QVMenuCategoryCell::buttonDown() {
    highlightingView_->setAlpha(1);
}

void QVMenuCategoryCell::buttonUp() {
    pf::View::animateWithDuration(HighlightFadeDuration, [this] { highlightingView_->setAlpha(0); });
}

void QVMenuCategoryCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuNavigationCell::setItem(item);
    // A cell may be given a new item while a touch still has it lit, so the veil is cleared here
    // without waiting for buttonUp.
    highlightingView_->setAlpha(0);
    if (!item) {
        categoryEnabledObservation_ = pf::Observation();
        // With no item there is no report to set the alpha, so the dimming of a previous disabled
        // item is undone here.
        contentView()->setAlpha(1);
        return;
    }
    std::weak_ptr<QVMenuCategoryCell> weakSelf = std::static_pointer_cast<QVMenuCategoryCell>(shared_from_this());
    // Started anew on each setItem, even for the same item; its first report applies the current
    // state, so an item that is already disabled shows dimmed without having to change.
    categoryEnabledObservation_ = qv_observeWithInitial(*item, "enabled", [weakSelf](const pf::Value&, const pf::Value& v) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->contentView()->setAlpha(v.boolValue() ? 1 : 0.5);
        // Switching off the container, which holds the button, stops touches from reaching it; the
        // veil lies outside the container and takes none anyway.
        self->containerView()->setUserInteractionEnabled(v.boolValue());
    });
}
