/*
 * Builds the shared frame of a menu row and keeps it in step with the item it shows. Construction
 * nests the container view in the content view, and the content view in the cell; after that
 * `setItem` drives the height, the enabled look and the background. The helpers for fonts, labels
 * and filling views are for subclasses to build and refresh their own content. Layout failures are
 * logged and the row carries on.
 */
#include "app/menu/cells/QVMenuCell.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/layout/LayoutPriority.h"

namespace {

void qvMenuCellActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Menu cell layout: %s", s.error().description().c_str());
}

void qvMenuCellPin(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Menu cell layout: %s", s.error().description().c_str());
}

// Lowers the priority and hands the same constraint back, so it can be used inside an activation
// list.
std::shared_ptr<pf::LayoutConstraint> qvMenuCellMedium(std::shared_ptr<pf::LayoutConstraint> constraint) {
    if (pf::Status s = constraint->setPriority(pf::LayoutPriorityMedium); !s)
        MVLogError("Menu cell layout: %s", s.error().description().c_str());
    return constraint;
}

}  // namespace

pf::EdgeInsets qv_menuCellContentInsets() {
    // Pads in full screen or a wide split keep the wide paddings; the narrow splits take less.
    pf::Value padLeft(20.0), padRight(19.0);
    if (auto window = qv_keyWindow()) {
        pf::Dictionary left, right;
        for (auto mode : {QVSplitScreenModeFullScreen, QVSplitScreenModeLandscape50Percent}) {
            left.set(qv_boxed(QVSplitScreenMode(mode)), pf::Value(20.0));
            right.set(qv_boxed(QVSplitScreenMode(mode)), pf::Value(19.0));
        }
        left.set(qv_boxed(QVSplitScreenMode(QVSplitScreenModePortrait40Percent)), pf::Value(16.0));
        right.set(qv_boxed(QVSplitScreenMode(QVSplitScreenModePortrait40Percent)), pf::Value(15.0));
        padLeft = pf::Value(qv_floatForSplitScreenMode(*window, left));
        padRight = pf::Value(qv_floatForSplitScreenMode(*window, right));
    }
    // The first argument applies to phones and the other two to pads, so a phone gets 15 whatever
    // the mode, and a pad at 40% gets 16 on the left and 15 on the right.
    const double l = qv_menuValueForScreen(15, padLeft.doubleValue(), padLeft.doubleValue());
    const double r = qv_menuValueForScreen(15, padRight.doubleValue(), padRight.doubleValue());
    return {0, l, 0, r};
}

QVMenuCell::QVMenuCell(const pf::Rect& frame) : pf::TableViewCell(frame) {
    // Virtual calls in a constructor do not reach a subclass, so the qualified name states what
    // runs: only this class's views. A subclass has to run its own `setupCell` from its own
    // constructor.
    QVMenuCell::setupCell();
}

pf::EdgeInsets QVMenuCell::contentInsets() const {
    return qv_menuCellContentInsets();
}

void QVMenuCell::activate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    qvMenuCellActivate(constraints);
}

void QVMenuCell::useConstraints(pf::View& view) {
    qvMenuCellPin(view);
}

pf::Font QVMenuCell::fontForItem(const QVMenuItem* item) {
    if (!item) return QVQuarvelMenuFont(QVQuarvelMenuFontStandard).fontWithSize(qv_menuItemDefaultFontSize());
    return item->font().fontWithSize(item->fontSize());
}

void QVMenuCell::addFilling(pf::View& parent, const std::shared_ptr<pf::View>& view) {
    parent.addSubview(view);
    useConstraints(*view);
    activate({view->leftAnchor().constraintEqualTo(parent.leftAnchor()),
              view->rightAnchor().constraintEqualTo(parent.rightAnchor()),
              view->topAnchor().constraintEqualTo(parent.topAnchor()),
              view->bottomAnchor().constraintEqualTo(parent.bottomAnchor())});
}

std::shared_ptr<pf::Label> QVMenuCell::addRowLabel(pf::View& parent, std::optional<pf::TextAlignment> alignment,
                                                   std::optional<pf::Color> color) {
    auto label = pf::Label::make();
    if (alignment) label->setTextAlignment(*alignment);
    if (color) label->setTextColor(*color);
    parent.addSubview(label);
    useConstraints(*label);
    activate({label->centerYAnchor().constraintEqualTo(parent.centerYAnchor())});
    return label;
}

