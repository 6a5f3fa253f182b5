/*
 * Lays out the buttons of one group in six slots and decides which are visible. Setup creates
 * every button of the table once, puts it in its default slot and hides it; afterwards showItem
 * and hideItem work on two records, the set of shown types and the map from type to current slot.
 * A type can be in the shown set while its button is invisible, waiting behind one of higher
 * priority in the same slot. Touches run the other way: a button's action finds the model attached
 * to the button, tells the delegate and posts events on the bus.
 */
#include "app/toolbars/bars/QVStateBarView.h"

#include <algorithm>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Button.h"

namespace {

// A failure is logged and not passed on, so the bar goes on without the constraints that could not
// be activated.
void activateStateBarConstraints(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("State bar layout: %s", s.error().description().c_str());
}

void useStateBarConstraintLayout(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("State bar layout: %s", s.error().description().c_str());
}

// A 1 by 1 point image of the colour; none without a colour (no category).
std::shared_ptr<pf::Image> stateBarBackgroundImage(const std::optional<pf::Color>& color) {
    if (!color) return nullptr;
    return qv_coloredImage(color, pf::Size{1, 1});
}

}  // namespace

std::shared_ptr<QVStateBarView> QVStateBarView::make(const pf::Rect& frame, std::optional<QVCategory> category,
                                                     std::uint64_t group) {
    auto bar = std::make_shared<QVStateBarView>(frame, category, group);
    bar->setup();
    return bar;
}

// An unknown group raises here. The bar keeps a plain pointer to the table, which is a
// function-local static and so is not tied to any bar's lifetime.
QVStateBarView::QVStateBarView(const pf::Rect& frame, std::optional<QVCategory> category, std::uint64_t group)
    : pf::View(frame), barButtons_(&QVStateBarButtonModel::barButtonsForGroup(group)), category_(category) {}

// Needs a bar that a shared pointer already owns; shared_from_this throws during construction,
// which is why the buttons are made in setup.
std::weak_ptr<QVStateBarView> QVStateBarView::weakSelf() {
    return std::static_pointer_cast<QVStateBarView>(shared_from_this());
}

void QVStateBarView::setup() {
    // The three images are made before the buttons, since createButtonWithModel hands them to each
    // button it makes.
    normalBackground_ = stateBarBackgroundImage(qv_stateBarButtonsNormalBackgroundColorForCategory(category_));
    disabledBackground_ = stateBarBackgroundImage(qv_stateBarButtonsDisabledBackgroundColorForCategory(category_));
    highlightedBackground_ =
        stateBarBackgroundImage(qv_stateBarButtonsHighlightedBackgroundColorForCategory(category_));

    innerView_ = pf::View::make(pf::Rect::zero());
    // Added to the bar before its constraints are activated, because constraints between two views
    // need them in one hierarchy.
    addSubview(innerView_);
    useStateBarConstraintLayout(*innerView_);
    activateStateBarConstraints({
        innerView_->topAnchor().constraintEqualTo(topAnchor()),
        innerView_->leftAnchor().constraintEqualTo(leftAnchor()),
        innerView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        innerView_->rightAnchor().constraintEqualTo(rightAnchor()),
    });

    for (const auto& [type, model] : *barButtons_) {
        // The button has to exist before its slot is set: setPosition records the slot even when
        // it finds no button, and a repeated call with the same slot returns early, so the button
        // would be left without constraints.
        createButtonWithModel(model);
        resetPositionForButtonWithModel(*model);
    }
    // New buttons start out visible, while the shown set starts empty; this brings the two into
    // line.
    hideAllItems();
}

