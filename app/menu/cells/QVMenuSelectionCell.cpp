/*
 * Builds menu rows for three kinds of item: a setting with its current value, one option of such a
 * setting, and an action that runs on a press. Construction creates the subviews through
 * setupCell(), and setItem() then fills them, so labels and constraints outlive a change of item.
 * The first two kinds also observe the item's "itemValue" and redraw from the callback, while a
 * touch on an option writes that same value back. Action rows observe nothing: a press goes
 * through buttonPressed() to the virtual performAction(). An item of another type casts to null,
 * which the update methods treat as an empty row.
 */
#include "app/menu/cells/QVMenuSelectionCell.h"

#include <cmath>
#include <cstdio>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/cells/QVMenuTableViewButton.h"
#include "app/menu/model/QVMenuActionItem.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// Selection rows ---------------------------------------------------------------------------------

QVMenuSelectionCell::QVMenuSelectionCell(const pf::Rect& frame) : QVMenuNavigationCell(frame) {
    // The call is qualified because virtual dispatch inside a constructor does not reach a derived
    // class. A derived constructor therefore runs its own setupCell(), which comes through this
    // one again; the null checks there keep a second pass from adding views twice.
    QVMenuSelectionCell::setupCell();
}

void QVMenuSelectionCell::setupCell() {
    // The base goes first: createValueLabel() places its label in buttonView() and pins it to
    // arrowView().
    QVMenuNavigationCell::setupCell();
    if (!valueLabel_) createValueLabel();
}

void QVMenuSelectionCell::createValueLabel() {
    MVParameterAssert(!valueLabel_, "!self.valueLabel");
    valueLabel_ = addRowLabel(*buttonView(), pf::TextAlignment::Right, qv_quarvelMenuDescriptionTextColor());
    // The offset is negative because it is measured from the arrow's left edge: with an arrow
    // starting at x = 300 the text ends at 290.
    activate({valueLabel_->rightAnchor().constraintEqualTo(arrowView()->leftAnchor(), -ValueSpacing)});
}

// Turns a value into row text by trying the cases in order: nothing, string, number, then the
// value's own description for all the rest.
std::string QVMenuSelectionCell::valueDescription(const pf::Value& value) {
    if (value.isNil() || value.type() == pf::Value::Type::Null) return "";
    if (const std::string* text = value.asString()) return *text;
    if (value.isNumber()) {
        const double d = value.doubleValue();
        // Integers skip the double, which holds whole numbers exactly just up to 2^53, so a large
        // one keeps all its digits. Signed and unsigned values are read through their own
        // accessors.
        if (value.type() != pf::Value::Type::Float && value.type() != pf::Value::Type::Double)
            return value.type() == pf::Value::Type::Int ? std::to_string(value.intValue()) : std::to_string(value.uintValue());
        char text[64];
        // Fifteen significant digits hide binary rounding and %g drops trailing zeros: 0.1 reads
        // "0.1" rather than "0.10000000000000001", and 3.0 reads "3". The longest such text fits
        // easily in 64 characters.
        std::snprintf(text, sizeof text, "%.15g", d);
        return text;
    }
    return value.description();
}

void QVMenuSelectionCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuNavigationCell::setItem(item);
    // The text is set here directly, and the observation started next takes over for later
    // changes.
    updateValue();
    updateValueObservation();
    updateArrowView();
}

void QVMenuSelectionCell::updateValue() {
    auto item = selectionItem();
    valueLabel_->setText(item ? valueDescription(item->itemValue()) : "");
    valueLabel_->setFont(fontForItem(item.get()));
}

void QVMenuSelectionCell::updateValueObservation() {
    auto item = selectionItem();
    if (!item) {
        // Replacing the observation lets go of the previous item, so a reused row no longer
        // follows a setting it has stopped showing.
        valueObservation_ = pf::Observation();
        return;
    }
    // The cell holds the observation and the observation holds the callback, so a strong pointer
    // here would form a cycle that keeps the cell alive. shared_from_this() also requires that a
    // shared_ptr already owns the cell, so this cannot run from the constructor.
    std::weak_ptr<QVMenuSelectionCell> weakSelf = std::static_pointer_cast<QVMenuSelectionCell>(shared_from_this());
    valueObservation_ = qv_observe(*item, "itemValue", [weakSelf](const pf::Value&, const pf::Value& v) {
        if (auto self = weakSelf.lock()) self->valueLabel_->setText(valueDescription(v));
    });
}

