/*
 * Keeps an empty row as tall as its item says, by observing the item's "height". The first report
 * sets the height silently; a later one that changes it also has the delegate reload the row.
 */
#include "app/menu/cells/QVMenuFlexibleCell.h"

#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"

void QVMenuFlexibleCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    updateHeightObservation();
}

void QVMenuFlexibleCell::updateHeightObservation() {
    if (item().get() == observedItem_ && heightObservation_.isActive()) return;
    observedItem_ = item().get();
    // Dropping the observation with the item is what lets heightChanged use item() without a null
    // test.
    if (!item()) {
        heightObservation_ = pf::Observation();
        return;
    }
    std::weak_ptr<QVMenuFlexibleCell> weakSelf = std::static_pointer_cast<QVMenuFlexibleCell>(shared_from_this());
    heightObservation_ = qv_observeWithInitial(*item(), "height", [weakSelf](const pf::Value& oldValue, const pf::Value&) {
        if (auto self = weakSelf.lock()) self->heightChanged(!oldValue.isNil());
    });
}

void QVMenuFlexibleCell::heightChanged(bool isChange) {
    const double height = item()->height();
    const auto& shown = cellHeightConstraint();
    // A cell at 40 given another item of 40 stops here; at 60 the constraint is replaced, and the
    // row reloads only if the report is a change.
    if (shown && shown->constant() == height) return;
    setFixedHeight(height);
    if (isChange)
        if (auto delegate = this->delegate()) delegate->menuCellDidInvalidateLayout(*this);
}
