/*
 * Turns a text view into an editing mode that a screen switches on and off. The enabled flag gates
 * activation and the interaction on offer, while the in-progress flag tells observers that editing
 * has begun or ended. Both setters return early on an equal value, so observers hear of real
 * changes. The QVVG variant wraps the base's activation and resignation with a blur overlay, which
 * it adds in its constructor and removes in its destructor.
 */
#include "app/features/objects/text/QVTextEditBehavior.h"

#include "MVKit/MVAssert.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/TextView.h"
#include "platform/ui/widgets/VisualEffectView.h"

// --- QVTextEditBehavior

std::shared_ptr<QVTextEditBehavior> QVTextEditBehavior::make(std::shared_ptr<pf::TextView> textView) {
    return std::make_shared<QVTextEditBehavior>(std::move(textView));
}

QVTextEditBehavior::QVTextEditBehavior(std::shared_ptr<pf::TextView> textView) : textView_(std::move(textView)) {
    MVParameterAssert(textView_ != nullptr, "textView");
}

void QVTextEditBehavior::describe(pf::ClassDescription<QVTextEditBehavior>& d) {
    using B = QVTextEditBehavior;
    d.property("drawerInteractionEnabled", &B::isDrawerInteractionEnabled);
    d.property("drawerInteractionInProgress", &B::isDrawerInteractionInProgress);
    qv_describeInteraction(d);
    // What interaction() answers follows the flag.
    d.dependentKey("interaction", {"drawerInteractionEnabled"});
}

std::shared_ptr<QVFeatureInteraction> QVTextEditBehavior::interaction() const {
    if (!interaction_) interaction_ = QVFeatureInteraction::make(kEditingNavigationMode, {});
    return drawerInteractionEnabled_ ? interaction_ : nullptr;
}

void QVTextEditBehavior::setDrawerInteractionEnabled(bool enabled) {
    if (enabled == drawerInteractionEnabled_) return;
    // The flag is assigned inside the callback so that changeValue surrounds the change. Through
    // the dependent key, observers of "interaction" are told as well.
    changeValue("drawerInteractionEnabled", [&] { drawerInteractionEnabled_ = enabled; });
}

void QVTextEditBehavior::setDrawerInteractionInProgress(bool inProgress) {
    if (inProgress == drawerInteractionInProgress_) return;
    // The drawer mutex observes this and switches the other drawers at once.
    changeValue("drawerInteractionInProgress", [&] { drawerInteractionInProgress_ = inProgress; });
}

void QVTextEditBehavior::activateInteraction() {
    if (!drawerInteractionEnabled_) return;
    // Comes first so that other drawers have been switched before the editor shows and the
    // keyboard rises.
    setDrawerInteractionInProgress(true);
    MVAssert(textView_ != nullptr, "self.textView");
    textView_->setHidden(false);
    textView_->becomeFirstResponder();
}

void QVTextEditBehavior::resignInteraction() {
    // The flag must still be on here, so editing has to end before drawer interaction is disabled.
    MVAssert(drawerInteractionEnabled_, "self.drawerInteractionEnabled");
    if (textView_) {
        textView_->resignFirstResponder();
        textView_->setHidden(true);
    }
    // Cleared last: observers that react to the end of editing find the text view already hidden.
    setDrawerInteractionInProgress(false);
}

// --- QVVGTextEditBehavior

std::shared_ptr<QVVGTextEditBehavior> QVVGTextEditBehavior::make(std::shared_ptr<pf::TextView> textView,
                                                                 const std::shared_ptr<pf::View>& parentView) {
    return std::make_shared<QVVGTextEditBehavior>(std::move(textView), parentView);
}

QVVGTextEditBehavior::QVVGTextEditBehavior(std::shared_ptr<pf::TextView> textView,
                                           const std::shared_ptr<pf::View>& parentView)
    : QVTextEditBehavior(std::move(textView)) {
    MVParameterAssert(parentView != nullptr, "parentView");
    overlayView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Dark);
    overlayView_->setHidden(true);
    parentView->addSubview(overlayView_);
    (void)overlayView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The autoresizing mask is off by now; the constraints it generates would otherwise conflict
    // with these four.
    const auto status = pf::LayoutConstraint::activate({
        overlayView_->leftAnchor().constraintEqualTo(parentView->leftAnchor()),
        overlayView_->rightAnchor().constraintEqualTo(parentView->rightAnchor()),
        overlayView_->topAnchor().constraintEqualTo(parentView->topAnchor()),
        overlayView_->bottomAnchor().constraintEqualTo(parentView->bottomAnchor()),
    });
    MVAssert(status.ok(), "The overlay is pinned to its parent view");
}

QVVGTextEditBehavior::~QVVGTextEditBehavior() {
    // The parent view holds its subviews too, so dropping this pointer alone would leave the blur
    // on screen.
    if (overlayView_) overlayView_->removeFromSuperview();
}

void QVVGTextEditBehavior::activateInteraction() {
    // The base does the same test but returns nothing, so without this one the blur would appear
    // over an editor that was not activated.
    if (!isDrawerInteractionEnabled()) return;
    QVTextEditBehavior::activateInteraction();
    overlayView_->setHidden(false);
    // The blur is of what lies behind it now.
    overlayView_->setNeedsDisplay();
}

void QVVGTextEditBehavior::resignInteraction() {
    MVParameterAssert(isDrawerInteractionEnabled(), "self.drawerInteractionEnabled");
    QVTextEditBehavior::resignInteraction();
    overlayView_->setHidden(true);
}
