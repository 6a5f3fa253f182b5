/*
 * Builds a delete marker out of three layers: a strip at the top of the view, an icon centred in
 * it, and a half-transparent overlay covering both. make() constructs the view and then runs
 * setup(), which creates these layers, so a view constructed directly has none of them until
 * setup() is called. The highlight state is kept in the overlay's hidden flag alone, and one
 * height, read from the main screen's metrics, drives the strip, the intrinsic size and the
 * alignment insets.
 */
#include "app/toolbars/cells/QVCellDeletionView.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

// Layout errors are logged and not passed on, so setup carries on with whatever constraints did
// take effect.
void qvDeletionViewActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Cell deletion view layout: %s", s.error().description().c_str());
}

void qvDeletionViewUseConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Cell deletion view layout: %s", s.error().description().c_str());
}

}  // namespace

QVCellDeletionView::QVCellDeletionView(const pf::Rect& frame) : pf::View(frame) {}

std::shared_ptr<QVCellDeletionView> QVCellDeletionView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVCellDeletionView>(frame);
    view->setup();
    return view;
}

void QVCellDeletionView::setup() {
    imageLoader_ = pf::Injector::defaultInjector()->get<MVImageLoader>();
    setupVisibleView();
    // Needs the overlay that setupVisibleView() has just created, as the highlight setter
    // dereferences it.
    setIsHighlighted(false);
    visibleView_->setUserInteractionEnabled(false);
}

void QVCellDeletionView::setupVisibleView() {
    visibleView_ = pf::View::make();
    addSubview(visibleView_);
    // The icon must exist before the overlay, which is inserted directly above it.
    setupDeletionIconView();
    setupOverlayView();
    qvDeletionViewUseConstraints(*visibleView_);
    // No constraint ties the strip's bottom to the view: its height is fixed, and any further
    // height of the view stays empty below it.
    qvDeletionViewActivate({
        visibleView_->leftAnchor().constraintEqualTo(leftAnchor()),
        visibleView_->rightAnchor().constraintEqualTo(rightAnchor()),
        visibleView_->topAnchor().constraintEqualTo(topAnchor()),
        visibleView_->heightAnchor().constraintEqualToConstant(preferredVisibleHeight()),
    });
}

void QVCellDeletionView::setupDeletionIconView() {
    iconView_ = pf::ImageView::make();
    visibleView_->addSubview(iconView_);
    qvDeletionViewUseConstraints(*iconView_);
    qvDeletionViewActivate({
        iconView_->centerXAnchor().constraintEqualTo(visibleView_->centerXAnchor()),
        iconView_->centerYAnchor().constraintEqualTo(visibleView_->centerYAnchor()),
    });
    iconView_->setAlpha(0.7);
    // Without an image loader the icon view stays in place but has no picture.
    if (imageLoader_) iconView_->setImage(imageLoader_->imageNamed("ThumbnailIconDelete"));
}

void QVCellDeletionView::setupOverlayView() {
    overlayView_ = pf::View::make();
    visibleView_->insertSubviewAbove(overlayView_, iconView_.get());
    overlayView_->setUserInteractionEnabled(false);
    // Half-transparent, so the icon beneath is dimmed and not covered up.
    overlayView_->setBackgroundColor(qv_backgroundColor().withAlpha(0.5));
    qvDeletionViewUseConstraints(*overlayView_);
    qvDeletionViewActivate({
        overlayView_->leftAnchor().constraintEqualTo(visibleView_->leftAnchor()),
        overlayView_->rightAnchor().constraintEqualTo(visibleView_->rightAnchor()),
        overlayView_->topAnchor().constraintEqualTo(visibleView_->topAnchor()),
        overlayView_->bottomAnchor().constraintEqualTo(visibleView_->bottomAnchor()),
    });
    overlayView_->setHidden(true);
}

bool QVCellDeletionView::isHighlighted() const {
    return !overlayView_->isHidden();
}

void QVCellDeletionView::setIsHighlighted(bool highlighted) {
    overlayView_->setHidden(!highlighted);
}

double QVCellDeletionView::preferredVisibleHeight() {
    return qv_cellDeletionViewHeight(*pf::Screen::mainScreen());
}

// Only the height is prescribed; the width is left to the surrounding layout.
pf::Size QVCellDeletionView::intrinsicContentSize() const {
    return {pf::NoIntrinsicMetric, preferredVisibleHeight()};
}

pf::EdgeInsets QVCellDeletionView::alignmentRectInsets() const {
    return {0, 0, preferredVisibleHeight() / 2, 0};
}
