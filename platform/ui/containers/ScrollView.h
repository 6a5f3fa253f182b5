#pragma once

#include <memory>

#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/views/View.h"

namespace pf {

class DisplayLink;
class ScrollView;

// What a scroll view tells, and asks, its owner (every member has a default).
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // The content offset changed (by a drag, a deceleration, a zoom or the code).
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // The fingers lifted with `velocity` (of the content offset, points per second); the
    // deceleration will come to rest at `targetContentOffset`, which the delegate may move.
    virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // An animated setContentOffset finished.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    // The subview that pinches and zoom scales scale; none keeps the scroll view from zooming.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView&, View* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
};

// A view that shows part of larger content: its bounds' origin is the content offset. A pan
// drags the content, beyond its edges with growing resistance when it bounces; on release it
// decelerates with the velocity of the fingers, by the deceleration rate each millisecond (the
// offset approaches its rest point geometrically), and springs back from beyond an edge. A pinch
// zooms the delegate's view for zooming between the zoom limits (beyond them with resistance
// when zoom bounces, springing back on release), keeping the content under the fingers. All
// motion runs on the shared clock.
//
// The content offset ranges from minus the top-left insets to the content size plus the
// bottom-right insets less the bounds size (never below the start). At rest it stays in that range:
// content that shrinks (rows removed) or bounds that grow bring it back, in the animation the
// change runs in (a table's rows fading out), or at once outside one. Content touches are held back
// for ContentTouchDelay seconds (delaysContentTouches), so that a drag does not first touch a
// button, and a drag that begins cancels touches the content had received
// (canCancelContentTouches, and touchesShouldCancelInContentView, which spares controls).
//
// The scroll view is the delegate of its pan and pinch recognizers (they may be recognized
// together); they may be moved to another view whose touches should scroll it.
class ScrollView : public View {
public:
    static constexpr double DecelerationRateNormal = 0.998;
    static constexpr double DecelerationRateFast = 0.99;
    static constexpr double ContentTouchDelay = 0.15;
    // Of animated offsets and zooms, and of springing back after a zoom.
    static constexpr double AnimationDuration = 0.3;
    // The rate (per second) of the critically damped spring that brings the offset back within
    // its range.
    static constexpr double BounceRate = 12;

    static std::shared_ptr<ScrollView> make(const Rect& frame = Rect::zero());
    explicit ScrollView(const Rect& frame = Rect::zero());
    ~ScrollView() override;

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    Point contentOffset() const { return bounds().origin; }
    // Stops a deceleration; animated, it moves there over AnimationDuration.
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return contentSize_; }
    // At rest the offset is brought into its new range; a drag, a deceleration, a zoom or an
    // animated offset under way settles it on its own.
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    // At rest the offset is brought into its new range (content centred by its insets stays so).
    void setContentInset(EdgeInsets insets);
    // The range of the content offset (see above).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Whether a drag moves content no larger than the bounds along the axis.
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounces) { alwaysBounceHorizontal_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
    // The factor by which the velocity falls each millisecond.
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate);
    // This toolkit draws no scroll indicators; the settings are kept for the callers.
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }

    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool cancels) { canCancelContentTouches_ = cancels; }
    // Whether a drag may take the touches of this content view from it: yes, except from controls.
    virtual bool touchesShouldCancelInContentView(View* view);

    // Zooming. The zoom scale scales the view for zooming; it can be pinched only while the
    // maximum lies above the minimum. Setting the limits leaves the scale as it is.
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    double zoomScale() const { return zoomScale_; }
    // Clamped to the limits, about the middle of the bounds.
    void setZoomScale(double scale, bool animated = false);
    // Shows the rectangle (in the view for zooming's coordinates) as large as fits, centred, within
    // the zoom limits and the offset's range.
    void zoomToRect(const Rect& rect, bool animated);

    bool isTracking() const;
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // The scroll views whose content moves on by itself now (a deceleration, a bounce back from
    // an edge): a screen at rest has none.
    static int movingCount();
    bool isZooming() const { return zooming_; }
    // The zoom springs back within its limits after a pinch.
    bool isZoomBouncing() const { return animating_ == Animating::ZoomBounce; }

    // Bounds that changed size at rest bring the offset into its new range.
    void layoutSubviews() override;

    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    // None while zooming is impossible.
    std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer() const;

protected:
    // For content that moved under the visible part (items above it changed size): moves the
    // offset by `delta` so that what shows stays, and a drag or deceleration under way goes on
    // from the new place (an animated scroll stops where it shows).
    void shiftContentOffset(Point delta);
    // Whether nothing moves the offset now (no finger, deceleration, zoom or animated offset).
    bool offsetAtRest() const;
    // At rest, moves the offset into its range (see above).
    void keepOffsetInRange();

private:
    class Hooks;
    class ContentTouchRecognizer;
    struct Axis;
    enum class Animating { None, Scroll, Zoom, ZoomBounce };

    std::shared_ptr<View> zoomView();
    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    bool panShouldBegin();
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    void setOffset(Point offset);
    Point rubberBand(Point raw) const;
    Point unRubberBand(Point shown) const;
    void endDragging(Point velocity);
    void startMotion(Point velocity);
    void stepMotion();
    void stopMotion(bool tell);
    void touchDown();
    void touchesLifted();
    // The zoom view's frame keeps its origin; the content size follows its scaled size.
    void applyZoomScale(View& view, double scale);
    // The offset that keeps the zoom view's point `anchor` at `visible` (bounds-relative) at `scale`.
    Point offsetKeeping(const View& view, Point anchor, Point visible, double scale) const;
    Point clampOffset(Point offset, Size content) const;
    Size contentSizeAt(const View& view, double scale) const;
    void zoomTo(double scale, Point offset, bool animated);
    void animate(Animating kind, const std::shared_ptr<View>& view, const std::function<void()>& changes);
    // Stops an animated offset or zoom where it shows now.
    void stopAnimation();
    void finishPinch();
    void updatePinchAvailability();

    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<Hooks> hooks_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    std::shared_ptr<ContentTouchRecognizer> contentTouches_;
    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceHorizontal_ = false;
    bool alwaysBounceVertical_ = false;
    bool bouncesZoom_ = true;
    bool showsHorizontalIndicator_ = true;
    bool showsVerticalIndicator_ = true;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    double decelerationRate_ = DecelerationRateNormal;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomScale_ = 1;

    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    // Animated offsets and zooms: which runs, and which was started last.
    Animating animating_ = Animating::None;
    unsigned animationId_ = 0;
    Point dragStart_;
    // The pinch: its start scale, and the point of the zoom view under the fingers.
    double pinchStartScale_ = 1;
    Point pinchAnchor_;
    // The bounds size the offset was last kept in range for.
    Size rangeCheckedSize_;
    Point pinchVisible_;
    std::shared_ptr<View> pinchView_;

    std::shared_ptr<DisplayLink> link_;
    std::unique_ptr<Axis> motion_[2];
    double motionTime_ = 0;
};

}  // namespace pf