void QVStateBarView::createButtonWithModel(const std::shared_ptr<const QVStateBarButtonModel>& shared) {
    const QVStateBarButtonModel& model = *shared;
    auto button = pf::Button::make(pf::ButtonType::Custom);
    button->setBackgroundImage(normalBackground_, pf::ControlStateNormal);
    button->setBackgroundImage(disabledBackground_, pf::ControlStateDisabled);
    // Highlighted and selected together form a state of their own, which would fall back to the
    // normal image if it were not set too.
    for (std::uint32_t state : {std::uint32_t(pf::ControlStateHighlighted), std::uint32_t(pf::ControlStateSelected),
                                std::uint32_t(pf::ControlStateHighlighted | pf::ControlStateSelected)})
        button->setBackgroundImage(highlightedBackground_, state);

    // A missing image leaves the button without one; nothing else changes.
    const auto& loader = MVImageLoader::sharedInstance();
    std::shared_ptr<pf::Image> image = loader->imageNamed(model.imageName());
    button->setImage(image, pf::ControlStateNormal);
    button->setImage(image ? qv_colorizeWithAlpha(*image, 0.25) : nullptr, pf::ControlStateDisabled);
    // Either state alone shows the highlighted image, and both together show the normal one again,
    // so pressing a selected button still changes how it looks.
    if (model.highlightedImageName()) {
        std::shared_ptr<pf::Image> highlighted = loader->imageNamed(*model.highlightedImageName());
        button->setImage(highlighted, pf::ControlStateHighlighted);
        button->setImage(highlighted, pf::ControlStateSelected);
        button->setImage(image, pf::ControlStateHighlighted | pf::ControlStateSelected);
    }

    // The tag is how buttonForItem finds the button and how setupConstraintsForButton finds its
    // stored constraints, so it must stay equal to the type.
    button->setTag(static_cast<long>(model.type()));
    // Const is cast away only to store the model in the tag; modelForButton reads it back as
    // const.
    qv_setObjectTag(*button, pf::Value(std::const_pointer_cast<QVStateBarButtonModel>(shared)));

    // The bar owns the button through the inner view, and the button owns its actions; a strong
    // pointer in them would close a cycle and keep the bar alive.
    std::weak_ptr<QVStateBarView> weak = weakSelf();
    if (model.capturesTouchEvents()) {
        // Dragging back into the button counts as a new touch-down. Press, drag out, drag in and
        // release inside thus report down, up, down, up.
        button->addAction(
            [weak](pf::Control& sender, pf::Event*) {
                if (auto self = weak.lock()) self->buttonIn(static_cast<pf::Button&>(sender));
            },
            pf::ControlEventTouchDown | pf::ControlEventTouchDragEnter);
        // Not touch-up-outside: the drag out of the button has already reported the release.
        button->addAction(
            [weak](pf::Control& sender, pf::Event*) {
                if (auto self = weak.lock()) self->buttonOut(static_cast<pf::Button&>(sender));
            },
            pf::ControlEventTouchDragExit | pf::ControlEventTouchUpInside | pf::ControlEventTouchCancel);
    } else {
        button->addAction(
            [weak](pf::Control& sender, pf::Event*) {
                if (auto self = weak.lock()) self->buttonPressed(static_cast<pf::Button&>(sender));
            },
            pf::ControlEventTouchUpInside);
    }
    // From here on buttonForItem can find the button, as it searches the inner view's subviews.
    innerView_->addSubview(button);
    useStateBarConstraintLayout(*button);
}

void QVStateBarView::setupConstraintsForButton(pf::Button& button, std::uint64_t position) {
    const std::uint64_t type = static_cast<std::uint64_t>(button.tag());
    // The old constraints go first, or the button would be pinned to two slots at once. On the
    // first call the lookup creates an empty list, and there is nothing to deactivate.
    pf::LayoutConstraint::deactivate(buttonConstraints_[type]);

    const pf::Screen& screen = *pf::Screen::mainScreen();
    const pf::Size size = qv_stateBarButtonSize(screen);
    // With a width of 44 and a spacing of 6 the step is 50: slots 1, 2 and 3 have their left edges
    // 0, 50 and 100 from the left, and slots 6, 5 and 4 their right edges 0, 50 and 100 from the
    // right.
    const double step = qv_stateBarButtonsSpacing(screen) + size.width;
    std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints{
        button.widthAnchor().constraintEqualToConstant(size.width),
        button.heightAnchor().constraintEqualToConstant(size.height),
        button.centerYAnchor().constraintEqualTo(innerView_->centerYAnchor()),
    };
    // Absolute sides: the bar does not mirror for right-to-left languages.
    switch (position) {
        case 1:
            constraints.push_back(button.leftAnchor().constraintEqualTo(innerView_->leftAnchor()));
            break;
        case 2:
            constraints.push_back(button.leftAnchor().constraintEqualTo(innerView_->leftAnchor(), step));
            break;
        case 3:
            constraints.push_back(button.leftAnchor().constraintEqualTo(innerView_->leftAnchor(), 2 * step));
            break;
        case 4:
            constraints.push_back(button.rightAnchor().constraintEqualTo(innerView_->rightAnchor(), -2 * step));
            break;
        case 5:
            constraints.push_back(button.rightAnchor().constraintEqualTo(innerView_->rightAnchor(), -step));
            break;
        case 6:
            constraints.push_back(button.rightAnchor().constraintEqualTo(innerView_->rightAnchor()));
            break;
        // Another slot number gives the button its size and vertical centre but no horizontal
        // place.
        default:
            break;
    }
    activateStateBarConstraints(constraints);
    buttonConstraints_[type] = std::move(constraints);
}

