#pragma once

#include <limits>
#include <memory>
#include <opencv2/core/types.hpp>
#include <optional>
#include <set>

#include "MVEngine/view/MVViewNavigationState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/containers/ScrollView.h"

namespace pf {
class Screen;
class TapGestureRecognizer;
}  // namespace pf
class MVAnimation;

using MVGestureRecognizerSet = std::set<std::shared_ptr<pf::GestureRecognizer>>;

// What the navigation view tells the canvas.
class MVViewNavigationViewDelegate {
public:
    virtual ~MVViewNavigationViewDelegate() = default;
    // The visible content rectangle (content points) changed.
    virtual void didNavigateToRect(const pf::Rect& rect) = 0;
    virtual void userPanned() = 0;
    virtual void userPinched() = 0;
    virtual void userDoubleTapped() = 0;
    // The scroll view made or dropped its pinch recognizer.
    virtual void navigationGestureRecognizersDidChange(const MVGestureRecognizerSet& from,
                                                       const MVGestureRecognizerSet& to) = 0;
};

// Navigation modes: the gesture set of the canvas.
enum MVViewNavigationMode : unsigned {
    MVViewNavigationModeFull = 0,
    MVViewNavigationModeNoDoubleTap = 1,
    MVViewNavigationModeBounceToFit = 2,
    MVViewNavigationModeTwoFingers = 3,
    MVViewNavigationModeNone = 4,
};

// Posted by a navigation view to itself while its animation follows the scroll view.
inline constexpr const char* MVViewNavigationViewAnimationNotification = "MVViewNavigationViewAnimation";

// The zoom and pan of the canvas: a transparent view the size of the canvas holding a scroll view
// (inside the content inset) over an empty, content-sized content view. The scroll view's pan and
// pinch and a double tap do the gesture work; the navigation view turns the scroll view's
// geometry into the visible content rectangle and the zoom scale, fits the content at the minimum
// zoom, keeps it centred while it is smaller than the scroll view, zooms between double-tap
// levels, bounces back to the fit in one mode, and follows the scroll view's animations frame by
// frame through a display-link animation.
//
// Coordinates: content pixels are the content texture's; s is the screen's native scale; content
// points are content pixels over s. The visible content rectangle is the content shown by the
// whole navigation view, insets included, both at rest and during animations, so that a canvas
// that maps it onto its whole framebuffer (and cuts the insets off) shows exactly what the scroll
// view shows; the zoom scale (view points per content point, which is screen pixels per content
// pixel) is the scroll view's. Main thread only.
class MVViewNavigationView : public pf::View, public pf::ScrollViewDelegate, public pf::GestureRecognizerDelegate {
public:
    // Fitted and centred without a state; the main screen unless one is given.
    static std::shared_ptr<MVViewNavigationView> make(const pf::Rect& frame, cv::Size2d contentSize,
                                                      std::optional<MVViewNavigationState> state = std::nullopt,
                                                      std::shared_ptr<pf::Screen> screen = nullptr);
    MVViewNavigationView(const pf::Rect& frame, cv::Size2d contentSize, std::shared_ptr<pf::Screen> screen);
    ~MVViewNavigationView() override;

