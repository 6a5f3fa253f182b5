/*
 * Carries a count from the settings row's model to its badge and opens the tutorials catalog from
 * the row. A number given to setItemValue() is stored as badgeCount; the declared key dependency
 * announces it as a change of itemValue, which the cell observes and passes to the badge. The cell
 * follows one item at a time.
 */
#include "app/tutorials/menu/QVMenuTutorialsItem.h"

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/toolbars/bars/QVBadgeView.h"
#include "platform/ui/widgets/Label.h"

pf::Status QVMenuTutorialsItem::didLoad() {
    // A navigation row without a target is disabled by its base; this row opens its own screen.
    pf::Status loaded = QVMenuCategoryItem::didLoad();
    setEnabled(true);
    return loaded;
}

pf::Status QVMenuTutorialsItem::setItemValue(const pf::Value& value) {
    if (!value.isNumber())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType, "A tutorials row takes a number, not " + value.description());
    const double number = value.doubleValue();
    // Zero, negative numbers and NaN all become 0, which also keeps them out of the unsigned cast;
    // fractions are cut, so 3.9 gives 3.
    setBadgeCount(number > 0 ? static_cast<std::uint64_t>(number) : 0);
    return {};
}

void QVMenuTutorialsItem::describe(pf::ClassDescription<QVMenuTutorialsItem>& d) {
    // itemValue is computed and has no storage, so without this dependency a new badgeCount would
    // not reach those who observe itemValue.
    d.property("itemValue", [](const QVMenuTutorialsItem& item) { return item.itemValue(); })
        .dependentKey("itemValue", {"badgeCount"});
}

QVMenuTutorialsCell::QVMenuTutorialsCell(const pf::Rect& frame) : QVMenuCategoryCell(frame) {
    // An override cannot be reached from a base class constructor, so the badge is made here.
    QVMenuTutorialsCell::setupCell();
}

void QVMenuTutorialsCell::setupCell() {
    QVMenuCategoryCell::setupCell();
    // Keeps a repeated setup from adding a second badge.
    if (!badgeView_) setupBadgeView();
}

void QVMenuTutorialsCell::setupBadgeView() {
    badgeView_ = QVBadgeView::make();
    useConstraints(*badgeView_);
    containerView()->addSubview(badgeView_);
    activate({badgeView_->leftAnchor().constraintEqualTo(titleLabel()->rightAnchor(), BadgeLeftMargin),
              badgeView_->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor())});
}

void QVMenuTutorialsCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    // Dropped before the item changes, so that the previous row can no longer write to this cell's
    // badge.
    valueObservation_ = pf::Observation();
    QVMenuCategoryCell::setItem(item);
    if (item) updateBadgeViewWithItem();
    else badgeView_->setBadgeCount(0);
}

void QVMenuTutorialsCell::updateBadgeViewWithItem() {
    auto row = std::dynamic_pointer_cast<QVMenuTutorialsItem>(item());
    if (!row) return;
    const pf::Color text = row->backgroundColor().value_or(pf::Color::black());
    const pf::Color disc = row->foregroundColor().value_or(pf::Color::white());
    badgeView_->setTextColor(text, text);
    badgeView_->setBackgroundColors(disc, disc, disc, disc);
    // Set directly before observing: when the observation then delivers the same value, the count
    // already matches and no second event goes out.
    setupBadgeViewWithBadgeCount(row->itemValue());
    std::weak_ptr<QVMenuTutorialsCell> weakSelf = std::static_pointer_cast<QVMenuTutorialsCell>(shared_from_this());
    valueObservation_ = qv_observeWithInitial(*row, "itemValue", [weakSelf](const pf::Value&, const pf::Value& value) {
        if (auto strong = weakSelf.lock()) strong->setupBadgeViewWithBadgeCount(value);
    });
}

// Posts only on a change, and before the badge takes the new count: going from 3 to 5 posts 5, and
// another 5 posts nothing. A value that is no number counts as 0.
void QVMenuTutorialsCell::setupBadgeViewWithBadgeCount(const pf::Value& count) {
    const double number = count.isNumber() ? count.doubleValue() : 0;
    const std::uint64_t value = number > 0 ? static_cast<std::uint64_t>(number) : 0;
    if (badgeView_->badgeCount() != value)
        QVEventBus::post(QVValueAdjustedEvent::valueOf(BadgeCountKeyPath, static_cast<double>(value)));
    badgeView_->setBadgeCount(value);
}

// Without a delegate the event is still posted, but the catalog is not shown.
void QVMenuTutorialsCell::buttonPressed() {
    auto row = item();
    if (!row) return;
    auto delegate = this->delegate();
    if (delegate) delegate->menuCellShouldBeSelected(*this, false);
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(row->keyPath()));
    auto catalog = std::make_shared<QVTutorialsCatalogViewController>();
    catalog->setDelegate(std::static_pointer_cast<QVMenuTutorialsCell>(shared_from_this()));
    if (delegate) delegate->menuCellShouldPresentViewController(*this, catalog);
}

void QVMenuTutorialsCell::tutorialsCatalogViewControllerDismiss(QVTutorialsCatalogViewController&) {
    if (auto delegate = this->delegate()) delegate->menuCellShouldDismissViewController(*this);
}
