/*
 * Runs the intro as a pager of screens with a page control over it, plus a top bar and a finish
 * button when it is not inside a navigation controller. viewDidLoad builds the parts in a fixed
 * order, each step using what the earlier ones made. After that the pager drives everything
 * through its delegate calls: scrolling sets the transition progress of the current page and its
 * neighbours, and a page change updates the page control, fades the finish button and posts a
 * screen event. Leaving goes either through the navigation stack or through the delegate.
 */
#include "app/tutorials/intro/QVIntroViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "app/tutorials/intro/QVIntroScreenViewController.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/render/GradientLayer.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/PageControl.h"
#include "platform/ui/widgets/VisualEffectView.h"

namespace {

// A failed activation is logged and the screen carries on, so a layout mistake shows up in the log
// and not as an error to the caller.
void qvIntroActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Intro layout: %s", s.error().description().c_str());
}

}  // namespace

std::shared_ptr<QVIntroViewController> QVIntroViewController::make(std::shared_ptr<QVIntroPresentation> presentation) {
    return std::make_shared<QVIntroViewController>(std::move(presentation));
}

QVIntroViewController::QVIntroViewController(std::shared_ptr<QVIntroPresentation> presentation)
    : presentation_(std::move(presentation)) {
    // Has to come before the title is read through the pointer on the next line.
    MVParameterAssert(presentation_ != nullptr, "introPresentation");
    setTitle(presentation_->title().value_or(""));
}

// Returns null when the presentation cannot be loaded, after logging the cause, so callers must
// check the result.
std::shared_ptr<QVIntroViewController> QVIntroViewController::introViewControllerForIntroPresentation() {
    std::shared_ptr<QVMTLLoader> loader;
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<QVMTLLoader>();
    // Covers both a missing injector and an injector that has no loader to give.
    if (!loader) loader = std::make_shared<QVMTLLoader>();
    auto presentation = QVIntroPresentation::load(*loader);
    if (!presentation) {
        MVLogError("The intro cannot be shown: %s", qv_errorCauseDescription(presentation.error()).c_str());
        return nullptr;
    }
    return make(*presentation);
}

// Builds the same controller as the ordinary entry; no first-start state is read or stored here,
// and null is possible here too.
std::shared_ptr<QVIntroViewController> QVIntroViewController::introViewControllerForIntroPresentationOnFirstStart() {
    return introViewControllerForIntroPresentation();
}

// Works only once a shared_ptr owns the controller, so it cannot be called from the constructor.
// That is why the steps that need it run from viewDidLoad or later.
std::shared_ptr<QVIntroViewController> QVIntroViewController::self() {
    return std::static_pointer_cast<QVIntroViewController>(shared_from_this());
}

// Asked afresh on each call, while the background, top bar, page mode and finish button are chosen
// once in viewDidLoad. The controller should therefore be in its navigation stack before its view
// loads.
bool QVIntroViewController::isEmbeddedInNavigationController() const {
    return navigationController() != nullptr;
}

bool QVIntroViewController::isTopMenuInEmbeddedNavigationController() const {
    auto navigation = navigationController();
    return navigation && navigation->viewControllers().size() == 1;
}

bool QVIntroViewController::isLargeFormat() const {
    const auto traits = traitCollection();
    return traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
           traits.verticalSizeClass == pf::UserInterfaceSizeClass::Regular;
}

// Judged by the main screen, not by this view; a square screen counts as landscape.
bool QVIntroViewController::isPortrait() const {
    const pf::Size size = pf::Screen::mainScreen()->boundsSize();
    return size.height > size.width;
}

// An index past the end gives null, which the neighbour lookups and the scroll handler rely on at
// the last page and with no pages.
std::shared_ptr<QVIntroScreenViewController> QVIntroViewController::screenControllerForIndex(std::size_t index) const {
    return index < screenControllers_.size() ? screenControllers_[index] : nullptr;
}

// Zero is handled first because the index is unsigned and 0 - 1 would wrap round to the largest
// value.
std::shared_ptr<QVIntroScreenViewController> QVIntroViewController::screenControllerBeforeIndex(std::size_t index) const {
    return index == 0 ? nullptr : screenControllerForIndex(index - 1);
}

