/*
 * Builds the share screen's view tree when the view loads, gives its parts one set of constraints
 * for portrait and one for landscape, and slides the result in and out. The sharer strip copies
 * the edges of one backdrop view, and the button, overlay, separator and photo grid are chained to
 * the strip, so moving the backdrop moves them together. Opening, closing and the multiple-photo
 * look first set state flags; the backdrop's constraints are then rebuilt from those flags and the
 * new layout is animated. Setup steps must keep their order, because later ones pin to views made
 * by earlier ones.
 */
#include "app/export/share/QVExportViewController.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/export/share/QVExportScreenSupport.h"
#include "app/export/sharers/QVMultipleImageSharingButton.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/ProgressView.h"
#include "platform/ui/widgets/VisualEffectView.h"

// The share screen's views: building them, placing them for the size class, and the animations
// that open and close the screen.

// --- Views.

void QVExportViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupViews();
}

// The order is a chain of dependencies: the container is pinned to the top bar, the strip to the
// backdrop, the button to the strip, the overlay to the button and the photo grid to the
// separator. Each step takes plain pointers to those neighbours, so a step moved ahead of the one
// it relies on would pin to a null view. Inside the container the order is also the stacking
// order, with later views drawn over earlier ones.
void QVExportViewController::setupViews() {
    setupSharerTopBar();
    setupContainerView();
    setupSharersSelectorBackgroundView();
    setupSharersSelectorView();
    setupSaveLabel();
    setupMultipleImageSharingButton();
    setupImageOverlayView();
    setupSeparatorView();
    setupPhotosViewController();
    setupSavingProgressView();
    setupShareLoadingProgressView();
    view()->setExclusiveTouch(true);
    // Covers a view that loads after the controller got its parent. The opposite order is covered
    // by didMoveToParentViewController, which does nothing while the view is not loaded.
    if (parentViewController()) updateSharerTopBarConstraints();
}

void QVExportViewController::setupSharerTopBar() {
    shareTopBarView_ = QVFeatureTopBarView::make(qvExportLocalizedText("Share"));
    shareTopBarView_->setColor(qv_inactiveColor());
    shareTopBarView_->setAcceptAlpha(0);
    shareTopBarView_->setArrowAlpha(0);
    // The bar is invisible until showMultipleImageSharing fades it in, yet it still takes part in
    // the layout, since the container begins at its edge.
    shareTopBarView_->setAlpha(0);
    // shared_from_this needs a controller that a shared_ptr already owns, so the view must not be
    // loaded from the constructor. The same goes for the other delegates set during setup.
    shareTopBarView_->setDelegate(std::dynamic_pointer_cast<QVFeatureTopBarViewDelegate>(shared_from_this()));
    qvExportUsesConstraints(*shareTopBarView_);
    view()->addSubview(shareTopBarView_);
}

void QVExportViewController::didMoveToParentViewController(pf::ViewController* parent) {
    QVViewController::didMoveToParentViewController(parent);
    // A null parent means the controller was taken out of its parent, and then there is nothing to
    // place.
    if (parent && viewIfLoaded()) updateSharerTopBarConstraints();
}

void QVExportViewController::updateSharerTopBarConstraints() {
    // The bar's thickness is copied from topBarView_: its height in portrait, its width in
    // landscape. Until both bars exist there is nothing to copy and the call leaves the layout
    // alone.
    if (!shareTopBarView_ || !topBarView_) return;
    // This can run more than once, so the earlier set goes first; otherwise constraints tied to a
    // former main bar would stay active next to the new ones.
    qv_uninstallAllConstraints(*shareTopBarView_);
    pf::View* root = view().get();
    pf::View* mainBar = topBarView_.get();
    pf::View* bar = shareTopBarView_.get();
    (void)qv_makeDefaultConstraints(
        *bar,
        [root, mainBar, bar](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->heightAnchor().constraintEqualTo(mainBar->heightAnchor()));
        },
        [root, mainBar, bar](QVConstraintMaker& make) {
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->widthAnchor().constraintEqualTo(mainBar->widthAnchor()));
        });
}