    std::shared_ptr<MVViewNavigationViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MVViewNavigationViewDelegate>& delegate) { delegate_ = delegate; }

    void navigateToState(const MVViewNavigationState& state);
    void navigateToDefaultState();
    // A rectangle in content pixels, shown as large as the scroll view allows.
    void zoomToRect(const cv::Rect2d& rect, bool animated);
    // A pan recognizer that began with one finger in the two-finger mode is cancelled.
    void cancelBogusScrollviewPanGesture();

    // Content pixels; a new size returns to the default navigation.
    cv::Size2d contentSize() const { return contentSize_; }
    void setContentSize(cv::Size2d size);
    // Points; the margins of the view outside the scroll view.
    pf::EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const pf::EdgeInsets& inset);
    double maxZoomScale() const { return maxZoomScale_; }
    void setMaxZoomScale(double scale);
    double minZoomScaleFactor() const { return minZoomScaleFactor_; }
    void setMinZoomScaleFactor(double factor);
    unsigned doubleTapLevels() const { return doubleTapLevels_; }
    void setDoubleTapLevels(unsigned levels) { doubleTapLevels_ = levels; }
    double doubleTapZoomFactor() const { return doubleTapZoomFactor_; }
    void setDoubleTapZoomFactor(double factor) { doubleTapZoomFactor_ = std::max(factor, 0.0); }
    unsigned mode() const { return mode_; }
    void setMode(unsigned mode);

    const std::shared_ptr<pf::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    // None while zooming is impossible.
    const std::shared_ptr<pf::PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }
    const std::shared_ptr<pf::TapGestureRecognizer>& doubleTapGestureRecognizer() const { return doubleTap_; }

    // Content points.
    const pf::Rect& visibleContentRect() const { return visibleContentRect_; }
    // The smaller of the view's height over the visible height and its width over the visible width.
    double zoomScale() const;
    MVViewNavigationState state() const;
    // Its coordinates are content points.
    std::shared_ptr<pf::View> viewForContentCoordinates() const { return contentView_; }
    const std::shared_ptr<pf::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<MVAnimation>& animation() const { return animation_; }

    // The next double-tap level from the current zoom (0 when the zoom is at none of them).
    unsigned nextDoubleTapLevel() const;

    void layoutSubviews() override;
    void didMoveToWindow() override;

    // ScrollViewDelegate.
    std::shared_ptr<pf::View> viewForZoomingInScrollView(pf::ScrollView&) override;
    void scrollViewWillBeginZooming(pf::ScrollView&, pf::View*) override;
    void scrollViewWillBeginDragging(pf::ScrollView&) override;
    void scrollViewWillBeginDecelerating(pf::ScrollView&) override;
    void scrollViewDidEndZooming(pf::ScrollView&, pf::View*, double) override;
    void scrollViewDidEndDragging(pf::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(pf::ScrollView&) override;

    // GestureRecognizerDelegate: only the double tap's touches are asked about.
    bool gestureRecognizerShouldReceiveTouch(pf::GestureRecognizer& recognizer, pf::Touch&) override;

private:
    void setUp(std::optional<MVViewNavigationState> state);
    void setupScrollView();
    void setupContentView();
    void setupDoubleTap();
    void setZoomLimits();
    void frameDidChange();
    void centerContent();
    pf::Rect visibleContentRectAtRest() const;
    pf::Rect visibleContentRectDuringAnimation() const;
    void setVisibleContentRect(const pf::Rect& rect);
    void updateVisibleContentRectFromScrollView() { setVisibleContentRect(visibleContentRectAtRest()); }
    MVGestureRecognizerSet currentRecognizers() const;
    void readRecognizers();
    void setPanGestureRecognizer(std::shared_ptr<pf::PanGestureRecognizer> pan);
    void setPinchGestureRecognizer(std::shared_ptr<pf::PinchGestureRecognizer> pinch);
    void configureForMode();
    void bounceToFitIfNeeded();
    void startAnimationIfNeeded();
    void handleDoubleTap(pf::GestureRecognizer& recognizer);
    bool isAtMinimumZoom() const;
    std::shared_ptr<MVViewNavigationView> self();

    std::weak_ptr<MVViewNavigationViewDelegate> delegate_;
    std::shared_ptr<pf::Screen> screen_;
    cv::Size2d contentSize_;
    pf::EdgeInsets contentInset_;
    double maxZoomScale_ = std::numeric_limits<double>::max();
    double minZoomScaleFactor_ = 0;
    unsigned doubleTapLevels_ = 0;
    double doubleTapZoomFactor_ = 0;
    unsigned mode_ = MVViewNavigationModeFull;
    double scale_ = 1;  // the screen's native scale
    std::shared_ptr<pf::ScrollView> scrollView_;
    std::shared_ptr<pf::View> contentView_;
    std::shared_ptr<pf::PanGestureRecognizer> pan_;
    std::shared_ptr<pf::PinchGestureRecognizer> pinch_;
    std::shared_ptr<pf::TapGestureRecognizer> doubleTap_;
    std::shared_ptr<MVAnimation> animation_;
    pf::Rect visibleContentRect_;
    pf::Size appliedBoundsSize_;
    bool scrollViewDragging_ = false;
    bool scrollViewZooming_ = false;
    bool scrollViewDecelerating_ = false;
    pf::NotificationToken animationObservation_;
};