std::shared_ptr<QVIntroScreenViewController> QVIntroViewController::screenControllerAfterIndex(std::size_t index) const {
    return screenControllerForIndex(index + 1);
}

// The order matters. The pager needs the screen controllers as its pages and the top bar to hang
// from, the page control reads the pager's index and must lie above it, and the finish button is
// inserted above the page control.
void QVIntroViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupBackground();
    setupTopBar();
    setupScreenControllers();
    setupPageViewController();
    setupPageControl();
    setupFinishButton();
}

void QVIntroViewController::setupBackground() {
    const auto& root = view();
    root->setBackgroundColor(qv_backgroundColor());
    // Anything but a regular by regular size keeps the plain background colour.
    if (!isLargeFormat()) return;
    if (isEmbeddedInNavigationController()) {
        gradientLayer_ = pf::GradientLayer::make();
        gradientLayer_->setColors({qv_colorWithHex("#29292D"), qv_backgroundColor()});
        gradientLayer_->setStartPoint({0.5, 0});
        gradientLayer_->setEndPoint({0.5, 1});
        // Added before the other parts, so it lies behind them. Its frame is set in
        // viewDidLayoutSubviews, since a layer has no autoresizing mask to follow the view.
        root->layer()->addSublayer(gradientLayer_);
        return;
    }
    splashView_ = pf::ImageView::make();
    splashView_->setImage(MVImageLoader::sharedInstance()->imageNamed(SplashImageName));
    splashView_->setContentMode(pf::ContentMode::ScaleAspectFill);
    // Aspect fill can draw beyond the view's bounds when the proportions differ; clipping cuts
    // that off.
    splashView_->setClipsToBounds(true);
    splashView_->setFrame(root->bounds());
    splashView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    root->insertSubview(splashView_, 0);
    blurView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Dark, root->bounds());
    blurView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    // Directly above the splash image, so the blur affects the image and not the pages added
    // later.
    root->insertSubviewAbove(blurView_, splashView_.get());
}

void QVIntroViewController::setupTopBar() {
    // Held weakly, so that whatever stores the closure does not keep this controller alive; once
    // it is gone, a press does nothing.
    std::weak_ptr<QVIntroViewController> weakSelf = self();
    topBarView_ = QVIntroTopBarView::setupTopOfScreen(*this, self(), presentation_->title(), [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->backPressed();
    });
}

void QVIntroViewController::backPressed() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void QVIntroViewController::setupScreenControllers() {
    const std::uint32_t mode =
        isEmbeddedInNavigationController() ? QVIntroScreenViewController::Embedded : QVIntroScreenViewController::FullScreen;
    // Kept in the order of the presentation, so a pager index is also an index into
    // screenControllers_.
    for (const auto& screen : presentation_->screens())
        screenControllers_.push_back(QVIntroScreenViewController::make(screen, mode));
}

void QVIntroViewController::setupPageViewController() {
    // The pager takes a vector of base class pointers. The controllers themselves are shared, so
    // progress set through screenControllers_ reaches the pages on show.
    std::vector<std::shared_ptr<pf::ViewController>> pages(screenControllers_.begin(), screenControllers_.end());
    pageViewController_ = QVPageViewController::make(std::move(pages), 0);
    pageViewController_->setDelegate(self());
    const auto& root = view();
    qv_addChildViewController(*this, pageViewController_, *root);
    const auto& pager = pageViewController_->view();
    static_cast<void>(pager->setTranslatesAutoresizingMaskIntoConstraints(false));
    // The pager starts under the bar if there is one, but always reaches the bottom of the root
    // view, so the page control and finish button lie over the pages.
    qvIntroActivate({topBarView_ ? pager->topAnchor().constraintEqualTo(topBarView_->bottomAnchor())
                                 : pager->topAnchor().constraintEqualTo(root->topAnchor()),
                     pager->leftAnchor().constraintEqualTo(root->leftAnchor()),
                     pager->rightAnchor().constraintEqualTo(root->rightAnchor()),
                     pager->bottomAnchor().constraintEqualTo(root->bottomAnchor())});
}

