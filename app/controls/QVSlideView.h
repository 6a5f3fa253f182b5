#pragma once

#include <memory>
#include <vector>

#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/View.h"

class QVSlideView;

// Told when the user begins and ends a slide and when the release animation ends.
class QVSlideViewDelegate {
public:
    virtual ~QVSlideViewDelegate() = default;
    virtual void slideViewDidBeginSlide(QVSlideView&) {}
    virtual void slideViewDidEndSlide(QVSlideView&) {}
    virtual void slideViewDidEndSlideAnimation(QVSlideView&) {}
};

enum QVSlideViewTransition : unsigned {
    // Both views stay in place; the boundary between them wipes from right to left.
    QVSlideViewTransitionCurtain = 0,
    // Both views move left together with the boundary.
    QVSlideViewTransitionSlide = 1,
};

// A transition between an outgoing and an incoming view at a progress from 0 (only the outgoing
// view) to 1 (only the incoming view); the incoming view takes over from the right edge, the
// boundary lying at (1 − progress) × width. The progress is set by code, or follows a horizontal
// pan (one width per whole progress, leftwards revealing the incoming view); a released pan swings
// with a critically damped spring to 0 when the release moves right, else to 1.
class QVSlideView : public pf::View, public pf::GestureRecognizerDelegate {
public:
    static constexpr double kReleaseAnimationDuration = 0.35;

    static std::shared_ptr<QVSlideView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVSlideView(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::View>& outgoingView() const { return outgoingView_; }
    void setOutgoingView(std::shared_ptr<pf::View> view);
    const std::shared_ptr<pf::View>& incomingView() const { return incomingView_; }
    void setIncomingView(std::shared_ptr<pf::View> view);
    double progress() const { return progress_; }
    // Clamped to 0…1; takes effect at the next layout pass (lay out inside an animation block to
    // animate it).
    void setProgress(double progress);
    unsigned transition() const { return transition_; }
    void setTransition(unsigned transition);
    bool isPanEnabled() const { return panEnabled_; }
    void setPanEnabled(bool enabled);
    bool isSwipeEnabled() const { return swipeEnabled_; }
    void setSwipeEnabled(bool enabled) { swipeEnabled_ = enabled; }
    std::shared_ptr<QVSlideViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVSlideViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The layers of the view's tree with running animations, in tree order.
    std::vector<std::shared_ptr<pf::Layer>> animatingLayers() const;

    const std::shared_ptr<pf::View>& outgoingClipView() const { return outgoingClipView_; }
    const std::shared_ptr<pf::View>& incomingClipView() const { return incomingClipView_; }
    const std::shared_ptr<pf::PanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }

    // The initial velocity of the release spring, in whole distances per second: the release speed
    // over the distance still to travel; 0 when nothing is left to travel.
    double springVelocityForPanVelocity(double velocity) const;
    void didEndPanWithVelocity(pf::Point velocity);

    void layoutSubviews() override;

    bool gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer&, pf::GestureRecognizer&) override {
        return false;
    }

private:
    void setUp();
    void setupTransition();
    void updateProgress();
    void didPan(pf::PanGestureRecognizer& recognizer);
    void didEndPanAnimation();

    std::shared_ptr<pf::View> outgoingView_, incomingView_;
    std::shared_ptr<pf::View> outgoingClipView_, incomingClipView_;
    std::shared_ptr<pf::PanGestureRecognizer> panGestureRecognizer_;
    std::weak_ptr<QVSlideViewDelegate> delegate_;
    double progress_ = 0;
    // The progress the layout places the boundary at (the incoming clip view's width relation).
    double layoutProgress_ = 0;
    unsigned transition_ = QVSlideViewTransitionCurtain;
    bool panEnabled_ = true;
    bool swipeEnabled_ = true;
};