void QVMenuSelectionCell::updateArrowView() {
    if (auto image = arrowView()->image()) arrowView()->setImage(qv_colorizeWithColor(*image, qv_quarvelMenuDescriptionTextColor()));
}

// Option rows ------------------------------------------------------------------------------------

QVMenuSelectionOptionCell::QVMenuSelectionOptionCell(const pf::Rect& frame) : QVMenuCell(frame) {
    QVMenuSelectionOptionCell::setupCell();
}

void QVMenuSelectionOptionCell::setupCell() {
    QVMenuCell::setupCell();
    if (!titleLabel_) createTitleLabel();
    if (!checkmarkView_) createCheckmarkView();
}

void QVMenuSelectionOptionCell::createTitleLabel() {
    MVParameterAssert(!titleLabel_, "!self.titleLabel");
    titleLabel_ = addRowLabel(*containerView(), pf::TextAlignment::Left, qv_quarvelMenuSettingsTextColor());
    activate({titleLabel_->leftAnchor().constraintEqualTo(containerView()->leftAnchor())});
}

void QVMenuSelectionOptionCell::createCheckmarkView() {
    std::shared_ptr<MVImageLoader> loader;
    // A loader bound in the injector takes precedence; the shared one serves when there is no
    // injector or it has no binding.
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
    if (!loader) loader = MVImageLoader::sharedInstance();
    auto image = loader->imageNamed("FeatureTopBarButtonAccept");
    checkmarkView_ = pf::ImageView::make();
    checkmarkView_->setContentMode(pf::ContentMode::ScaleAspectFit);
    // If the image can't be loaded the view stays empty, and the rest of the row works as usual.
    if (image) checkmarkView_->setImage(qv_colorizeWithColor(*image, qv_quarvelMenuSettingsTextColor()));
    // Hidden until an item is set, when the observation's first call decides.
    checkmarkView_->setHidden(true);
    containerView()->addSubview(checkmarkView_);
    useConstraints(*checkmarkView_);
    activate({checkmarkView_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
              checkmarkView_->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor())});
}

void QVMenuSelectionOptionCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    updateTitle();
    updateValueObservation();
}

void QVMenuSelectionOptionCell::updateTitle() {
    auto item = optionItem();
    showItemText(*titleLabel_, item.get(), item ? item->title().value_or("") : "");
}

void QVMenuSelectionOptionCell::updateValueObservation() {
    auto item = optionItem();
    if (!item) {
        valueObservation_ = pf::Observation();
        // No callback will come without an option, so a checkmark left by the previous item has to
        // be hidden here.
        checkmarkView_->setHidden(true);
        return;
    }
    std::weak_ptr<QVMenuSelectionOptionCell> weakSelf =
        std::static_pointer_cast<QVMenuSelectionOptionCell>(shared_from_this());
    // The initial call sets the checkmark for the new item, so no separate update is needed. The
    // callback ignores the values passed and asks the item, since what counts is whether the
    // setting's value equals this option's own.
    valueObservation_ = qv_observeWithInitial(*item, "itemValue", [weakSelf](const pf::Value&, const pf::Value&) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto option = self->optionItem();
        self->checkmarkView_->setHidden(!option || !option->isChosen());
    });
}

// Shared by highlighting and selection, which can both occur in one tap; the second call then
// finds the option chosen and writes nothing.
void QVMenuSelectionOptionCell::choose() {
    auto item = optionItem();
    if (!item) return;
    // The same value again writes nothing: the binding copies only real changes.
    if (!item->isChosen()) static_cast<void>(item->setItemValue(item->value()));
    checkmarkView_->setHidden(false);
}