void QVExportViewController::setupContainerView() {
    visibleContainerView_ = QVView::make();
    // The strip, its button and the save label wait just outside the container's edges, and the
    // overlay and grid reach past them. Clipping keeps those parts from being drawn over the top
    // bar next to the container.
    visibleContainerView_->setClipsToBounds(true);
    qvExportUsesConstraints(*visibleContainerView_);
    view()->addSubview(visibleContainerView_);
    pf::View* root = view().get();
    pf::View* bar = shareTopBarView_.get();
    pf::View* container = visibleContainerView_.get();
    (void)qv_makeDefaultConstraints(
        *container,
        [root, bar, container](QVConstraintMaker& make) {
            make.add(container->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(container->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(container->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(container->topAnchor().constraintEqualTo(bar->bottomAnchor()));
        },
        [root, bar, container](QVConstraintMaker& make) {
            make.add(container->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(container->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(container->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(container->leftAnchor().constraintEqualTo(bar->rightAnchor()));
        });
}

void QVExportViewController::setupSharersSelectorBackgroundView() {
    sharersSelectorBackgroundView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Light);
    sharersSelectorBackgroundView_->setHidden(true);
    qvExportUsesConstraints(*sharersSelectorBackgroundView_);
    visibleContainerView_->addSubview(sharersSelectorBackgroundView_);
    auto tint = pf::View::make();
    tint->setBackgroundColor(selectorBackgroundColor());
    qvExportUsesConstraints(*tint);
    // Subviews of an effect view belong in its content view; the tint lies there, over the blur
    // and behind the strip.
    const auto& content = sharersSelectorBackgroundView_->contentView();
    content->addSubview(tint);
    // The tint fills the backdrop in both size classes, so these constraints are activated
    // directly, without a portrait and a landscape set. One that fails is logged and the others
    // are still tried.
    for (auto& constraint : {tint->leftAnchor().constraintEqualTo(content->leftAnchor()),
                             tint->rightAnchor().constraintEqualTo(content->rightAnchor()),
                             tint->topAnchor().constraintEqualTo(content->topAnchor()),
                             tint->bottomAnchor().constraintEqualTo(content->bottomAnchor())})
        if (pf::Status s = constraint->setActive(true); !s)
            MVLogError("Share screen layout: %s", s.error().description().c_str());
    // The first placement follows the current flags. While the screen is neither open nor sharing
    // several photos, that is the position outside the container from which the opening slide
    // starts.
    updateSharerSelectorBackgroundViewConstraint();
}

void QVExportViewController::setupSharersSelectorView() {
    sharersSelectorView_ = QVSelectorView::make();
    sharersSelectorView_->setDelegate(std::dynamic_pointer_cast<QVSelectorViewDelegate>(shared_from_this()));
    sharersSelectorView_->setDataSource(dataSource_);
    sharersSelectorView_->setDelaysContentTouches(false);
    sharersSelectorView_->setHidden(true);
    sharersSelectorView_->setBackgroundColor(pf::Color::clear());
    // Scroll direction and item size are set here for the current traits, because
    // traitCollectionDidChange only reports later changes.
    updateSharersSelectorViewOrientation();
    qvExportUsesConstraints(*sharersSelectorView_);
    visibleContainerView_->addSubview(sharersSelectorView_);
    pf::View* strip = sharersSelectorView_.get();
    pf::View* backdrop = sharersSelectorBackgroundView_.get();
    // The strip has no position of its own: it takes all four edges from the backdrop in both size
    // classes. To move or resize it, change the backdrop's constraints in
    // updateSharerSelectorBackgroundViewConstraint.
    auto same = [strip, backdrop](QVConstraintMaker& make) {
        make.add(strip->leftAnchor().constraintEqualTo(backdrop->leftAnchor()));
        make.add(strip->rightAnchor().constraintEqualTo(backdrop->rightAnchor()));
        make.add(strip->topAnchor().constraintEqualTo(backdrop->topAnchor()));
        make.add(strip->bottomAnchor().constraintEqualTo(backdrop->bottomAnchor()));
    };
    (void)qv_makeDefaultConstraints(*strip, same, same);
}

void QVExportViewController::setupSaveLabel() {
    saveLabel_ = pf::Label::make();
    saveLabel_->setFont(qv_lightItalicFontWithSize(savedLabelFontSize()));
    saveLabel_->setTextAlignment(pf::TextAlignment::Center);
    saveLabel_->setTextColor(pf::Color::white());
    saveLabel_->setBackgroundColor(qvExportMainColor());
    saveLabel_->setHidden(true);
    qvExportUsesConstraints(*saveLabel_);
    visibleContainerView_->addSubview(saveLabel_);
    pf::View* label = saveLabel_.get();
    pf::View* container = visibleContainerView_.get();
    const double height = savedLabelHeight();
    // The label waits directly above the container, its bottom on the container's top edge, where
    // clipping hides it. Both size classes share this set, so it waits at the top in landscape
    // too.
    auto waiting = [label, container, height](QVConstraintMaker& make) {
        make.add(label->leftAnchor().constraintEqualTo(container->leftAnchor()));
        make.add(label->rightAnchor().constraintEqualTo(container->rightAnchor()));
        make.add(label->bottomAnchor().constraintEqualTo(container->topAnchor()));
        make.add(label->heightAnchor().constraintEqualToConstant(height));
    };
    (void)qv_makeDefaultConstraints(*label, waiting, waiting);
}

void QVExportViewController::setupMultipleImageSharingButton() {
    multipleImageSharingButton_ = QVMultipleImageSharingButton::make();
    multipleImageSharingButton_->setName(qvExportLocalizedText("Share multiple photos"));
    // Without an image loader the button is built all the same, with no icon.
    multipleImageSharingButton_->setIcon(imageLoader_ ? imageLoader_->imageNamed("ShareIconAdvanced") : nullptr);
    multipleImageSharingButton_->setBackgroundColor(qv_secondaryColorForCategory(QVCategory(QVCategoryMain)));
    // The controller owns the button and the button owns this action, so a strong pointer here
    // would form a cycle and keep both alive. A press that comes after the controller is gone does
    // nothing.
    auto weak = weakSelf();
    multipleImageSharingButton_->addAction(
        [weak](pf::Control&, pf::Event*) {
            if (auto strong = weak.lock()) strong->buttonPressed();
        },
        pf::ControlEventTouchUpInside);
    multipleImageSharingButton_->setHidden(true);
    qvExportUsesConstraints(*multipleImageSharingButton_);
    visibleContainerView_->addSubview(multipleImageSharingButton_);
    pf::View* button = multipleImageSharingButton_.get();
    pf::View* strip = sharersSelectorView_.get();
    // One number serves as the button's height in portrait and its width in landscape. The
    // backdrop's outside position uses the same value as its gap, so that the button, which
    // follows the strip, ends exactly at the container's edge and stays out of view with it.
    const double side = multipleImageSharingButtonHeight();
    (void)qv_makeDefaultConstraints(
        *button,
        [button, strip, side](QVConstraintMaker& make) {
            make.add(button->leftAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(button->rightAnchor().constraintEqualTo(strip->rightAnchor()));
            make.add(button->topAnchor().constraintEqualTo(strip->bottomAnchor()));
            make.add(button->heightAnchor().constraintEqualToConstant(side));
        },
        [button, strip, side](QVConstraintMaker& make) {
            make.add(button->topAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(button->bottomAnchor().constraintEqualTo(strip->bottomAnchor()));
            make.add(button->leftAnchor().constraintEqualTo(strip->rightAnchor()));
            make.add(button->widthAnchor().constraintEqualToConstant(side));
        });
}

void QVExportViewController::setupImageOverlayView() {
    imageOverlayView_ = pf::View::make();
    imageOverlayView_->setBackgroundColor(imageOverlayBackgroundColor());
    imageOverlayView_->setAlpha(0);
    qvExportUsesConstraints(*imageOverlayView_);
    visibleContainerView_->addSubview(imageOverlayView_);
    // The overlay begins where the button ends and is as large as the container, so it travels
    // with the strip. Take a container 600 high, a strip of 100 and a button of 50: waiting
    // outside, the overlay spans 0 to 600 at alpha 0; with the strip at the top it spans 150 to
    // 750 and is clipped at 600; with the strip at the bottom it starts at 650, out of sight.
    pf::View* overlay = imageOverlayView_.get();
    pf::View* container = visibleContainerView_.get();
    pf::View* button = multipleImageSharingButton_.get();
    (void)qv_makeDefaultConstraints(
        *overlay,
        [overlay, container, button](QVConstraintMaker& make) {
            make.add(overlay->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(overlay->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(overlay->heightAnchor().constraintEqualTo(container->heightAnchor()));
            make.add(overlay->topAnchor().constraintEqualTo(button->bottomAnchor()));
        },
        [overlay, container, button](QVConstraintMaker& make) {
            make.add(overlay->topAnchor().constraintEqualTo(container->topAnchor()));
            make.add(overlay->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(overlay->widthAnchor().constraintEqualTo(container->widthAnchor()));
            make.add(overlay->leftAnchor().constraintEqualTo(button->rightAnchor()));
        });
}

void QVExportViewController::setupSeparatorView() {
    separatorView_ = pf::View::make();
    separatorView_->setBackgroundColor(qvExportMainColor());
    separatorView_->setHidden(true);
    qvExportUsesConstraints(*separatorView_);
    visibleContainerView_->addSubview(separatorView_);
    pf::View* separator = separatorView_.get();
    pf::View* strip = sharersSelectorView_.get();
    // The line lies outside the strip, on its top edge in portrait and its left edge in landscape.
    // While the strip rests at the container's top or left edge the line is therefore clipped, and
    // it shows once the strip has moved to the opposite side.
    const double width = separatorWidth();
    (void)qv_makeDefaultConstraints(
        *separator,
        [separator, strip, width](QVConstraintMaker& make) {
            make.add(separator->leftAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(separator->rightAnchor().constraintEqualTo(strip->rightAnchor()));
            make.add(separator->bottomAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(separator->heightAnchor().constraintEqualToConstant(width));
        },
        [separator, strip, width](QVConstraintMaker& make) {
            make.add(separator->topAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(separator->bottomAnchor().constraintEqualTo(strip->bottomAnchor()));
            make.add(separator->rightAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(separator->widthAnchor().constraintEqualToConstant(width));
        });
}

void QVExportViewController::setupPhotosViewController() {
    // photosViewController_ is used here without being created, so it must be set before the view
    // loads.
    photosViewController_->setDelegate(std::dynamic_pointer_cast<QVPhotosViewControllerDelegate>(shared_from_this()));
    const auto& grid = photosViewController_->view();
    grid->setHidden(true);
    qvExportUsesConstraints(*grid);
    // The grid goes into the container instead of the root view, so that it is clipped there and
    // can be pinned to the separator.
    qv_addChildViewController(*this, photosViewController_, *visibleContainerView_);
    pf::View* photos = grid.get();
    pf::View* container = visibleContainerView_.get();
    pf::View* separator = separatorView_.get();
    // The grid gets what the strip and the line leave free once the strip is at the far edge. With
    // a container 600 high, items of 100 and a line of 1, it is 499 high and ends at the line's
    // top, 499, so it fills 0 to 499 exactly. With the strip at the top it lies wholly above the
    // container.
    const double itemHeight = portraitSharerItemSize().height;
    const double itemWidth = landscapeSharerItemSize().width;
    const double line = separatorWidth();
    (void)qv_makeDefaultConstraints(
        *photos,
        [photos, container, separator, itemHeight, line](QVConstraintMaker& make) {
            make.add(photos->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(photos->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(photos->bottomAnchor().constraintEqualTo(separator->topAnchor()));
            make.add(photos->heightAnchor().constraintEqualTo(container->heightAnchor(), 1, -(itemHeight + line)));
        },
        [photos, container, separator, itemWidth, line](QVConstraintMaker& make) {
            make.add(photos->topAnchor().constraintEqualTo(separator->topAnchor()));
            make.add(photos->bottomAnchor().constraintEqualTo(separator->bottomAnchor()));
            make.add(photos->rightAnchor().constraintEqualTo(separator->leftAnchor()));
            make.add(photos->widthAnchor().constraintEqualTo(container->widthAnchor(), 1, -(itemWidth + line)));
        });
}

void QVExportViewController::setupSavingProgressView() {
    savingProgressView_ = QVSavingProgressView::make();
    qvExportUsesConstraints(*savingProgressView_);
    visibleContainerView_->addSubview(savingProgressView_);
    pf::View* progress = savingProgressView_.get();
    pf::View* container = visibleContainerView_.get();
    // The view ends at the strip's top in portrait and at its left edge in landscape. While the
    // strip rests at the container's top or left edge, or beyond it, the view is outside and
    // clipped, so it needs no hiding here; it comes in as the strip moves to the far side.
    pf::View* strip = sharersSelectorView_.get();
    const double itemHeight = portraitSharerItemSize().height;
    const double itemWidth = landscapeSharerItemSize().width;
    (void)qv_makeDefaultConstraints(
        *progress,
        [progress, container, strip, itemHeight](QVConstraintMaker& make) {
            make.add(progress->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(progress->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(progress->bottomAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(progress->heightAnchor().constraintEqualTo(container->heightAnchor(), 1, itemHeight));
        },
        [progress, container, strip, itemWidth](QVConstraintMaker& make) {
            make.add(progress->topAnchor().constraintEqualTo(container->topAnchor()));
            make.add(progress->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(progress->rightAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(progress->widthAnchor().constraintEqualTo(container->widthAnchor(), 1, -itemWidth));
        });
}

void QVExportViewController::setupShareLoadingProgressView() {
    shareLoadingProgressView_ = pf::ProgressView::make(pf::ProgressViewStyle::Bar);
    shareLoadingProgressView_->setProgressTintColor(qvExportMainColor());
    shareLoadingProgressView_->setTrackTintColor(qvExportMainColor().withAlpha(0.3));
    shareLoadingProgressView_->setAlpha(0);
    qvExportUsesConstraints(*shareLoadingProgressView_);
    visibleContainerView_->addSubview(shareLoadingProgressView_);
    pf::View* bar = shareLoadingProgressView_.get();
    pf::View* container = visibleContainerView_.get();
    pf::View* strip = sharersSelectorView_.get();
    // In portrait the bar sits on the strip's top edge and moves with it. In landscape the strip
    // is a column, so the bar runs along the container's bottom instead and stops one item width
    // short of the right edge, where the strip begins in the multiple-photo look.
    const double itemWidth = landscapeSharerItemSize().width;
    const double height = progressViewHeight();
    (void)qv_makeDefaultConstraints(
        *bar,
        [bar, container, strip, height](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(bar->bottomAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(height));
        },
        [bar, container, itemWidth, height](QVConstraintMaker& make) {
            make.add(bar->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(bar->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(container->rightAnchor(), -itemWidth));
            make.add(bar->heightAnchor().constraintEqualToConstant(height));
        });
}

void QVExportViewController::updateSharersSelectorViewOrientation() {
    // A trait change can arrive before the views are built; setupSharersSelectorView then applies
    // the traits that hold at that time.
    if (!sharersSelectorView_) return;
    qv_verticalRegular(
        traitCollection(),
        [this] {
            sharersSelectorView_->setScrollsVertically(false);
            sharersSelectorView_->setItemSize(portraitSharerItemSize());
        },
        [this] {
            sharersSelectorView_->setScrollsVertically(true);
            sharersSelectorView_->setItemSize(landscapeSharerItemSize());
        });
}

void QVExportViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    // Only the strip's scroll direction and item size are renewed here. The constraints were
    // handed over for both size classes when they were made.
    updateSharersSelectorViewOrientation();
}

void QVExportViewController::updateSharerSelectorBackgroundViewConstraint() {
    if (!sharersSelectorBackgroundView_) return;
    pf::View* backdrop = sharersSelectorBackgroundView_.get();
    pf::View* container = visibleContainerView_.get();
    // The chosen edge differs from call to call, so the old set must go before the new one is
    // made, or the backdrop would be held at two places at once.
    qv_uninstallAllConstraints(*backdrop);
    const double itemHeight = portraitSharerItemSize().height;
    const double itemWidth = landscapeSharerItemSize().width;
    const double button = multipleImageSharingButtonHeight();
    // The names describe portrait. In landscape Bottom is the container's right edge, Top its left
    // edge, and Out lies beyond the left edge.
    enum class Place { Bottom, Top, Out };
    // Bottom is tested first because sharingVisible_ stays true when an open screen turns to
    // several photos. sharingMultipleImages_ also stays true during a close, so
    // closingSharingMultipleImages_ is what rules Bottom out; with sharingVisible_ already false
    // the result is then Out. In Out, a strip of 100 and a button of 50 span -150 to -50 and -50
    // to 0, both just above the container.
    const Place place = sharingMultipleImages_ && !closingSharingMultipleImages_ ? Place::Bottom
                        : sharingVisible_                                     ? Place::Top
                                                                              : Place::Out;
    (void)qv_makeDefaultConstraints(
        *backdrop,
        [backdrop, container, place, itemHeight, button](QVConstraintMaker& make) {
            make.add(backdrop->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(backdrop->rightAnchor().constraintEqualTo(container->rightAnchor()));
            if (place == Place::Bottom)
                make.add(backdrop->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            else if (place == Place::Top)
                make.add(backdrop->topAnchor().constraintEqualTo(container->topAnchor()));
            else
                make.add(backdrop->bottomAnchor().constraintEqualTo(container->topAnchor(), -button));
            make.add(backdrop->heightAnchor().constraintEqualToConstant(itemHeight));
        },
        [backdrop, container, place, itemWidth, button](QVConstraintMaker& make) {
            make.add(backdrop->topAnchor().constraintEqualTo(container->topAnchor()));
            make.add(backdrop->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            if (place == Place::Bottom)
                make.add(backdrop->rightAnchor().constraintEqualTo(container->rightAnchor()));
            else if (place == Place::Top)
                make.add(backdrop->leftAnchor().constraintEqualTo(container->leftAnchor()));
            else
                make.add(backdrop->rightAnchor().constraintEqualTo(container->leftAnchor(), -button));
            make.add(backdrop->widthAnchor().constraintEqualToConstant(itemWidth));
        });
}

// --- Animations.

void QVExportViewController::animateSelectorViewWithCompletion(Completion completion, double targetAlpha,
                                                               double duration) {
    // Settles pending layout under the old constraints, so that the animation starts from the
    // positions on screen. The constraints are swapped next, and the second layoutIfNeeded, inside
    // the animation block, turns the difference into movement. Swapping before this call would
    // make the views jump.
    view()->layoutIfNeeded();
    updateSharerSelectorBackgroundViewConstraint();
    auto weak = weakSelf();
    // The controller is held weakly, so a running animation does not keep the screen alive. The
    // completion does not depend on it: it is called even if the controller has gone, and whether
    // or not the animation finished.
    pf::View::animateWithDuration(
        duration,
        [weak, targetAlpha] {
            auto strong = weak.lock();
            if (!strong) return;
            strong->view()->layoutIfNeeded();
            strong->imageOverlayView_->setAlpha(targetAlpha);
        },
        [completion = std::move(completion)](bool) {
            // An empty completion is allowed; showMultipleImageSharing passes one.
            if (completion) completion();
        });
}

void QVExportViewController::openWithCompletion(Completion completion) {
    // Loading comes before the flag is set. Otherwise a view built by this call would place the
    // backdrop at its open position straight away and there would be nothing to slide.
    loadViewIfNeeded();
    sharingVisible_ = true;
    moveSelectorViewInwardWithCompletion(std::move(completion));
}

void QVExportViewController::moveSelectorViewInwardWithCompletion(Completion completion) {
    // The views were hidden at setup and must be visible before the animation starts, or the slide
    // would not be seen. The overlay needs no such step, as its alpha is animated along with the
    // slide.
    sharersSelectorView_->setHidden(false);
    separatorView_->setHidden(false);
    sharersSelectorBackgroundView_->setHidden(false);
    // The grid waits out of sight until the multiple-photo look: its "No photos" line is placed
    // from the top of the window and would show through the strip.
    if (sharingMultipleImages_) photosViewController_->view()->setHidden(false);
    multipleImageSharingButton_->setHidden(false);
    animateSelectorViewWithCompletion(std::move(completion), 1, qv_mainMenuAnimationDuration());
}

void QVExportViewController::moveSelectorViewOutwardWithCompletion(Completion completion) {
    // The direction comes from the flags, not from this call: the caller must have changed them
    // already, as closeWithCompletion does, or the strip stays where it is and only the overlay
    // fades. The views are left unhidden, since outside the container they are clipped.
    animateSelectorViewWithCompletion(std::move(completion), 0, qv_mainMenuAnimationDuration());
}

void QVExportViewController::closeWithCompletion(Completion completion) {
    // The steps below use the views, so closing a screen that was never opened has to build them
    // first.
    loadViewIfNeeded();
    sharingVisible_ = false;
    if (sharingMultipleImages_) {
        // Must be set before the slide starts, since the placement is worked out at once. Without
        // it the strip would stay at the far edge and only the overlay would fade.
        closingSharingMultipleImages_ = true;
        moveSelectorViewOutwardWithCompletion(std::move(completion));
    } else if (isSaveSharer()) {
        // For a save sharer showing a single share, the completion goes to the save label's
        // closing step, and no strip slide is started from here.
        hideSaveLabelWithCompletion(std::move(completion));
    } else {
        moveSelectorViewOutwardWithCompletion(std::move(completion));
    }
}

void QVExportViewController::showMultipleImageSharing() {
    // Set before the animation below, which reads it to move the strip from the near edge to the
    // far one. The grid, pinned to the strip through the separator, slides in behind it, so it has
    // to be unhidden first as well.
    sharingMultipleImages_ = true;
    photosViewController_->view()->setHidden(false);
    animateSelectorViewWithCompletion({}, 1, animationLongDelay());
    std::vector<std::shared_ptr<pf::Object>> selected;
    // The grid is given the source asset behind each front, or the front itself where it has none.
    // Null entries are skipped and the order is kept.
    for (const auto& front : assetsToShare_)
        if (front) selected.push_back(front->sourceAsset() ? front->sourceAsset() : front);
    photosViewController_->selectAssets(selected);
    auto weak = weakSelf();
    // A second animation runs beside the slide with its own duration: the top bar fades in while
    // the strip, clear until now, gets a background of its own over the blur and tint.
    pf::View::animateWithDuration(qv_mainMenuAnimationDuration(), [weak] {
        auto strong = weak.lock();
        if (!strong) return;
        strong->shareTopBarView_->setAlpha(1);
        strong->sharersSelectorView_->setBackgroundColor(qv_backgroundColor());
    });
}