void QVMenuCell::showItemText(pf::Label& label, const QVMenuItem* item, const std::string& text) {
    label.setText(text);
    if (item && item->foregroundColor()) label.setTextColor(*item->foregroundColor());
    label.setFont(fontForItem(item));
}

void QVMenuCell::setupCell() {
    // The container view doubles as the mark that the frame has been built; without this check a
    // repeated call would add a second one.
    if (containerView_) return;
    setBackgroundView(pf::View::make());
    setBackgroundColor(pf::Color::clear());

    containerView_ = pf::View::make();
    const auto& content = contentView();
    content->addSubview(containerView_);

    qvMenuCellPin(*content);
    qvMenuCellActivate({content->leftAnchor().constraintEqualTo(leftAnchor()),
                        content->rightAnchor().constraintEqualTo(rightAnchor()),
                        content->topAnchor().constraintEqualTo(topAnchor()),
                        content->bottomAnchor().constraintEqualTo(bottomAnchor())});

    const pf::EdgeInsets insets = contentInsets();
    qvMenuCellPin(*containerView_);
    // Offsets grow to the right and downwards, so the right and bottom insets are negated: with 15
    // on both sides, a content view 375 wide holds a container 345 wide. The medium priority lets
    // the insets give way to stronger constraints instead of clashing with them.
    qvMenuCellActivate(
        {qvMenuCellMedium(containerView_->leftAnchor().constraintEqualTo(content->leftAnchor(), insets.left)),
         qvMenuCellMedium(containerView_->rightAnchor().constraintEqualTo(content->rightAnchor(), -insets.right)),
         qvMenuCellMedium(containerView_->topAnchor().constraintEqualTo(content->topAnchor(), insets.top)),
         qvMenuCellMedium(containerView_->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -insets.bottom))});
}

void QVMenuCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    // Compares pointers, not contents. A height or background changed on the item already shown is
    // not picked up here; only `enabled` is followed live.
    if (item == item_) return;
    item_ = item;

    setFixedHeight(item_ && item_->height() != 0 ? std::optional<double>(item_->height()) : std::nullopt);

    if (item_) {
        // The cell owns the observation, so a strong capture in its block would keep the cell
        // alive through itself. Setting an item needs the cell to be owned by a `shared_ptr`.
        std::weak_ptr<QVMenuCell> weakSelf = std::static_pointer_cast<QVMenuCell>(shared_from_this());
        // The initial delivery is what applies the item's present state, as nothing else here
        // calls `applyEnabled` for a new item.
        enabledObservation_ = qv_observeWithInitial(*item_, "enabled", [weakSelf](const pf::Value&, const pf::Value& v) {
            if (auto self = weakSelf.lock()) self->applyEnabled(v.boolValue());
        });
    } else {
        enabledObservation_ = pf::Observation();
        // Undoes the dimming a disabled item may have left, so an empty cell is back at full
        // alpha.
        applyEnabled(true);
    }

    contentView()->setBackgroundColor(item_ ? item_->backgroundColor() : std::nullopt);
}

void QVMenuCell::setFixedHeight(std::optional<double> height) {
    // The old constraint goes first: heights of 44 and 60 active together at the same priority
    // could not both hold.
    if (cellHeightConstraint_) {
        static_cast<void>(cellHeightConstraint_->setActive(false));
        cellHeightConstraint_.reset();
    }
    if (!height) return;
    cellHeightConstraint_ = contentView()->heightAnchor().constraintEqualToConstant(*height);
    // Set before activation, so the constraint never takes part in layout as a required one.
    if (pf::Status s = cellHeightConstraint_->setPriority(QVMenuCellHeightPriority); !s)
        MVLogError("Menu cell layout: %s", s.error().description().c_str());
    qvMenuCellActivate({cellHeightConstraint_});
}

void QVMenuCell::applyEnabled(bool enabled) {
    containerView_->setAlpha(enabled ? 1.0 : disabledCellOpacity());
    containerView_->setUserInteractionEnabled(enabled);
    setUserInteractionEnabled(enabled);
}

void QVMenuCell::prepareForReuse() {
    pf::TableViewCell::prepareForReuse();
    // The delegate is dropped before the item, so nothing done while clearing the item can reach
    // it. `setItem` is virtual, so a subclass clears its own views in the same call.
    setDelegate(nullptr);
    setItem(nullptr);
}
