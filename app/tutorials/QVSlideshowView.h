#pragma once

#include <memory>
#include <vector>

#include "app/controls/QVSlideView.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/View.h"

class QVSlideshowView;

// Supplies the slides of a slideshow.
class QVSlideshowViewDelegate {
public:
    virtual ~QVSlideshowViewDelegate() = default;
    virtual std::size_t slideshowViewNumberOfSlides(QVSlideshowView& view) = 0;
    // A new view showing the slide; asked only for indexes below the number of slides.
    virtual std::shared_ptr<pf::View> slideshowViewViewForSlideIndex(QVSlideshowView& view, std::size_t index) = 0;
};

enum QVSlideshowTransition : unsigned {
    QVSlideshowTransitionCurtain = 0,
    QVSlideshowTransitionFade = 1,
};

// A looping sequence of slides: each stands still for stillDuration, then gives way to the next in
// transitionDuration, by a curtain (a vertical edge sweeping from right to left, drawn by a
// QVSlideView) or by a fade of the next slide over the current one. Any other transition value
// plays nothing. Two containers hold the slides: the outgoing one (the slide shown) and the
// incoming one (the next); after each transition both advance by one, so the picture never jumps
// when the incoming container is reset.
//
// `pause` lets a running transition finish; `pauseAndRemoveOngoingAnimations` cuts it short (its
// completion still advances). Transitions run as view animations on the shared clock. Main thread
// only.
class QVSlideshowView : public pf::View, public QVSlideViewDelegate {
public:
    static constexpr double kDefaultStillDuration = 1.0;
    static constexpr double kDefaultTransitionDuration = 1.0;

    static std::shared_ptr<QVSlideshowView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVSlideshowView(const pf::Rect& frame = pf::Rect::zero());

    unsigned transition() const { return transition_; }
    void setTransition(unsigned transition);
    double stillDuration() const { return stillDuration_; }
    void setStillDuration(double duration) { stillDuration_ = duration; }
    double transitionDuration() const { return transitionDuration_; }
    void setTransitionDuration(double duration) { transitionDuration_ = duration; }
    std::shared_ptr<QVSlideshowViewDelegate> delegate() const { return delegate_.lock(); }
    // Reloads the slides.
    void setDelegate(const std::shared_ptr<QVSlideshowViewDelegate>& delegate);

    bool isPlaying() const { return playing_; }
    unsigned animationsInProgress() const { return animationsInProgress_; }
    std::size_t currentOutgoingImageIndex() const { return outgoingIndex_; }
    std::size_t currentIncomingImageIndex() const { return incomingIndex_; }
    void setCurrentOutgoingImageIndex(std::size_t index);
    void setCurrentIncomingImageIndex(std::size_t index);
    const std::shared_ptr<pf::View>& outgoingView() const { return outgoingView_; }
    const std::shared_ptr<pf::View>& incomingView() const { return incomingView_; }
    const std::shared_ptr<QVSlideView>& slideView() const { return slideView_; }
    // The slide view's animating layers, then the two containers' layers when they animate.
    std::vector<std::shared_ptr<pf::Layer>> animatingLayers() const;

    // Pauses, removes running animations and shows slides 0 and 1.
    void reloadSlides();
    void play();
    void pause() { playing_ = false; }
    void pauseAndRemoveOngoingAnimations();
    void showNext();
    // One slide back; from slide 0 it reaches the last slide.
    void showPrevious();

    void slideViewDidBeginSlide(QVSlideView&) override { pause(); }
    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    void setUp();
    void setupCurtain();
    void setupFade();
    std::size_t numberOfSlides() const;
    void fillContainer(pf::View& container, std::size_t index);
    void animateNextTransition();
    void animateCurtainTransition();
    void animateFadeTransition();
    void removeAllAnimations();

    unsigned transition_ = QVSlideshowTransitionCurtain;
    double stillDuration_ = kDefaultStillDuration;
    double transitionDuration_ = kDefaultTransitionDuration;
    std::weak_ptr<QVSlideshowViewDelegate> delegate_;
    bool playing_ = false;
    unsigned animationsInProgress_ = 0;
    std::size_t outgoingIndex_ = 0;
    std::size_t incomingIndex_ = 0;
    std::shared_ptr<pf::View> outgoingView_, incomingView_;
    std::shared_ptr<QVSlideView> slideView_;
};