void QVMenuSelectionOptionCell::setHighlighted(bool highlighted) {
    auto item = optionItem();
    // Returning before the base call keeps the base class from highlighting a row that can't be
    // chosen.
    if (!item || !item->enabled()) return;
    if (highlighted) {
        choose();
        setBackgroundColor(qv_backgroundColor());
    } else {
        setBackgroundColor(pf::Color::clear());
    }
    QVMenuCell::setHighlighted(highlighted);
}

void QVMenuSelectionOptionCell::setSelected(bool selected) {
    // The checkmark follows the setting; the table's selection only reports a choice.
    auto item = optionItem();
    // Deselection is ignored, so a choice made in another row clears this checkmark through the
    // observed value and not through the table.
    if (!selected || !item || !item->enabled()) return;
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(item->keyPath()));
    // After a touch the option is normally chosen already; this covers a selection that arrives
    // without a highlight.
    choose();
}

// Action rows ------------------------------------------------------------------------------------

QVMenuActionCell::QVMenuActionCell(const pf::Rect& frame) : QVMenuCell(frame) {
    QVMenuActionCell::setupCell();
}

void QVMenuActionCell::setupCell() {
    QVMenuCell::setupCell();
    if (!buttonView_) createButtonView();
}

void QVMenuActionCell::createButtonView() {
    MVParameterAssert(!buttonView_, "!self.buttonView");
    buttonView_ = QVMenuTableViewButton::make();
    addFilling(*containerView(), buttonView_);
    // The title is a label of its own inside the button, since the button centres its own title.
    titleLabel_ = addRowLabel(*buttonView_);
    // Two rival positions for the title, of which one is active at a time. Both are kept as
    // members so that showTitle() can switch between them; the row starts left-aligned.
    leftAligned_ = titleLabel_->leftAnchor().constraintEqualTo(buttonView_->leftAnchor());
    centred_ = titleLabel_->centerXAnchor().constraintEqualTo(buttonView_->centerXAnchor());
    // An upper bound rather than an equality, so a short title keeps its own width and can be
    // centred, while a long one stops at the button's edge.
    activate({titleLabel_->rightAnchor().constraintLessThanOrEqualTo(buttonView_->rightAnchor()), leftAligned_});
    buttonView_->addAction([this](pf::Control&, pf::Event*) { buttonPressed(); }, pf::ControlEventTouchUpInside);
}

void QVMenuActionCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    updateButtonView();
}

void QVMenuActionCell::updateButtonView() {
    auto item = std::dynamic_pointer_cast<QVMenuActionItem>(this->item());
    showTitle(item ? item->title() : std::nullopt, item ? item->foregroundColor() : std::nullopt,
              item && item->centered());
}

void QVMenuActionCell::showTitle(const std::optional<std::string>& title, const std::optional<pf::Color>& color,
                                 bool centred) {
    titleLabel_->setText(title.value_or(""));
    if (color) titleLabel_->setTextColor(*color);
    titleLabel_->setFont(fontForItem(item().get()));
    // centred_ alone records the current alignment, so nothing is touched when it already matches.
    if (centred == centred_->isActive()) return;
    // The old constraint goes before the new one comes; with both active the label would be pinned
    // by its left edge and its middle at once. For a change to centred, leftAligned_ is switched
    // off and centred_ on.
    static_cast<void>((centred ? leftAligned_ : centred_)->setActive(false));
    activate({centred ? centred_ : leftAligned_});
}

// Works with the plain item, so derived rows for other item types get the same event and need to
// replace just performAction().
void QVMenuActionCell::buttonPressed() {
    auto item = this->item();
    if (!item) return;
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(item->keyPath()));
    performAction();
}

void QVMenuActionCell::performAction() {
    auto item = std::dynamic_pointer_cast<QVMenuActionItem>(this->item());
    if (!item) return;
    // An action with a confirmation is not run from here. The alert is handed to the delegate, and
    // without a delegate the press ends with the event already posted.
    if (auto alert = item->actionAlertController()) {
        if (auto delegate = this->delegate()) delegate->menuCellShouldPresentViewController(*this, alert);
        return;
    }
    // A failure goes to the log; the row itself doesn't change.
    if (pf::Status done = item->performAction(); !done)
        MVLogError("%s", qv_errorCauseDescription(done.error()).c_str());
}