// Slots 3 and 4 do not lead to each other, so a sliding button stays on its own side of the bar.
std::uint64_t QVStateBarView::positionPreviousTo(std::uint64_t position) {
    switch (position) {
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 5;
        case 5:
            return 6;
        default:
            break;
    }
    MVAssert(false, "Position is the most lateral position");
    return 0;
}

// The 0 for a type without a slot differs from the slots 1 to 6, so the first setPosition is not
// taken for a repeat.
std::uint64_t QVStateBarView::positionForButtonWithModel(const QVStateBarButtonModel& model) const {
    auto it = buttonsCurrentPosition_.find(model.type());
    return it == buttonsCurrentPosition_.end() ? 0 : it->second;
}

void QVStateBarView::setPosition(std::uint64_t position, const QVStateBarButtonModel& model) {
    // An unchanged slot keeps its constraints; they are rebuilt only on a move.
    if (position == positionForButtonWithModel(model)) return;
    buttonsCurrentPosition_[model.type()] = position;
    if (auto button = buttonForItem(model.type())) setupConstraintsForButton(*button, position);
}

void QVStateBarView::resetPositionForButtonWithModel(const QVStateBarButtonModel& model) {
    setPosition(model.defaultPosition(), model);
}

void QVStateBarView::showItem(std::uint64_t item) {
    // An item already shown is left where it is, even if a slot nearer the edge has become free
    // since. A type outside the group counts as hidden and passes this test.
    if (!isItemHidden(item)) return;
    // This search has to come before the model is used: for a type outside the group it raises,
    // and the null model below is not reached.
    const std::uint64_t position = positionForShowingItem(item);
    auto model = modelForItem(item);
    const std::uint64_t defaultPosition = model->defaultPosition();
    MVAssert(position == defaultPosition || shownItemsInPosition(position).empty(),
             "Position for showing item (%lu) is expected to be either the default position (%lu) or an empty slot "
             "closer to edge, but position %lu is not empty",
             static_cast<unsigned long>(item), static_cast<unsigned long>(defaultPosition),
             static_cast<unsigned long>(position));
    showButtonWithModel(*model, position);
}

std::uint64_t QVStateBarView::positionForShowingItem(std::uint64_t item) const {
    auto model = modelForItem(item);
    // A type outside the group has no slot to start from: the search below then asks for the
    // slot beside slot 0, which fails.
    std::uint64_t position = model ? model->defaultPosition() : 0;
    // Only the slots nearer the edge are tested, not the button's own. On an empty bar Redo goes
    // from slot 2 to 1; Trash shown next goes from 3 to 2 and stops there, because Redo is in 1.
    while (position != 1 && position != 6) {
        const std::uint64_t previous = positionPreviousTo(position);
        if (!shownItemsInPosition(previous).empty()) break;
        position = previous;
    }
    return position;
}

void QVStateBarView::showButtonWithModel(const QVStateBarButtonModel& model, std::uint64_t position) {
    // The slot is set even though the button may stay invisible, because the searches by position
    // find a waiting button through it.
    setPosition(position, model);
    if (position == model.defaultPosition()) {
        showButtonWithModelAtDefaultPosition(model);
    } else {
        // Outside its own slot the button has no rivals, since showItem has asserted that the slot
        // is empty; priorities need no look here.
        makeButtonVisible(model.type(), true);
        shownButtons_.insert(model.type());
    }
    // Evicted buttons that were placed anew have posted their events by now: when Undo pushes Redo
    // out of slot 1, Redo's event comes before Undo's.
    QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::StateBar, model.name()));
}

