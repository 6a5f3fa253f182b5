/*
 * Turns a stream of canvas interactions into fades of the state bar. Began and changed
 * interactions are tested against the hit area, and the ids of those that touch it are kept in a
 * set; an ended one leaves the set, and the bar returns once the set is empty. The fades change
 * the bar's alpha, which is also what tells later calls whether the bar is hidden.
 */
#include "app/toolbars/bars/QVStateBarHidingBehavior.h"

#include "MVKit/MVAssert.h"
#include "app/toolbars/bars/QVStateBarView.h"

std::shared_ptr<QVStateBarHidingBehavior> QVStateBarHidingBehavior::make(std::shared_ptr<QVStateBarView> stateBar) {
    auto behavior = std::make_shared<QVStateBarHidingBehavior>();
    behavior->stateBar_ = std::move(stateBar);
    return behavior;
}

void QVStateBarHidingBehavior::handleUserInteraction(const QVUserInteraction& interaction, QVUserInteractionProvider&) {
    switch (interaction.state()) {
        case QVUserInteractionStateBegan:
        // Changed is tested like began, since a stroke can start far from the bar and reach it
        // later.
        case QVUserInteractionStateChanged:
            hideStateIfNeededForInteraction(interaction);
            break;
        case QVUserInteractionStateEnded:
            showStateBarIfNeededForInteraction(interaction);
            break;
        default:
            break;
    }
}

void QVStateBarHidingBehavior::hideStateIfNeededForInteraction(const QVUserInteraction& interaction) {
    // Once counted, an interaction stays in the set until it ends, even if it moves away from the
    // bar, so its later changes need no geometry test.
    if (interactionsIntersectingHitArea_.count(interaction.uuid())) return;
    if (!hasElementsIntersectingHitAreaForInteraction(interaction)) return;
    interactionsIntersectingHitArea_.insert(interaction.uuid());
    hideStateBar();
}

bool QVStateBarHidingBehavior::hasElementsIntersectingHitAreaForInteraction(
    const QVUserInteraction& interaction) const {
    for (const auto& element : interaction.elements()) {
        if (!element) continue;
        const std::shared_ptr<pf::View> view = element->view();
        // The hit area is converted for each element anew, because elements may lie in different
        // views. An element without a view raises in the conversion.
        if (element->boundingRect().intersects(hitAreaInCoordinatesOfView(view.get()))) return true;
    }
    return false;
}

void QVStateBarHidingBehavior::showStateBarIfNeededForInteraction(const QVUserInteraction& interaction) {
    // Erasing an id that was never counted does nothing. With two interactions in the set, the end
    // of the first leaves one, and the bar stays hidden.
    interactionsIntersectingHitArea_.erase(interaction.uuid());
    // Also an interaction that never touched the hit area shows a bar that another owner hid.
    if (interactionsIntersectingHitArea_.empty()) showStateBar();
}

pf::Rect QVStateBarHidingBehavior::hitAreaRect() const {
    const pf::Rect bounds = stateBar_->bounds();
    // With bounds of 300 by 50 at the origin and insets of -10 on each side, the area starts at
    // (-10, -10) and measures 320 by 70.
    return pf::Rect::make(bounds.origin.x + hitAreaInsets_.left, bounds.origin.y + hitAreaInsets_.top,
                          bounds.size.width - hitAreaInsets_.left - hitAreaInsets_.right,
                          bounds.size.height - hitAreaInsets_.top - hitAreaInsets_.bottom);
}

pf::Rect QVStateBarHidingBehavior::hitAreaInCoordinatesOfView(const pf::View* view) const {
    MVParameterAssert(view != nullptr);
    return stateBar_->convertRectToView(hitAreaRect(), view);
}

bool QVStateBarHidingBehavior::isStateBarHidden() const {
    return stateBar_->alpha() == 0;
}

void QVStateBarHidingBehavior::hideStateBar() {
    if (isStateBarHidden()) return;
    // The animation block holds the bar itself rather than this behavior, so it does not depend on
    // the behavior's lifetime or on a later setStateBar.
    auto bar = stateBar_;
    pf::View::animateWithDuration(kFadeDuration, 0, pf::ViewAnimationOptionCurveEaseIn, [bar] { bar->setAlpha(0); },
                                  {});
    if (auto delegate = delegate_.lock()) delegate->stateBarHidingBehaviorDidHideStateBar(*this);
}

void QVStateBarHidingBehavior::showStateBar() {
    if (!isStateBarHidden()) return;
    auto bar = stateBar_;
    // Beginning from the current state lets a show that interrupts a running fade-out continue
    // from the alpha on screen instead of jumping.
    pf::View::animateWithDuration(kFadeDuration, 0,
                                  pf::ViewAnimationOptionBeginFromCurrentState | pf::ViewAnimationOptionCurveEaseInOut,
                                  [bar] { bar->setAlpha(1); }, {});
    if (auto delegate = delegate_.lock()) delegate->stateBarHidingBehaviorDidShowStateBar(*this);
}
