/*
 * Builds one tutorial page from two nested views: the intro view fills the page, and the slideshow
 * fills the intro view's content area. The style follows the size of the view and is chosen again
 * before it appears, at each layout and along a size transition. The parent screen drives alpha
 * and playback through setTransitionProgress, while the slideshow asks this controller, as its
 * delegate, for the number of pictures and a view for each.
 */
#include "app/tutorials/screens/QVTutorialSlideViewController.h"

#include <algorithm>

#include "MVKit/MVLogger.h"
#include "app/foundation/models/QVLayoutModelInventory.h"
#include "app/tutorials/intro/QVIntroScreenView.h"
#include "app/tutorials/intro/QVIntroScreenViewController.h"
#include "app/tutorials/intro/QVIntroScreenViewStyleModel.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

// A failed activation is logged and otherwise ignored: the views stay in place without the layout
// asked for.
void qvSlideActivate(const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    if (pf::Status s = pf::LayoutConstraint::activate(constraints); !s)
        MVLogError("Tutorial slide layout: %s", s.error().description().c_str());
}

std::vector<std::shared_ptr<pf::LayoutConstraint>> qvEdges(pf::View& view, pf::View& to) {
    return {view.leftAnchor().constraintEqualTo(to.leftAnchor()), view.rightAnchor().constraintEqualTo(to.rightAnchor()),
            view.topAnchor().constraintEqualTo(to.topAnchor()), view.bottomAnchor().constraintEqualTo(to.bottomAnchor())};
}

// The layout table hands out a general model, so the cast gives null if the model found is of
// another type.
std::shared_ptr<QVIntroScreenViewStyleModel> qvSlideStyle(pf::Size size) {
    return std::dynamic_pointer_cast<QVIntroScreenViewStyleModel>(
        QVIntroScreenViewStyleModel::tutorialSlideLayoutProvider()->layoutModelForViewSize(size));
}

}  // namespace

QVTutorialSlideViewController::QVTutorialSlideViewController(QVTutorialSlideModel slide, QVTutorialImages images)
    : slide_(std::move(slide)), images_(std::move(images)) {}

void QVTutorialSlideViewController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    // The order matters: the slideshow is put into the content view of the intro view made here.
    buildIntroScreenView();
    buildSlideshowView();
}

void QVTutorialSlideViewController::buildIntroScreenView() {
    const auto& root = view();
    // The zero frame is only a start, since the edge constraints below size the view. The style is
    // taken from the root's present size and replaced when that changes.
    introScreenView_ = QVIntroScreenView::make(pf::Rect::zero(), qvSlideStyle(root->frame().size));
    introScreenView_->setTitle(slide_.title);
    introScreenView_->setBody(slide_.text);
    static_cast<void>(introScreenView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    root->addSubview(introScreenView_);
    qvSlideActivate(qvEdges(*introScreenView_, *root));
}

void QVTutorialSlideViewController::buildSlideshowView() {
    slideshowView_ = QVSlideshowView::make();
    // shared_from_this() yields the base type, hence the cast. It also means that the controller
    // must already be owned by a shared_ptr when its view loads.
    slideshowView_->setDelegate(std::dynamic_pointer_cast<QVTutorialSlideViewController>(shared_from_this()));
    slideshowView_->setTransition(QVSlideshowTransitionFade);
    slideshowView_->setStillDuration(StillDuration);
    slideshowView_->setTransitionDuration(TransitionDuration);
    static_cast<void>(slideshowView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    const auto& content = introScreenView_->contentView();
    content->addSubview(slideshowView_);
    qvSlideActivate(qvEdges(*slideshowView_, *content));
}

void QVTutorialSlideViewController::updateIntroScreenStyle() {
    // The check comes before view() is called, so a size change that arrives before loading does
    // not load the view just to style it.
    if (introScreenView_) introScreenView_->setStyle(qvSlideStyle(view()->frame().size));
}

void QVTutorialSlideViewController::viewWillAppear(bool animated) {
    pf::ViewController::viewWillAppear(animated);
    updateIntroScreenStyle();
}

void QVTutorialSlideViewController::viewWillLayoutSubviews() {
    // The style is set before the base class does its part, so this layout pass already works with
    // the style for the current size.
    updateIntroScreenStyle();
    pf::ViewController::viewWillLayoutSubviews();
}

void QVTutorialSlideViewController::viewWillTransitionToSize(pf::Size size,
                                                             const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    pf::ViewController::viewWillTransitionToSize(size, coordinator);
    std::weak_ptr<pf::Object> weakSelf = shared_from_this();
    // The style is read from the view's frame and not from the size passed in, so the work is
    // joined to the transition. If there is no coordinator, or it declines, the style is refreshed
    // at once and again at the next layout.
    const auto restyle = [weakSelf] {
        if (auto strong = std::dynamic_pointer_cast<QVTutorialSlideViewController>(weakSelf.lock()))
            strong->updateIntroScreenStyle();
    };
    if (!coordinator || !coordinator->animateAlongsideTransition([restyle](pf::TransitionContext&) { restyle(); }))
        restyle();
}

void QVTutorialSlideViewController::viewDidDisappear(bool animated) {
    // The progress keeps its value here, so a slide that comes back stays paused until
    // setTransitionProgress(1) is called again, as the tutorial screen does in viewDidAppear.
    if (slideshowView_) slideshowView_->pauseAndRemoveOngoingAnimations();
    playing_ = false;
    pf::ViewController::viewDidDisappear(animated);
}

void QVTutorialSlideViewController::setTransitionProgress(double progress) {
    transitionProgress_ = std::clamp(progress, 0.0, 1.0);
    // The parent may set the progress of a page that has not been shown yet; loading the view
    // creates the two views used below.
    loadViewIfNeeded();
    introScreenView_->setAlpha(QVIntroScreenViewController::smoothstep(transitionProgress_));
    // The exact comparison works because of the clamp: 1.2 becomes 1.0 and plays, while 0.99 in
    // the middle of a swipe pauses.
    playing_ = transitionProgress_ == 1.0;
    if (playing_)
        slideshowView_->play();
    else
        slideshowView_->pause();
}

std::size_t QVTutorialSlideViewController::slideshowViewNumberOfSlides(QVSlideshowView&) {
    return slide_.images.size();
}

std::shared_ptr<pf::View> QVTutorialSlideViewController::slideshowViewViewForSlideIndex(QVSlideshowView&,
                                                                                        std::size_t index) {
    auto imageView = pf::ImageView::make();
    if (index < slide_.images.size()) {
        // Pictures are looked up by the absolute string of their address. A missing address, a
        // missing picture or an index past the end still returns a view, so the number of slides
        // and their views stay in step.
        if (const auto& url = slide_.images[index].image) {
            if (auto it = images_.find(url->absoluteString()); it != images_.end()) imageView->setImage(it->second);
        }
    }
    imageView->setContentMode(pf::ContentMode::ScaleAspectFit);
    // The lowest hugging priority lets the view stretch to the whole content area instead of
    // shrinking to the picture's own size; the aspect fit then keeps the proportions.
    static_cast<void>(imageView->setContentHuggingPriority(0, pf::LayoutAxis::Horizontal));
    static_cast<void>(imageView->setContentHuggingPriority(0, pf::LayoutAxis::Vertical));
    return imageView;
}
