/*
 * Reacts to a trait change by deactivating the installed constraints of the direct subviews and
 * activating those registered for the new traits; deeper descendants are not visited.
 */
#include "app/foundation/views/QVView.h"

#include "app/foundation/views/QVTraitsConstraints.h"

std::shared_ptr<QVView> QVView::make(const pf::Rect& frame) {
    return std::make_shared<QVView>(frame);
}

void QVView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    pf::View::traitCollectionDidChange(previous);
    // The old sets must go first, or they would stay active beside the new ones.
    qv_uninstallPreviousConstraints();
    qv_installConstraints();
}

void QVView::qv_uninstallPreviousConstraints() {
    for (const auto& subview : subviews()) qv_uninstallCurrentlyInstalledConstraints(*subview);
}

void QVView::qv_installConstraints() {
    const pf::TraitCollection traits = traitCollection();
    for (const auto& subview : subviews()) qv_installConstraintsForTraitCollection(*subview, traits);
}
