/*
 * Plays slides by animating from an outgoing container to an incoming one, then refilling both one
 * slide further on and putting the animated property back to its start. Playback is a chain: play
 * starts one transition, and its completion starts the next as long as the playing flag is still
 * set. The count of animations in progress keeps play from starting a second chain beside a
 * running one. The slides come from a weakly held delegate, which is asked for their number
 * whenever an index is set or a container filled.
 */
#include "app/tutorials/QVSlideshowView.h"

#include <algorithm>

#include "platform/ui/render/Transaction.h"

std::shared_ptr<QVSlideshowView> QVSlideshowView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVSlideshowView>(frame);
    // This cannot move into the constructor: setUp uses shared_from_this, which works only once a
    // shared pointer owns the view.
    view->setUp();
    return view;
}

QVSlideshowView::QVSlideshowView(const pf::Rect& frame) : pf::View(frame) {}

void QVSlideshowView::setUp() {
    outgoingView_ = pf::View::make(pf::Rect::zero());
    incomingView_ = pf::View::make(pf::Rect::zero());
    slideView_ = QVSlideView::make(pf::Rect::zero());
    slideView_->setTransition(QVSlideViewTransitionCurtain);
    slideView_->setDelegate(std::static_pointer_cast<QVSlideshowView>(shared_from_this()));
    slideView_->setPanEnabled(false);
    slideView_->setSwipeEnabled(false);
    slideView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    slideView_->setFrame(bounds());
    addSubview(slideView_);
    stillDuration_ = kDefaultStillDuration;
    transitionDuration_ = kDefaultTransitionDuration;
    // Comes last because it places the containers in the slide view or beside it, so all three
    // must exist.
    setTransition(QVSlideshowTransitionCurtain);
}

void QVSlideshowView::setTransition(unsigned transition) {
    // An unknown value is stored too, but leaves the containers arranged as they were.
    transition_ = transition;
    if (transition == QVSlideshowTransitionCurtain)
        setupCurtain();
    else if (transition == QVSlideshowTransitionFade)
        setupFade();
}

void QVSlideshowView::setupCurtain() {
    outgoingView_->removeFromSuperview();
    incomingView_->removeFromSuperview();
    slideView_->setOutgoingView(outgoingView_);
    slideView_->setIncomingView(incomingView_);
    slideView_->setHidden(false);
    // The fade rests with the incoming container at alpha 0, which would leave the next slide
    // invisible under the curtain.
    outgoingView_->setAlpha(1);
    incomingView_->setAlpha(1);
}

void QVSlideshowView::setupFade() {
    outgoingView_->removeFromSuperview();
    incomingView_->removeFromSuperview();
    addSubview(outgoingView_);
    outgoingView_->setFrame(bounds());
    outgoingView_->setAlpha(1);
    // Added after the outgoing container so that it lies on top; raising its alpha from 0 to 1
    // then covers the current slide.
    addSubview(incomingView_);
    incomingView_->setFrame(bounds());
    incomingView_->setAlpha(0);
    slideView_->setHidden(true);
    setNeedsLayout();
}

void QVSlideshowView::layoutSubviews() {
    pf::View::layoutSubviews();
    // The fade pins both containers to the slideshow; under the curtain the slide view places them.
    for (const auto& container : {outgoingView_, incomingView_})
        if (container->superview().get() == this) container->setFrame(bounds());
    slideView_->setFrame(bounds());
}

void QVSlideshowView::setDelegate(const std::shared_ptr<QVSlideshowViewDelegate>& delegate) {
    delegate_ = delegate;
    // Reloading also pauses, so play has to be called after the delegate is set.
    reloadSlides();
}

std::size_t QVSlideshowView::numberOfSlides() const {
    auto delegate = delegate_.lock();
    return delegate ? delegate->slideshowViewNumberOfSlides(const_cast<QVSlideshowView&>(*this)) : 0;
}

void QVSlideshowView::fillContainer(pf::View& container, std::size_t index) {
    // Held in a variable of its own, so that removing the subviews does not alter the list being
    // walked.
    auto subviews = container.subviews();
    for (const auto& subview : subviews) subview->removeFromSuperview();
    auto delegate = delegate_.lock();
    const std::size_t n = numberOfSlides();
    // The old slide is already gone by now, so without a delegate or slides the container stays
    // empty.
    if (!delegate || n == 0) return;
    auto slide = delegate->slideshowViewViewForSlideIndex(*this, index % n);
    if (!slide) return;
    slide->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    slide->setFrame(container.bounds());
    container.addSubview(slide);
}

void QVSlideshowView::setCurrentOutgoingImageIndex(std::size_t index) {
    const std::size_t n = numberOfSlides();
    // Indexes wrap round: with three slides, 3 becomes 0. The test for zero slides also avoids a
    // division by zero.
    outgoingIndex_ = n ? index % n : 0;
    fillContainer(*outgoingView_, outgoingIndex_);
}

void QVSlideshowView::setCurrentIncomingImageIndex(std::size_t index) {
    const std::size_t n = numberOfSlides();
    incomingIndex_ = n ? index % n : 0;
    fillContainer(*incomingView_, incomingIndex_);
}

void QVSlideshowView::reloadSlides() {
    pauseAndRemoveOngoingAnimations();
    setCurrentOutgoingImageIndex(0);
    // With a single slide, 1 wraps to 0 and both containers show the same slide.
    setCurrentIncomingImageIndex(1);
}