void QVStateBarView::showButtonWithModelAtDefaultPosition(const QVStateBarButtonModel& model) {
    const std::uint64_t position = model.defaultPosition();
    // Collected before anything is hidden, because hideItem takes the residents out of the shown
    // set and they could not be found afterwards.
    const std::vector<std::uint64_t> residents = temporaryResidentsInPosition(position);
    for (std::uint64_t resident : residents) hideItem(resident);
    // Residents are gone by now, so priorities are compared only among buttons whose own slot this
    // is. Those of lower priority turn invisible but remain in the shown set.
    hideItemsInPosition(position, model.priority());
    // The new button is not yet in the shown set, so it is measured against the others alone.
    // Arriving with priority 1 where 2 is shown, it stays invisible and waits; in an empty slot
    // the maximum is 0 and it always appears.
    if (model.priority() >= maxPriorityShownInPosition(position)) makeButtonVisible(model.type(), true);
    // Must happen before the residents are shown again, or they would find this slot empty and
    // slide back into it. Evictions can chain: with Redo in 1 and Trash in 2, showing Undo sends
    // Redo to 2, which in turn sends Trash to 3.
    shownButtons_.insert(model.type());
    // Each evicted button looks for its place anew, from its own slot.
    for (std::uint64_t resident : residents) showItem(resident);
}

void QVStateBarView::hideItem(std::uint64_t item) {
    if (isItemHidden(item)) return;
    makeButtonVisible(item, false);
    // Erased before the slot is searched, so that the item cannot be picked as its own successor.
    // Its slot stays recorded, which is how the next line knows where a waiting button may now
    // appear.
    shownButtons_.erase(item);
    showTopPriorityItemInPosition(positionForItem(item));
}

void QVStateBarView::hideAllItems() {
    // Buttons are hidden directly, not through hideItem, which would bring out a waiting button
    // each time one in front of it went.
    for (const auto& [type, model] : *barButtons_) makeButtonVisible(type, false);
    shownButtons_.clear();
}

// A hidden item keeps its last slot in the map, so the slot alone does not prove that it is there;
// the shown set must agree. The result is in ascending type order.
std::vector<std::uint64_t> QVStateBarView::shownItemsInPosition(std::uint64_t position) const {
    std::vector<std::uint64_t> items;
    for (const auto& [type, model] : *barButtons_)
        if (positionForItem(type) == position && shownButtons_.count(type)) items.push_back(type);
    return items;
}

// A resident is temporary when it slid here from a slot further in. Flatten and Add in slot 5 are
// both at home and are not listed.
std::vector<std::uint64_t> QVStateBarView::temporaryResidentsInPosition(std::uint64_t position) const {
    std::vector<std::uint64_t> residents;
    for (std::uint64_t item : shownItemsInPosition(position))
        if (defaultPositionForItem(item) != position) residents.push_back(item);
    return residents;
}

// Only visibility changes: the items still count as shown, so showTopPriorityItemInPosition can
// bring them back.
void QVStateBarView::hideItemsInPosition(std::uint64_t position, std::uint64_t priorityLowerThan) {
    for (std::uint64_t item : shownItemsInPosition(position))
        if (modelForItem(item)->priority() < priorityLowerThan) makeButtonVisible(item, false);
}

// An empty slot gives 0, the lowest priority there is, so it turns no button away.
std::uint64_t QVStateBarView::maxPriorityShownInPosition(std::uint64_t position) const {
    std::uint64_t highest = 0;
    for (std::uint64_t item : shownItemsInPosition(position))
        highest = std::max(highest, modelForItem(item)->priority());
    return highest;
}

std::optional<std::uint64_t> QVStateBarView::topPriorityItemShownInPosition(std::uint64_t position) const {
    std::optional<std::uint64_t> top;
    std::uint64_t topPriority = 0;
    // Of equal priorities the last met (the highest type) wins.
    for (std::uint64_t item : shownItemsInPosition(position)) {
        const std::uint64_t priority = modelForItem(item)->priority();
        if (!top || priority >= topPriority) {
            top = item;
            topPriority = priority;
        }
    }
    return top;
}

// Called after an item has left the slot, to reveal the best of those waiting; an empty slot is
// left alone.
void QVStateBarView::showTopPriorityItemInPosition(std::uint64_t position) {
    if (auto top = topPriorityItemShownInPosition(position)) makeButtonVisible(*top, true);
}

// The duration of 0 makes the change immediate. The shown set is not touched, so callers keep it
// in step themselves.
void QVStateBarView::makeButtonVisible(std::uint64_t item, bool visible) {
    auto button = buttonForItem(item);
    if (!button) return;
    if (visible)
        qv_showViewWithDuration(*button, 0);
    else
        qv_hideViewWithDuration(*button, 0);
}

