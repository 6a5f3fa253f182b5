/*
 * Hosts the sliding drawer view and fills it with help content on demand. The drawer view is made
 * once, when the view loads, while the help controller inside it is created when an opening or a
 * drag begins and removed once the drawer has closed. Handle taps, backdrop taps and pans are
 * passed to the delegate, which decides on closing and calls back into closeHelpDrawer. The topic
 * and the enabled flag are kept in fields, so they can be set before the views that use them
 * exist.
 */
#include "app/help/drawer/QVHelpDrawerViewController.h"

#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/help/views/QVHelpView.h"
#include "app/help/views/QVHelpViewController.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
void qvHelpDrawerPinEdges(pf::View& view, pf::View& to) {
    (void)view.setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)pf::LayoutConstraint::activate({
        view.topAnchor().constraintEqualTo(to.topAnchor()),
        view.leftAnchor().constraintEqualTo(to.leftAnchor()),
        view.bottomAnchor().constraintEqualTo(to.bottomAnchor()),
        view.rightAnchor().constraintEqualTo(to.rightAnchor()),
    });
}
}  // namespace

std::shared_ptr<QVHelpDrawerViewController> QVHelpDrawerViewController::initWithModel(std::shared_ptr<QVFeature> model) {
    auto controller = std::make_shared<QVHelpDrawerViewController>();
    controller->model_ = std::move(model);
    controller->helpDrawerEnabled_ = true;
    return controller;
}

void QVHelpDrawerViewController::loadView() {
    setView(QVTransparentView::make(pf::Rect::zero()));
}

void QVHelpDrawerViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    createHelpDrawer();
}

void QVHelpDrawerViewController::createHelpDrawer() {
    helpDrawerView_ = QVDrawerView::make(pf::Rect::zero());
    helpDrawerView_->setDelegate(std::dynamic_pointer_cast<QVHelpDrawerViewController>(shared_from_this()));
    helpDrawerView_->setHandleColor(qv_inactiveColor());
    helpDrawerView_->handleView()->setBackgroundColor(qv_backgroundColor());
    // Applies a value that setHelpDrawerEnabled may have received before the view was loaded.
    helpDrawerView_->setInternalRecognizersEnabled(helpDrawerEnabled_);
    view()->addSubview(helpDrawerView_);
    qvHelpDrawerPinEdges(*helpDrawerView_, *view());
    updateHelpDrawerOrientation();
}

// The side has to match the constraints QVHelpDrawerBehavior sets: top when the bars lie above and
// below, left when they stand at the sides. The inset leaves the handle's height free on that same
// edge, where the drawer overlaps the top bar.
void QVHelpDrawerViewController::updateHelpDrawerOrientation() {
    if (!helpDrawerView_) return;
    const double handle = handleHeight();
    qv_verticalRegular(
        traitCollection(),
        [&] {
            helpDrawerView_->setLayout(QVDrawerViewLayoutTop);
            helpDrawerView_->setContentInsets(pf::EdgeInsets{handle, 0, 0, 0});
        },
        [&] {
            helpDrawerView_->setLayout(QVDrawerViewLayoutLeft);
            helpDrawerView_->setContentInsets(pf::EdgeInsets{0, handle, 0, 0});
        });
}

void QVHelpDrawerViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    updateHelpDrawerOrientation();
}

double QVHelpDrawerViewController::handleHeight() const {
    return QVDrawerView::handleHeight();
}

QVDrawerViewState QVHelpDrawerViewController::drawerState() const {
    // Answers closed before the view is loaded, so callers need no check of their own.
    return helpDrawerView_ ? helpDrawerView_->state() : QVDrawerViewStateClosed;
}

void QVHelpDrawerViewController::setHelpTopic(std::optional<QVHelpTopic> topic) {
    // Kept as well as forwarded, because createHelpViewControllerIfNeeded hands it to a help
    // controller made later.
    helpTopic_ = std::move(topic);
    if (helpViewController_) helpViewController_->setRequestedTopic(helpTopic_);
}

void QVHelpDrawerViewController::setHelpDrawerEnabled(bool enabled) {
    helpDrawerEnabled_ = enabled;
    if (helpDrawerView_) helpDrawerView_->setInternalRecognizersEnabled(enabled);
}