void QVSlideshowView::play() {
    if (playing_) return;
    playing_ = true;
    // After a pause the last transition may still be running. Its completion will find the playing
    // flag set again and carry on, so starting another here would overlap it.
    if (animationsInProgress_ == 0) animateNextTransition();
}

void QVSlideshowView::pauseAndRemoveOngoingAnimations() {
    pause();
    removeAllAnimations();
}

void QVSlideshowView::showNext() {
    // With three slides, outgoing 1 and incoming 2 become 2 and 0.
    setCurrentOutgoingImageIndex(outgoingIndex_ + 1);
    setCurrentIncomingImageIndex(incomingIndex_ + 1);
}

void QVSlideshowView::showPrevious() {
    // Unsigned arithmetic: one step back from 0 is the largest index, which the setters reduce
    // modulo the count. Adding n − 1 instead keeps the step exact for any count.
    const std::size_t n = numberOfSlides();
    if (n == 0) {
        setCurrentOutgoingImageIndex(0);
        setCurrentIncomingImageIndex(0);
        return;
    }
    // With three slides, outgoing 0 and incoming 1 become 2 and 0: 0 + 3 - 1 is 2, and 1 + 3 - 1
    // is 3, which wraps to 0.
    setCurrentOutgoingImageIndex(outgoingIndex_ + n - 1);
    setCurrentIncomingImageIndex(incomingIndex_ + n - 1);
}

void QVSlideshowView::didMoveToSuperview() {
    pf::View::didMoveToSuperview();
    // Clearing the flag ends the chain at the next completion. Being added to a superview again
    // does not resume it; that takes another play.
    if (!superview()) pause();
}

void QVSlideshowView::animateNextTransition() {
    // One slide would only sweep over itself: it stands still, and the view never animates.
    if (numberOfSlides() < 2) return;
    if (transition_ == QVSlideshowTransitionCurtain)
        animateCurtainTransition();
    else if (transition_ == QVSlideshowTransitionFade)
        animateFadeTransition();
}

void QVSlideshowView::animateCurtainTransition() {
    // Settles pending layout first, so that the animation below moves only the curtain and not
    // frames that were still waiting to be set.
    if (animationsInProgress_ == 0) pf::View::performWithoutAnimation([this] { slideView_->layoutIfNeeded(); });
    ++animationsInProgress_;
    // The blocks hold the view weakly, so a waiting transition does not keep a discarded slideshow
    // alive.
    std::weak_ptr<QVSlideshowView> weak = std::static_pointer_cast<QVSlideshowView>(shared_from_this());
    // The still time is passed as the animation's delay, so one full step lasts both durations
    // together, 2 seconds by default.
    pf::View::animateWithDuration(
        transitionDuration_, stillDuration_,
        static_cast<pf::ViewAnimationOptions>(pf::ViewAnimationOptionCurveEaseOut |
                                              pf::ViewAnimationOptionBeginFromCurrentState |
                                              pf::ViewAnimationOptionAllowUserInteraction),
        [weak] {
            if (auto self = weak.lock()) {
                self->slideView_->setProgress(1);
                self->slideView_->layoutIfNeeded();
            }
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            // The finished flag is ignored, so a transition cut short is counted down like a
            // completed one. If several overlap, only the last to complete advances the slides.
            if (self->animationsInProgress_ > 0) --self->animationsInProgress_;
            if (self->animationsInProgress_ > 0) return;
            // The order hides the reset: at progress 1 the incoming slide is in view, showNext
            // puts that same slide into the outgoing container, and progress 0 then shows it from
            // there. Resetting first would flash the old slide.
            self->showNext();
            pf::View::performWithoutAnimation([&self] {
                self->slideView_->setProgress(0);
                self->slideView_->layoutIfNeeded();
            });
            if (self->playing_) self->animateNextTransition();
        });
}

void QVSlideshowView::animateFadeTransition() {
    if (animationsInProgress_ == 0)
        pf::View::performWithoutAnimation([this] {
            outgoingView_->layoutIfNeeded();
            incomingView_->layoutIfNeeded();
        });
    ++animationsInProgress_;
    std::weak_ptr<QVSlideshowView> weak = std::static_pointer_cast<QVSlideshowView>(shared_from_this());
    pf::View::animateWithDuration(
        transitionDuration_, stillDuration_, pf::ViewAnimationOptionAllowUserInteraction,
        [weak] {
            if (auto self = weak.lock()) self->incomingView_->setAlpha(1);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            if (self->animationsInProgress_ > 0) --self->animationsInProgress_;
            if (self->animationsInProgress_ > 0) return;
            // As with the curtain, the outgoing container must receive the slide now in view
            // before the incoming one above it turns transparent again.
            self->showNext();
            pf::View::performWithoutAnimation([&self] { self->incomingView_->setAlpha(0); });
            if (self->playing_) self->animateNextTransition();
        });
}

std::vector<std::shared_ptr<pf::Layer>> QVSlideshowView::animatingLayers() const {
    auto layers = slideView_->animatingLayers();
    for (const auto& container : {outgoingView_, incomingView_}) {
        const auto& layer = container->layer();
        // A container's layer may already be in the slide view's list, so it is added only when
        // absent.
        if (layer->hasAnimations() &&
            std::find(layers.begin(), layers.end(), layer) == layers.end())
            layers.push_back(layer);
    }
    return layers;
}

void QVSlideshowView::removeAllAnimations() {
    // One transaction groups the removals, so they are committed together.
    pf::Transaction::begin();
    for (const auto& layer : animatingLayers()) layer->removeAllAnimations();
    pf::Transaction::commit();
}
