/*
 * Reacts to a trait change by letting the base toolbar handle it first, then taking the installed
 * constraints off each direct subview and installing the set for the current traits.
 */
#include "app/toolbars/bars/QVToolbar.h"

#include "app/foundation/views/QVTraitsConstraints.h"

std::shared_ptr<QVToolbar> QVToolbar::make(const pf::Rect& frame) {
    return std::make_shared<QVToolbar>(frame);
}

void QVToolbar::traitCollectionDidChange(const pf::TraitCollection& previous) {
    pf::Toolbar::traitCollectionDidChange(previous);
    // Removal comes first so that constraints for the old traits never stand beside the new ones
    // and conflict with them.
    qv_uninstallPreviousConstraints();
    qv_installConstraints();
}

void QVToolbar::qv_uninstallPreviousConstraints() {
    for (const auto& subview : subviews()) qv_uninstallCurrentlyInstalledConstraints(*subview);
}

void QVToolbar::qv_installConstraints() {
    const pf::TraitCollection traits = traitCollection();
    for (const auto& subview : subviews()) qv_installConstraintsForTraitCollection(*subview, traits);
}