void QVHelpDrawerViewController::createHelpViewControllerIfNeeded() {
    if (helpViewController_ || !helpDrawerView_) return;
    helpViewController_ = QVHelpViewController::initWithFeature(model_);
    qv_addChildViewController(*this, helpViewController_, *helpDrawerView_->contentView());
    qvHelpDrawerPinEdges(*helpViewController_->view(), *helpDrawerView_->contentView());
    helpViewController_->setRequestedTopic(helpTopic_);
    // The open drawer closes from a tap on its backdrop, beside or between the help boxes, as
    // from its handle: on a tablet the boxes leave most of the drawer free, and the handle alone
    // is a thin strip on a desktop window. Taps on a box stay the box's.
    auto backdropTap = pf::TapGestureRecognizer::make();
    // Without this a recognized tap would cancel the touch for the box under the finger.
    backdropTap->setCancelsTouchesInView(false);
    // The recognizer hangs on a view this controller owns through helpViewController_, so a strong
    // pointer in its action would form a cycle.
    std::weak_ptr<QVHelpDrawerViewController> weak =
        std::dynamic_pointer_cast<QVHelpDrawerViewController>(shared_from_this());
    backdropTap->addAction([weak](pf::GestureRecognizer& tap) {
        auto self = weak.lock();
        if (!self || !self->helpViewController_ || self->drawerState() != QVDrawerViewStateOpened) return;
        const auto& helpView = self->helpViewController_->helpView();
        const auto& boxes = helpView ? helpView->collectionView() : nullptr;
        // The tap is taken in the collection view's coordinates, and a hit on an item ends here.
        // Without a collection view the whole area counts as backdrop.
        if (boxes && boxes->indexPathForItemAtPoint(tap.locationInView(boxes.get()))) return;
        if (auto delegate = self->delegate_.lock()) delegate->helpDrawerHandleTapped();
    });
    helpViewController_->view()->addGestureRecognizer(backdropTap);
}

void QVHelpDrawerViewController::destroyHelpViewControllerIfNeeded() {
    if (!helpViewController_) return;
    qv_removeChildViewController(helpViewController_);
    helpViewController_.reset();
}

void QVHelpDrawerViewController::prepareToOpenHelpDrawer() {
    createHelpViewControllerIfNeeded();
    // Laid out outside an animation block, so the content takes its place at once and does not
    // grow from an empty frame while the drawer slides.
    if (helpViewController_) helpViewController_->view()->layoutIfNeeded();
}

void QVHelpDrawerViewController::openHelpDrawer() {
    createHelpViewControllerIfNeeded();
    if (helpViewController_) helpViewController_->view()->layoutIfNeeded();
    std::weak_ptr<QVDrawerView> drawer = helpDrawerView_;
    pf::View::animateWithDuration(kSlidingAnimationDuration, [drawer] {
        // The drawer's own animation is off because the surrounding block animates the change with
        // its duration.
        if (auto view = drawer.lock()) view->openViewAnimated(false);
    });
}

void QVHelpDrawerViewController::closeHelpDrawer() {
    std::weak_ptr<QVDrawerView> drawer = helpDrawerView_;
    std::weak_ptr<QVHelpDrawerViewController> weak =
        std::dynamic_pointer_cast<QVHelpDrawerViewController>(shared_from_this());
    pf::View::animateWithDuration(
        kSlidingAnimationDuration,
        [drawer] {
            if (auto view = drawer.lock()) view->closeViewAnimated(false);
        },
        [weak](bool finished) {
            auto self = weak.lock();
            // The content must stay in view until the slide is over. After an unfinished slide it
            // is kept, since the drawer may be opening again.
            if (finished && self) self->destroyHelpViewControllerIfNeeded();
        });
}

void QVHelpDrawerViewController::helpDrawerDidPan(pf::GestureRecognizer& recognizer) {
    if (helpDrawerView_) helpDrawerView_->didPan(recognizer);
}

void QVHelpDrawerViewController::drawerViewHandleTapped(QVDrawerView&) {
    // Closing is left to the delegate, which also restores the top bar and the overlay and posts
    // the event.
    if (auto delegate = delegate_.lock()) delegate->helpDrawerHandleTapped();
}

void QVHelpDrawerViewController::drawerViewDidBeginPanning(QVDrawerView&) {
    // The content has to be there before the drawer moves, or the drag would uncover an empty
    // drawer.
    createHelpViewControllerIfNeeded();
    if (auto delegate = delegate_.lock()) delegate->helpDrawerDidBeginPanning();
}

void QVHelpDrawerViewController::drawerViewDidEndPanning(QVDrawerView&) {
    if (auto delegate = delegate_.lock()) delegate->helpDrawerDidEndPanning();
}

void QVHelpDrawerViewController::drawerViewDidEndPanningAnimation(QVDrawerView& drawer) {
    // A drag that ends open keeps the content. Removing it does not affect the drawer's state,
    // which the delegate reads next.
    if (drawer.state() == QVDrawerViewStateClosed) destroyHelpViewControllerIfNeeded();
    if (auto delegate = delegate_.lock()) delegate->helpDrawerDidEndPanningAnimation();
}