void QVStateBarView::setEnabled(bool enabled, std::uint64_t item) {
    auto button = buttonForItem(item);
    if (!button || button->isEnabled() == enabled) return;
    button->setEnabled(enabled);
}

bool QVStateBarView::isItemEnabled(std::uint64_t item) const {
    auto button = buttonForItem(item);
    return button && button->isEnabled();
}

// Hidden here means not in the shown set. An item waiting invisibly behind another is therefore
// not hidden, and showing it again does nothing.
bool QVStateBarView::isItemHidden(std::uint64_t item) const {
    return !modelForItem(item) || !shownButtons_.count(item);
}

std::uint64_t QVStateBarView::positionForItem(std::uint64_t item) const {
    auto it = buttonsCurrentPosition_.find(item);
    return it == buttonsCurrentPosition_.end() ? 0 : it->second;
}

std::uint64_t QVStateBarView::defaultPositionForItem(std::uint64_t item) const {
    auto model = modelForItem(item);
    return model ? model->defaultPosition() : 0;
}

std::shared_ptr<pf::Button> QVStateBarView::buttonForItem(std::uint64_t item) const {
    // Without an inner view, as before setup, there are no buttons to search.
    if (!innerView_) return nullptr;
    for (const auto& subview : innerView_->subviews()) {
        if (static_cast<std::uint64_t>(subview->tag()) != item) continue;
        auto button = std::dynamic_pointer_cast<pf::Button>(subview);
        MVAssert(button != nullptr, "State bar subviews are expected to be of UIButton kind");
        return button;
    }
    return nullptr;
}

std::shared_ptr<const QVStateBarButtonModel> QVStateBarView::modelForItem(std::uint64_t item) const {
    auto it = barButtons_->find(item);
    return it == barButtons_->end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<const QVStateBarButtonModel>> QVStateBarView::shownButtons() const {
    std::vector<std::shared_ptr<const QVStateBarButtonModel>> models;
    for (std::uint64_t item : shownButtons_) models.push_back(modelForItem(item));
    return models;
}

void QVStateBarView::setBackgroundColor(std::optional<pf::Color> color) {
    pf::View::setBackgroundColor(color);
    // The colour may be set before setup has made the inner view; then only the bar itself takes
    // it.
    if (innerView_) innerView_->setBackgroundColor(color);
}

// The bar's own bounds play no part, so the empty stretches between buttons let touches through.
// Each button tests the point in its own coordinates. A disabled button is still visible and still
// counts.
bool QVStateBarView::pointInside(pf::Point point, pf::Event* event) const {
    if (!innerView_) return false;
    for (const auto& subview : innerView_->subviews()) {
        if (subview->isHidden() || subview->alpha() <= 0) continue;
        if (subview->pointInside(convertPointToView(point, subview.get()), event)) return true;
    }
    return false;
}

// Gives null when the button carries no model, and the three actions then do nothing.
std::shared_ptr<const QVStateBarButtonModel> QVStateBarView::modelForButton(const pf::Button& button) const {
    const pf::Value tag = qv_objectTag(button);
    return std::dynamic_pointer_cast<const QVStateBarButtonModel>(tag.asObject());
}

void QVStateBarView::buttonPressed(pf::Button& button) {
    auto model = modelForButton(button);
    if (!model) return;
    // The delegate hears of the press before the bus does. The model is held by a shared pointer,
    // so its name can still be read after whatever the delegate did to the bar.
    if (auto delegate = delegate_.lock()) delegate->stateBarViewItemPressed(*this, model->type());
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(model->name()));
}

void QVStateBarView::buttonIn(pf::Button& button) {
    auto model = modelForButton(button);
    if (!model) return;
    if (auto delegate = delegate_.lock()) delegate->stateBarViewItemTouchedDown(*this, model->type());
    // Compare is announced as a gesture with a beginning and an end instead of a button press;
    // another touch-capturing item would reach the delegate only.
    if (model->type() == QVStateBarItemCompare)
        QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ComparePress));
}

void QVStateBarView::buttonOut(pf::Button& button) {
    auto model = modelForButton(button);
    if (!model) return;
    if (auto delegate = delegate_.lock()) delegate->stateBarViewItemTouchedUp(*this, model->type());
    // Closes the gesture that buttonIn began. A touch that is cancelled or dragged out also ends
    // here, so the gesture does not stay open.
    if (model->type() == QVStateBarItemCompare)
        QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::ComparePress));
}