void QVIntroViewController::setupPageControl() {
    pageControl_ = pf::PageControl::make();
    pageControl_->setNumberOfPages(static_cast<long>(screenControllers_.size()));
    pageControl_->setCurrentPage(static_cast<long>(pageViewController_->pageIndex()));
    // The control only shows the position; pages are turned by the pager, which reports back
    // through pageViewControllerWillChangePage.
    pageControl_->setUserInteractionEnabled(false);
    static_cast<void>(pageControl_->setTranslatesAutoresizingMaskIntoConstraints(false));
    view()->addSubview(pageControl_);
    remakePageControlConstraints();
}

// Distance from the bottom of the view up to the centre of the page control, not to its lower
// edge.
double QVIntroViewController::pageControlBottomOffset() const {
    const double height = qv_screenHeight(*pf::Screen::mainScreen());
    // Tablets (the 1024 row) depend on the form; phones on the height.
    const bool tablet = std::abs(height - 1024) < std::abs(height - 736);
    // The dividing line is a height of 880, halfway between 736 and 1024. A height of 1024 gives 0
    // < 288 and counts as a tablet; 667 gives 357 < 69, which is false, and uses the phone table.
    if (tablet) {
        if (isEmbeddedInNavigationController()) return 25;
        return isPortrait() ? 48.5 : 43.5;
    }
    // The table is built once, but the screen height is looked up on every call.
    static const pf::Dictionary phone = qv_heightTable(
        {{480, pf::Value(25.0)}, {568, pf::Value(28.5)}, {667, pf::Value(28.5)}, {736, pf::Value(28.5)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), phone);
}

double QVIntroViewController::finishButtonHeight() {
    static const pf::Dictionary heights = qv_heightTable(
        {{480, pf::Value(50.0)}, {568, pf::Value(55.0)}, {667, pf::Value(55.0)}, {736, pf::Value(55.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), heights);
}

void QVIntroViewController::remakePageControlConstraints() {
    // The old pair must go first. After a turn from portrait to landscape on a tablet, offsets of
    // 48.5 and 43.5 would otherwise both be required and conflict. On the first call the list is
    // still empty.
    pf::LayoutConstraint::deactivate(pageControlConstraints_);
    const auto& root = view();
    // The offset is negated because y grows downwards, and the control belongs above the bottom
    // edge.
    pageControlConstraints_ = {
        pageControl_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        pageControl_->centerYAnchor().constraintEqualTo(root->bottomAnchor(), -pageControlBottomOffset())};
    qvIntroActivate(pageControlConstraints_);
}

void QVIntroViewController::setupFinishButton() {
    // In a navigation stack finishButton_ stays null, so later code has to check it.
    if (navigationController()) return;
    finishButton_ = pf::Button::make();
    finishButton_->setTitle(presentation_->finishButtonText().value_or(""), pf::ControlStateNormal);
    finishButton_->titleLabel()->setFont(qv_lightItalicFontWithSize(17));
    finishButton_->setTitleColor(pf::Color::white(), pf::ControlStateNormal);
    finishButton_->setBackgroundColor(qv_colorForCategory(QVCategory(QVCategoryMain)).value_or(qv_activeColor()));
    // The controller owns the button and the button owns this action, so a strong pointer here
    // would form a cycle and neither would be freed.
    std::weak_ptr<QVIntroViewController> weakSelf = self();
    finishButton_->addAction(
        [weakSelf](pf::Control&, pf::Event*) {
            if (auto strong = weakSelf.lock()) strong->finishPressed();
        },
        pf::ControlEventTouchUpInside);
    const auto& root = view();
    static_cast<void>(finishButton_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // On the last page the opaque button takes the place of the page control beneath it.
    root->insertSubviewAbove(finishButton_, pageControl_.get());
    qvIntroActivate({finishButton_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
                     finishButton_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
                     finishButton_->widthAnchor().constraintEqualTo(root->widthAnchor()),
                     finishButton_->heightAnchor().constraintEqualToConstant(finishButtonHeight())});
    // Starts invisible but fully laid out, so that a page change only has to animate the alpha.
    finishButton_->setAlpha(0);
}

void QVIntroViewController::viewDidAppear(bool animated) {
    // Progress is otherwise set only by scroll callbacks, and a page's video plays only at exactly
    // 1, so the first page has to be started here.
    if (auto first = screenControllerForIndex(0)) first->setTransitionProgress(1);
    QVViewController::viewDidAppear(animated);
}

void QVIntroViewController::viewDidLayoutSubviews() {
    QVViewController::viewDidLayoutSubviews();
    // Only the embedded large format has this layer. Its width follows the view on each layout
    // pass while its height stays fixed.
    if (gradientLayer_) gradientLayer_->setFrame(pf::Rect::make(0, 0, view()->bounds().width(), EmbeddedGradientHeight));
}

void QVIntroViewController::viewWillTransitionToSize(pf::Size size,
                                                     const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    QVViewController::viewWillTransitionToSize(size, coordinator);
    std::weak_ptr<QVIntroViewController> weakSelf = self();
    // Shared by the animated and the immediate path below.
    const auto remake = [weakSelf] {
        if (auto strong = weakSelf.lock()) {
            strong->remakePageControlConstraints();
            // Laying out at once, inside the animation, makes the page control move along with the
            // transition and not jump at the next layout pass.
            strong->view()->layoutIfNeeded();
        }
    };
    // Falls back to an immediate update when there is no coordinator or it does not accept the
    // animation, so the offset is renewed either way.
    if (!coordinator || !coordinator->animateAlongsideTransition([remake](pf::TransitionContext&) { remake(); }))
        remake();
}

// Follows the current size classes each time it is asked. Outside the large format only the two
// portrait orientations are offered.
unsigned QVIntroViewController::supportedInterfaceOrientations() const {
    return isLargeFormat() ? unsigned(QVInterfaceOrientationMaskAll)
                           : unsigned(QVInterfaceOrientationMaskPortrait | QVInterfaceOrientationMaskPortraitUpsideDown);
}

// The fraction is signed, positive towards the next page. On page 1 a fraction of 0.25 gives the
// current page 0.75, page 0 gets 0 and page 2 gets 0.25; at -0.4 the values are 0.6, 0.4 and 0. At
// rest the current page is at exactly 1 and its neighbours at 0, so only its video plays. At
// either end the missing neighbour is null and is skipped.
void QVIntroViewController::pageViewControllerDidScrollWithFraction(QVPageViewController& pager, double fraction) {
    const std::size_t page = pager.pageIndex();
    if (auto current = screenControllerForIndex(page)) current->setTransitionProgress(1 - std::abs(fraction));
    if (auto before = screenControllerBeforeIndex(page)) before->setTransitionProgress(std::max(-fraction, 0.0));
    if (auto after = screenControllerAfterIndex(page)) after->setTransitionProgress(std::max(fraction, 0.0));
}

void QVIntroViewController::pageViewControllerWillChangePage(QVPageViewController&, std::uint64_t newIndex) {
    pageControl_->setCurrentPage(static_cast<long>(newIndex));
    // The empty check guards the subtraction, since size() - 1 on an empty vector would wrap
    // round.
    const bool last = !screenControllers_.empty() && newIndex == screenControllers_.size() - 1;
    if (finishButton_) {
        // The copy lets the animation block share ownership of the button without capturing the
        // controller.
        auto button = finishButton_;
        pf::View::animateWithDuration(FinishFadeDuration, [button, last] { button->setAlpha(last ? 1 : 0); });
    }
    // Large enough for any index: 11 characters of text, at most 20 digits and the terminator make
    // 32. The number counts from zero, so the first page is reported as "Intro.Page 0".
    char key[48];
    std::snprintf(key, sizeof key, "Intro.Page %lu", static_cast<unsigned long>(newIndex));
    QVEventBus::post(QVScreenEvent::screenStarted(key));
}

// The event is posted first and does not depend on a delegate. Closing the intro is left to the
// delegate; nothing here dismisses it.
void QVIntroViewController::finishPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Intro.Finish"));
    if (auto delegate = delegate_.lock()) delegate->introViewControllerDidFinish();
}
