/*
 * Scrolls by moving the origin of the view's bounds, which is the content offset, and tells the
 * delegate of each change. A pan moves the offset with the fingers; on release endDragging() lets
 * the delegate choose the rest point, and a display link steps one Axis per direction until both
 * rest. Programmatic moves and zooms run as view animations instead. The flags for dragging,
 * decelerating, zooming and animating are shared by these paths: a new gesture or move first stops
 * the motion and animation under way, and corrections to the range wait until none of them is set.
 */
#include "platform/ui/containers/ScrollView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/widgets/Control.h"
#include "platform/ui/render/RenderServer.h"

namespace pf {

namespace {

// Closer than this to its rest point, a motion stops there (points, points per second).
constexpr double kSettleDistance = 0.05;
constexpr double kSettleSpeed = 1;
// How stiffly a drag beyond an edge resists (the fraction of the bounds it tends to).
constexpr double kRubberBand = 0.55;

// The content shows 0.55 of the first small movement and ever less after that, and never gets a
// full dimension beyond the edge. With a dimension of 800, 100 points beyond show as (1 - 1 /
// 1.06875) * 800, about 51.5.
double rubber(double beyond, double dimension) {
    if (!(dimension > 0)) return 0;
    return (1 - 1 / (beyond * kRubberBand / dimension + 1)) * dimension;
}

// The inverse of rubber(): how far the fingers went for the content to show `shown` beyond.
double unrubber(double shown, double dimension) {
    if (!(dimension > 0)) return 0;
    // The formula divides by the dimension less the shown part, so the latter is capped just below
    // it. With 800, a shown 51.5 gives back about 100.
    shown = std::min(shown, dimension * 0.999);
    return shown * dimension / (kRubberBand * (dimension - shown));
}

// The lower bound wins when the bounds are crossed, a case for which std::clamp is undefined.
double clampTo(double v, double lo, double hi) {
    return std::max(lo, std::min(v, hi));
}

}  // namespace

// One axis of a motion after the fingers lifted: free deceleration, a spring back to an edge, or
// rest.
struct ScrollView::Axis {
    enum class Mode { Free, Spring, Rest };
    Mode mode = Mode::Rest;
    // The target counts only in Spring mode, where it is the edge to come back to.
    double position = 0, velocity = 0, target = 0;

    // Advances by dt seconds in exact closed form: the velocity falls by e^(-decay·t), and a
    // critically damped spring brings the position back to the edge it crossed.
    void step(double dt, double lo, double hi, bool bounces, double decay) {
        // One step may cross from free motion into the spring. The loop then goes round again with
        // the time that is left, so the result does not depend on where the frames fall.
        while (mode != Mode::Rest) {
            if (mode == Mode::Free) {
                if (position < lo || position > hi) {
                    if (!bounces) return stop(clampTo(position, lo, hi));
                    mode = Mode::Spring;
                    target = clampTo(position, lo, hi);
                    continue;
                }
                // The distance still to go is the integral of the falling velocity: from 900 at
                // 400 points per second with a decay of 2, the motion would rest at 1100.
                const double rest = position + velocity / decay;
                if (rest < lo || rest > hi) {
                    const double edge = rest < lo ? lo : hi;
                    // e^(-decay·τ) at the moment the edge is reached.
                    const double left = 1 - (edge - position) * decay / velocity;
                    // Solves e^(-decay·τ) = left: for 0.5 and a decay of 2 the edge is reached
                    // after about 0.35 seconds, at 200 points per second. If that is later than
                    // this step, the plain deceleration below applies.
                    const double tau = -std::log(left) / decay;
                    if (tau <= dt) {
                        position = edge;
                        velocity *= left;
                        dt -= tau;
                        if (!bounces) return stop(edge);
                        mode = Mode::Spring;
                        target = edge;
                        continue;
                    }
                }
                const double e = std::exp(-decay * dt);
                position += velocity * (1 - e) / decay;
                velocity *= e;
                // The velocity over the decay is the distance left. Once it is too small to see,
                // the position goes straight to the rest point, which the exponential would only
                // approach.
                if (std::abs(velocity / decay) < kSettleDistance) stop(clampTo(rest, lo, hi));
                return;
            }
            // Spring: x(t) = target + (x0 + (v0 + ω·x0)·t)·e^(-ω·t).
            const double w = BounceRate;
            const double x = position - target, b = velocity + w * x, e = std::exp(-w * dt);
            position = target + (x + b * dt) * e;
            // This is the derivative of the position formula, so the next step can start from the
            // new pair as if the motion had never been cut.
            velocity = (velocity - w * b * dt) * e;
            // Both tests are needed: a spring may pass its target at speed, or be slow while still
            // far from it.
            if (std::abs(position - target) < kSettleDistance && std::abs(velocity) < kSettleSpeed) stop(target);
            return;
        }
    }
    void stop(double at) {
        position = at;
        velocity = 0;
        mode = Mode::Rest;
    }
};

// The scroll view's side of its recognizers, kept apart so that it can be a target and delegate
// from the constructor on, and outlive the view safely.
class ScrollView::Hooks : public Object, public GestureRecognizerDelegate {
public:
    // A plain pointer that the scroll view's destructor clears; the callbacks check it before use.
    ScrollView* owner = nullptr;

    bool gestureRecognizerShouldBegin(GestureRecognizer& r) override {
        if (!owner) return false;
        if (&r == owner->pan_.get()) return owner->panShouldBegin();
        if (&r == owner->pinch_.get()) return owner->zoomView() != nullptr;
        return true;
    }
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b) override {
        if (!owner) return false;
        GestureRecognizer* pan = owner->pan_.get();
        GestureRecognizer* pinch = owner->pinch_.get();
        // Two fingers can drag and zoom at once. For other pairs, such as the pan of a scroll view
        // around this one, the answer is no.
        return (&a == pan && &b == pinch) || (&a == pinch && &b == pan);
    }
};

// Sees every touch that begins in the scroll view: it stops a motion under way, holds the
// touches back from the content for the delay and lets them through when it passes (or the
// fingers lift first). It is never recognized; a drag or pinch that begins makes it fail.
class ScrollView::ContentTouchRecognizer : public GestureRecognizer {
public:
    explicit ContentTouchRecognizer(ScrollView* owner) : owner_(owner) {
        setCancelsTouchesInView(false);
        setDelaysTouchesEnded(false);
    }
    void detachOwner() { owner_ = nullptr; }
    bool isTracking() const { return tracking_; }
    // Whether the content has been given the touches, and the views of the content they are in.
    bool contentHasTouches() const { return released_; }
    std::vector<std::shared_ptr<View>> touchedContentViews() const {
        std::vector<std::shared_ptr<View>> views;
        // A touch on the scroll view's own background is not a touch of the content, so it does
        // not keep a drag from beginning.
        for (const auto& t : touches())
            if (auto v = t->view(); v && v.get() != owner_) views.push_back(v);
        return views;
    }

protected:
    void touchesBegan(const TouchList& touches, Event*) override {
        // More touches than the new ones means that a finger was already down. Only the first
        // contact stops the motion and starts the delay.
        if (numberOfTouches() > touches.size() || !owner_) return;
        tracking_ = true;
        owner_->touchDown();
        if (owner_->delaysContentTouches()) {
            // Switched on anew for each sequence of touches, because release() and reset() switch
            // it off.
            setDelaysTouchesBegan(true);
            startTimer(ContentTouchDelay, [this] { release(); });
        } else {
            release();
        }
    }
    void touchesEnded(const TouchList& touches, Event*) override {
        if (numberOfTouches() > touches.size()) return;
        // A tap shorter than the delay has not reached the content yet, so the touches are let
        // through before the recognizer fails.
        release();
        setState(State::Failed);
        tracking_ = false;
        // Comes after tracking has ended, and lets the view bring back content that was held
        // beyond its edge.
        if (owner_) owner_->touchesLifted();
    }
    void reset() override {
        tracking_ = false;
        released_ = false;
        setDelaysTouchesBegan(false);
    }

private:
    void release() {
        released_ = true;
        setDelaysTouchesBegan(false);
    }
    ScrollView* owner_;
    bool tracking_ = false;
    bool released_ = false;
};

std::shared_ptr<ScrollView> ScrollView::make(const Rect& frame) {
    return std::make_shared<ScrollView>(frame);
}

namespace {

// A scroll view's pan fails when its first movement lies along an axis the scroll view cannot
// scroll, so that a scroller around it takes the drag (a vertical drag on a sideways strip inside
// a vertical list moves the list).
class AxisPan final : public PanGestureRecognizer {
public:
    std::function<bool(Point)> mayBegin;

protected:
    // Without a function set, each direction is accepted.
    bool mayBeginWithTranslation(Point translation) override { return !mayBegin || mayBegin(translation); }
};

}  // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setMultipleTouchEnabled(true);
    hooks_ = std::make_shared<Hooks>();
    hooks_->owner = this;
    auto pan = std::make_shared<AxisPan>();
    // Holds the hooks weakly and checks their owner, so a pan that outlives the scroll view does
    // not begin.
    pan->mayBegin = [weak = std::weak_ptr<Hooks>(hooks_)](Point t) {
        auto hooks = weak.lock();
        if (!hooks || !hooks->owner) return false;
        // An exact diagonal, such as (10, 10), counts as sideways.
        const bool sideways = std::abs(t.x) >= std::abs(t.y);
        return sideways ? hooks->owner->scrollsHorizontally() : hooks->owner->scrollsVertically();
    };
    pan_ = pan;
    pan_->setDelegate(hooks_);
    pan_->addTarget(hooks_, [hooks = hooks_.get()](GestureRecognizer& r) {
        if (hooks->owner) hooks->owner->handlePan(static_cast<PanGestureRecognizer&>(r));
    });
    pinch_ = std::make_shared<PinchGestureRecognizer>();
    pinch_->setDelegate(hooks_);
    pinch_->addTarget(hooks_, [hooks = hooks_.get()](GestureRecognizer& r) {
        if (hooks->owner) hooks->owner->handlePinch(static_cast<PinchGestureRecognizer&>(r));
    });
    contentTouches_ = std::make_shared<ContentTouchRecognizer>(this);
    addGestureRecognizer(contentTouches_);
    addGestureRecognizer(pan_);
    updatePinchAvailability();
    // Index 0 is the horizontal axis and index 1 the vertical one, here and in the motion code
    // below.
    motion_[0] = std::make_unique<Axis>();
    motion_[1] = std::make_unique<Axis>();
}

namespace {
// Counts the scroll views that hold a display link: up when a view gets its first link, down when
// the link goes, in stopMotion() or the destructor. Each path that drops a link must keep this
// balance.
std::atomic<int> scrollViewsInMotion{0};
}  // namespace

int ScrollView::movingCount() {
    return scrollViewsInMotion.load();
}

ScrollView::~ScrollView() {
    // The recognizers may outlive the view (another view may hold them).
    hooks_->owner = nullptr;
    contentTouches_->detachOwner();
    if (link_) {
        link_->invalidate();
        --scrollViewsInMotion;
    }
}

// Asked of the delegate each time, so the view may change between calls. Without a delegate there
// is nothing to zoom.
std::shared_ptr<View> ScrollView::zoomView() {
    auto d = delegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

// ---- offsets ----------------------------------------------------------------------------------

Point ScrollView::minimumContentOffset() const {
    // A top inset of 20 makes the smallest offset -20, which shows 20 empty points above the
    // content.
    return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
    const Point lo = minimumContentOffset();
    const Size b = bounds().size;
    // Content of 1000 with a bottom inset of 34 in a height of 800 gives 234. Content shorter than
    // the bounds would give less than the minimum, so the range shrinks to that single point.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

// Takes the content size as an argument so that an offset can be checked against a zoom that has
// not been applied yet.
Point ScrollView::clampOffset(Point offset, Size content) const {
    const Point lo = minimumContentOffset();
    const Size b = bounds().size;
    const Point hi{std::max(lo.x, content.width + contentInset_.right - b.width),
                   std::max(lo.y, content.height + contentInset_.bottom - b.height)};
    return {clampTo(offset.x, lo.x, hi.x), clampTo(offset.y, lo.y, hi.y)};
}

bool ScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool ScrollView::scrollsVertically() const {
    return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

void ScrollView::setOffset(Point offset) {
    // No change means no call to the delegate, which also ends the recursion when the delegate
    // sets the same offset again.
    if (offset == contentOffset()) return;
    Rect b = bounds();
    b.origin = offset;
    // The bounds change before the delegate is told, so it reads the new offset.
    setBounds(b);
    // Containers place what shows of their content in their layout pass.
    setNeedsLayout();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::shiftContentOffset(Point delta) {
    // A shift that is not finite would spoil the drag and motion state for good, so it is ignored.
    if (delta == Point{0, 0} || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    stopAnimation();
    // Moves the base of a drag along with the content. If 100 points are added above it, a drag
    // that began at 300 goes on from 400; otherwise the next finger movement would make the
    // content jump back.
    dragStart_ = dragStart_ + delta;
    // The axes hold their own positions and would overwrite the shifted offset at the next frame.
    if (link_) {
        motion_[0]->position += delta.x;
        motion_[1]->position += delta.y;
    }
    setOffset(contentOffset() + delta);
}

// The offset is taken as given and not clamped to the range. A deceleration under way ends first,
// and the delegate hears of it.
void ScrollView::setContentOffset(Point offset, bool animated) {
    stopMotion(true);
    stopAnimation();
    if (!animated) return setOffset(offset);
    animate(Animating::Scroll, nullptr, [&] { setOffset(offset); });
}

void ScrollView::animate(Animating kind, const std::shared_ptr<View>& view, const std::function<void()>& changes) {
    // Set before the changes run: they call the delegate, and a content size set from there must
    // not pull the offset back as if the view were at rest.
    animating_ = kind;
    const unsigned id = ++animationId_;
    // shared_from_this() needs the view to be owned by a shared_ptr, as make() provides. The
    // completion holds it weakly, so an animation does not keep the view alive.
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    // Touches go on reaching the content: one may stop the animation where it shows.
    View::animateWithDuration(AnimationDuration, 0, ViewAnimationOptionAllowUserInteraction, changes,
                              [weak, id, kind, view](bool) {
                                  auto self = weak.lock();
                                  if (!self) return;
                                  // A stopped or replaced animation also completes. Only the
                                  // latest one, known by its number, may clear the state, but the
                                  // delegate hears the end of each while the view lives.
                                  if (self->animationId_ == id) self->animating_ = Animating::None;
                                  auto d = self->delegate();
                                  if (!d) return;
                                  if (kind == Animating::Scroll)
                                      d->scrollViewDidEndScrollingAnimation(*self);
                                  else
                                      d->scrollViewDidEndZooming(*self, view.get(), self->zoomScale_);
                              });
    // The scale already has its final value when the delegate is told, though the animation is
    // still showing the way there.
    if (kind != Animating::Scroll)
        if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::stopAnimation() {
    if (animating_ == Animating::None) return;
    animating_ = Animating::None;
    // The new number keeps the completion of the stopped animation from touching the state of a
    // later one.
    ++animationId_;
    // Held where it shows now; the delegate still hears of the end.
    const Point shown = layer()->presentationLayer()->bounds().origin;
    // The shown origin is read before this line, since without the animation the presentation
    // would give the final offset and the content would jump.
    layer()->removeAnimationForKey("bounds");
    // A zoom is frozen in the same way: the transform and position on show become the real ones.
    if (auto view = zoomView()) {
        auto presentation = view->layer()->presentationLayer();
        const AffineTransform transform = presentation->transform();
        const Point position = presentation->position();
        view->layer()->removeAnimationForKey("transform");
        view->layer()->removeAnimationForKey("position");
        view->setTransform(transform);
        view->setCenter(position);
        // applyZoomScale() sets a plain scaling, so the first element of the transform is the
        // scale. The content size had its final value too and is worked out again.
        zoomScale_ = transform.a;
        contentSize_ = contentSizeAt(*view, zoomScale_);
    }
    setOffset(shown);
}

void ScrollView::setContentInset(EdgeInsets insets) {
    // The minimum and maximum offsets are computed from the insets on demand, so a motion under
    // way uses the new edges from its next frame.
    contentInset_ = insets;
    // At rest, the offset follows its new range (content centred by its insets stays centred).
    if (!dragging_ && !decelerating_ && !zooming_ && animating_ == Animating::None)
        setOffset(clampOffset(contentOffset(), contentSize_));
}

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    // At rest, an offset past the new end is pulled back: at 500, with content cut to 600 in a
    // height of 400, it becomes 200. During a motion or drag it is left alone.
    keepOffsetInRange();
}

bool ScrollView::offsetAtRest() const {
    return !dragging_ && !decelerating_ && !zooming_ && animating_ == Animating::None;
}

void ScrollView::keepOffsetInRange() {
    if (!offsetAtRest()) return;
    const Point offset = contentOffset();
    const Point kept = clampOffset(offset, contentSize_);
    if (kept != offset) setOffset(kept);
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    // Each scroll asks for a layout pass, so the range is checked only when the size has changed.
    if (bounds().size == rangeCheckedSize_) return;
    // Noted before the check, because a corrected offset asks for layout again.
    rangeCheckedSize_ = bounds().size;
    keepOffsetInRange();
}

// Turns where the fingers would put the content into what shows. In a height of 800 with a minimum
// of 0, a raw -100 shows as about -51.5; within the range nothing changes.
Point ScrollView::rubberBand(Point raw) const {
    if (!bounces_) return clampOffset(raw, contentSize_);
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    const Size b = bounds().size;
    auto axis = [](double v, double lo, double hi, double dim) {
        if (v < lo) return lo - rubber(lo - v, dim);
        if (v > hi) return hi + rubber(v - hi, dim);
        return v;
    };
    return {axis(raw.x, lo.x, hi.x, b.width), axis(raw.y, lo.y, hi.y, b.height)};
}

// Used when a drag takes hold of content already beyond its edge: the base must be the raw offset,
// or the resistance would be applied twice and the content would jump.
Point ScrollView::unRubberBand(Point shown) const {
    if (!bounces_) return shown;
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    const Size b = bounds().size;
    auto axis = [](double v, double lo, double hi, double dim) {
        if (v < lo) return lo - unrubber(lo - v, dim);
        if (v > hi) return hi + unrubber(v - hi, dim);
        return v;
    };
    return {axis(shown.x, lo.x, hi.x, b.width), axis(shown.y, lo.y, hi.y, b.height)};
}

void ScrollView::setScrollEnabled(bool enabled) {
    // Affects drags only: setContentOffset() and zooming do not look at this flag.
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

void ScrollView::setDecelerationRate(double rate) {
    // The rate is the share of the velocity left after each millisecond. The motion divides by
    // -1000 * ln(rate), about 2 for 0.998, which must be positive; a rate of 1 would make it 0.
    // The negated test also refuses NaN.
    if (!(rate > 0 && rate < 1)) throw std::invalid_argument("A deceleration rate must lie between 0 and 1");
    decelerationRate_ = rate;
}

bool ScrollView::touchesShouldCancelInContentView(View* view) {
    // A list scrolls from wherever the finger lands, as a phone's lists do: a drag that begins on
    // a row's button or slider moves the list and cancels the control's touch. A tap still reaches
    // the control, and a drag along a slider still slides it (a list cannot scroll sideways, so its
    // drag does not begin). Other scroll views spare their controls.
    if (dynamic_cast<const TableView*>(this)) return true;
    return dynamic_cast<Control*>(view) == nullptr;
}

bool ScrollView::isTracking() const {
    // The touch recognizer stops tracking once a drag has begun, so the drag itself counts as
    // well.
    return contentTouches_->isTracking() || dragging_;
}

// ---- dragging ---------------------------------------------------------------------------------

void ScrollView::touchDown() {
    // The content stays where the finger caught it, even beyond an edge, until a drag takes over
    // or the touch lifts.
    if (decelerating_) stopMotion(true);
    stopAnimation();
}

void ScrollView::touchesLifted() {
    // A touch that stopped a bounce without dragging leaves the content beyond its edge.
    if (dragging_ || zooming_ || decelerating_ || animating_ != Animating::None) return;
    if (contentOffset() == clampOffset(contentOffset(), contentSize_)) return;
    decelerating_ = true;
    // With no velocity the free mode sees that the position is outside and turns into the spring
    // at once, or stops on the edge when bouncing is off.
    startMotion({0, 0});
}

bool ScrollView::panShouldBegin() {
    if (!scrollEnabled_ || (!scrollsHorizontally() && !scrollsVertically())) return false;
    // The content already acts on the touches: take them only where allowed.
    if (contentTouches_->contentHasTouches()) {
        // Before the delay has passed the content holds no touches and a drag may begin anywhere.
        // Afterwards each touched view must allow it, so a finger that has rested on a button
        // keeps the button in a plain scroll view.
        for (const auto& v : contentTouches_->touchedContentViews())
            if (!canCancelContentTouches_ || !touchesShouldCancelInContentView(v.get())) return false;
    }
    return true;
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    using S = GestureRecognizerState;
    switch (pan.state()) {
        case S::Began:
            if (decelerating_) stopMotion(true);
            stopAnimation();
            dragging_ = true;
            // The base is kept in finger distance, without resistance: content that shows at about
            // -51.5 in a height of 800 starts from -100.
            dragStart_ = unRubberBand(contentOffset());
            // Drops the movement made before the pan was recognized, which would otherwise show as
            // a jump.
            pan.setTranslation({0, 0}, this);
            if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
            break;
        case S::Changed: {
            if (!dragging_) return;
            if (zooming_) {
                // The pinch places the content while it lasts.
                pan.setTranslation({0, 0}, this);
                // The base follows the pinch, so the drag goes on from where the zoom leaves the
                // content.
                dragStart_ = unRubberBand(contentOffset());
                return;
            }
            Point shown = rubberBand(dragStart_ - pan.translationInView(this));
            const Point now = contentOffset();
            // The offset of an axis that cannot scroll stays as it is, however the finger strays.
            if (!scrollsHorizontally()) shown.x = now.x;
            if (!scrollsVertically()) shown.y = now.y;
            setOffset(shown);
            break;
        }
        case S::Ended:
        case S::Cancelled: {
            if (!dragging_) return;
            Point v{0, 0};
            if (zooming_) {
                // The pinch, still under way, settles the content when it ends.
                dragging_ = false;
                Point target = contentOffset();
                // The target passed here is not used afterwards, since no deceleration follows
                // while the pinch lasts.
                if (auto d = delegate()) d->scrollViewWillEndDragging(*this, v, target);
                if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
                return;
            }
            if (pan.state() == S::Ended) {
                // The content moves with the fingers, so the offset moves against them.
                const Point fingers = pan.velocityInView(this);
                // A cancelled pan skips this and ends with no velocity, but still goes through
                // endDragging(), which springs content back from beyond an edge.
                v = {scrollsHorizontally() ? -fingers.x : 0, scrollsVertically() ? -fingers.y : 0};
            }
            endDragging(v);
            break;
        }
        default:
            break;
    }
}

void ScrollView::endDragging(Point velocity) {
    dragging_ = false;
    const double decay = -1000 * std::log(decelerationRate_);
    const Point offset = contentOffset();
    const Point rest{offset.x + velocity.x / decay, offset.y + velocity.y / decay};
    // With a decay of 2, a release at offset 500 and 600 points per second would rest at 500 + 600
    // / 2 = 800, or at the edge if that comes first.
    const Point target = clampOffset(rest, contentSize_);
    Point chosen = target;
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, chosen);
    // A delegate that moves the rest point gets a deceleration that ends there.
    if (chosen.x != target.x) velocity.x = (chosen.x - offset.x) * decay;
    // The inverse of the rest point formula: to come from 500 to 800 with a decay of 2 takes 600
    // points per second. An unchanged target keeps the original velocity, so a flick past the end
    // still reaches the edge at speed and bounces.
    if (chosen.y != target.y) velocity.y = (chosen.y - offset.y) * decay;
    // Content beyond an edge must move back even when the fingers lifted without any speed.
    const bool outside = offset != clampOffset(offset, contentSize_);
    const bool willDecelerate =
        outside || std::abs(velocity.x / decay) >= kSettleDistance || std::abs(velocity.y / decay) >= kSettleDistance;
    // Tells the delegate whether more callbacks follow; the pager of PageViewController settles
    // right here when none do.
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
    if (!willDecelerate) return;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    // stopMotion() reports the end of a deceleration only when this flag is set.
    decelerating_ = true;
    startMotion(velocity);
}

// ---- deceleration and bounce ------------------------------------------------------------------

void ScrollView::startMotion(Point velocity) {
    const Point offset = contentOffset();
    motion_[0]->position = offset.x;
    motion_[0]->velocity = velocity.x;
    // An axis that cannot scroll rests from the start, so the end of the motion depends on the
    // other one alone.
    motion_[0]->mode = scrollsHorizontally() ? Axis::Mode::Free : Axis::Mode::Rest;
    motion_[1]->position = offset.y;
    motion_[1]->velocity = velocity.y;
    motion_[1]->mode = scrollsVertically() ? Axis::Mode::Free : Axis::Mode::Rest;
    motionTime_ = RenderServer::shared().now();
    // A restart replaces the link of a view that is already counted, so the count goes up only for
    // the first.
    if (link_)
        link_->invalidate();
    else
        ++scrollViewsInMotion;
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    // The link holds the view weakly, so a view that is let go during a motion can still be
    // destroyed.
    link_ = DisplayLink::make([weak](DisplayLink&) {
        if (auto self = weak.lock()) self->stepMotion();
    });
    // Common modes: the content goes on moving while another touch is tracked.
    link_->addToRunLoop(RunLoop::main(), RunLoop::CommonModes);
}

void ScrollView::stepMotion() {
    const double now = RenderServer::shared().now();
    // Never negative, so a clock that has not advanced leaves the motion where it is.
    const double dt = std::max(0.0, now - motionTime_);
    motionTime_ = now;
    const double decay = -1000 * std::log(decelerationRate_);
    // Read for each frame, so content that grows or shrinks moves the edges of a free deceleration
    // under way.
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    motion_[0]->step(dt, lo.x, hi.x, bounces_, decay);
    motion_[1]->step(dt, lo.y, hi.y, bounces_, decay);
    setOffset({motion_[0]->position, motion_[1]->position});
    if (motion_[0]->mode == Axis::Mode::Rest && motion_[1]->mode == Axis::Mode::Rest) stopMotion(true);
}

void ScrollView::stopMotion(bool tell) {
    if (link_) {
        link_->invalidate();
        link_.reset();
        --scrollViewsInMotion;
    }
    if (!decelerating_) return;
    // The link and the flag are cleared before the delegate is told. It may set an offset from
    // this callback, which calls stopMotion() again and must find nothing left to stop.
    decelerating_ = false;
    if (tell)
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

// ---- zooming ----------------------------------------------------------------------------------

void ScrollView::setMinimumZoomScale(double scale) {
    // The negated comparison also refuses NaN, which would pass a plain test for scale <= 0. The
    // two limits are not checked against each other; where the scale is clamped, the minimum wins.
    if (!(scale > 0) || !std::isfinite(scale)) throw std::invalid_argument("A zoom scale must be a positive number");
    minimumZoomScale_ = scale;
    updatePinchAvailability();
}

void ScrollView::setMaximumZoomScale(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) throw std::invalid_argument("A zoom scale must be a positive number");
    maximumZoomScale_ = scale;
    updatePinchAvailability();
}

void ScrollView::updatePinchAvailability() {
    const bool possible = maximumZoomScale_ > minimumZoomScale_;
    pinch_->setEnabled(possible);
    // The recognizer joins the view only while there is a range to zoom in, so equal limits leave
    // no pinch to compete for touches.
    if (possible && !pinch_->view()) addGestureRecognizer(pinch_);
    // Removed only when it is attached to this view, as it could be held by another one.
    if (!possible && pinch_->view().get() == this) removeGestureRecognizer(pinch_.get());
}

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer() const {
    return maximumZoomScale_ > minimumZoomScale_ ? pinch_ : nullptr;
}

Size ScrollView::contentSizeAt(const View& view, double scale) const {
    // The bounds are not affected by the view's transform, so scaling them does not count an
    // earlier zoom twice.
    const Size b = view.bounds().size;
    return {b.width * scale, b.height * scale};
}

void ScrollView::applyZoomScale(View& view, double scale) {
    // Read before the transform changes, because scaling about the anchor point moves the frame.
    const Point origin = view.frame().origin;
    const Size b = view.bounds().size;
    const Point anchor = view.layer()->anchorPoint();
    view.setTransform(AffineTransform::makeScale(scale, scale));
    // Puts the origin back where it was: bounds of 300 by 200 at (0, 0) with the anchor in the
    // middle and a scale of 2 get the centre (300, 200), and the frame grows right and down only.
    view.setCenter({origin.x + anchor.x * b.width * scale, origin.y + anchor.y * b.height * scale});
    zoomScale_ = scale;
    contentSize_ = contentSizeAt(view, scale);
}

// Finds the offset that puts a point of the zoomed view at a given place on screen. With the
// view's origin at 0, the point 100 at a scale of 2 lies at 200 in the content; to show it 150
// from the left edge the offset must be 50. It relies on applyZoomScale() keeping the frame's
// origin.
Point ScrollView::offsetKeeping(const View& view, Point anchor, Point visible, double scale) const {
    const Point origin = view.frame().origin;
    const Point boundsOrigin = view.bounds().origin;
    const Point content{origin.x + (anchor.x - boundsOrigin.x) * scale, origin.y + (anchor.y - boundsOrigin.y) * scale};
    return content - visible;
}

void ScrollView::zoomTo(double scale, Point offset, bool animated) {
    auto view = zoomView();
    if (!view) return;
    stopMotion(true);
    stopAnimation();
    if (!animated) {
        // The scale comes first, so the content size already fits when the delegate hears of the
        // new offset.
        applyZoomScale(*view, scale);
        setOffset(offset);
        if (auto d = delegate()) d->scrollViewDidZoom(*this);
        return;
    }
    // The begin and end calls go with the animated zoom only, where animate() reports the end; the
    // direct one above tells of the zoom alone.
    if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view.get());
    animate(Animating::Zoom, view, [&] {
        applyZoomScale(*view, scale);
        setOffset(offset);
    });
}

void ScrollView::setZoomScale(double scale, bool animated) {
    auto view = zoomView();
    if (!view) return;
    scale = clampTo(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const Size b = bounds().size;
    const Point visible{b.width / 2, b.height / 2};
    // The point of the view now in the middle of the bounds, which stays there while the scale
    // changes unless the range forces it aside.
    const Point anchor = view->convertPointFromView(contentOffset() + visible, this);
    zoomTo(scale, clampOffset(offsetKeeping(*view, anchor, visible, scale), contentSizeAt(*view, scale)), animated);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    auto view = zoomView();
    if (!view || !(rect.width() > 0) || !(rect.height() > 0)) return;
    const Size b = bounds().size;
    // The smaller ratio lets the whole rectangle fit: 100 by 100 in bounds of 400 by 800 gives
    // min(4, 8) = 4, then kept within the limits.
    const double scale = clampTo(std::min(b.width / rect.width(), b.height / rect.height()), minimumZoomScale_,
                                 std::max(minimumZoomScale_, maximumZoomScale_));
    const Point visible{b.width / 2, b.height / 2};
    const Point middle{rect.midX(), rect.midY()};
    zoomTo(scale, clampOffset(offsetKeeping(*view, middle, visible, scale), contentSizeAt(*view, scale)), animated);
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
    using S = GestureRecognizerState;
    switch (pinch.state()) {
        case S::Began: {
            auto view = zoomView();
            if (!view) return;
            if (decelerating_) stopMotion(true);
            stopAnimation();
            zooming_ = true;
            pinchView_ = view;
            pinchStartScale_ = zoomScale_;
            // Kept in the view's own coordinates, which do not change with the scale, so the same
            // point of the content stays under the fingers.
            pinchAnchor_ = pinch.locationInView(view.get());
            if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view.get());
            [[fallthrough]];
        }
        case S::Changed: {
            // Empty when the pinch began without a view to zoom; the rest of that gesture is then
            // ignored.
            if (!pinchView_) return;
            double scale = pinchStartScale_ * pinch.scale();
            const double lo = minimumZoomScale_, hi = std::max(lo, maximumZoomScale_);
            if (!bouncesZoom_) {
                scale = clampTo(scale, lo, hi);
            } else if (scale > hi) {
                // Beyond a limit the excess grows by its square root: with a maximum of 4, fingers
                // asking for 9 get 4 * sqrt(9 / 4) = 6.
                scale = hi * std::sqrt(scale / hi);
            } else if (scale < lo) {
                // The same below the minimum: with 1, a request for 0.25 gives 0.5.
                scale = lo * std::sqrt(scale / lo);
            }
            // Locations in a scroll view include its offset, so it is taken off to get the place
            // on screen.
            pinchVisible_ = pinch.locationInView(this) - contentOffset();
            applyZoomScale(*pinchView_, scale);
            Point offset = offsetKeeping(*pinchView_, pinchAnchor_, pinchVisible_, scale);
            // The scale was applied just before, so the content size used here is the new one.
            if (!bounces_) offset = clampOffset(offset, contentSize_);
            setOffset(offset);
            if (auto d = delegate()) d->scrollViewDidZoom(*this);
            break;
        }
        case S::Ended:
        case S::Cancelled:
            finishPinch();
            break;
        default:
            break;
    }
}

void ScrollView::finishPinch() {
    zooming_ = false;
    auto view = std::move(pinchView_);
    pinchView_.reset();
    if (!view) return;
    // A pinch left at 6 with a maximum of 4 comes back to 4.
    const double scale = clampTo(zoomScale_, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    if (dragging_) {
        // The fingers still drag: the scale returns within its limits at once, the offset when
        // the drag ends.
        if (scale != zoomScale_) {
            applyZoomScale(*view, scale);
            setOffset(offsetKeeping(*view, pinchAnchor_, pinchVisible_, scale));
            if (auto d = delegate()) d->scrollViewDidZoom(*this);
        }
        if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
        return;
    }
    // The range is that of the final scale, since contentSize_ still belongs to the one the pinch
    // left.
    const Point offset =
        clampOffset(offsetKeeping(*view, pinchAnchor_, pinchVisible_, scale), contentSizeAt(*view, scale));
    // With nothing to correct there is no animation whose completion could report the end, so the
    // delegate is told here.
    if (scale == zoomScale_ && offset == contentOffset()) {
        if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
        return;
    }
    // Spring back within the limits; the delegate hears of the end when it is there.
    animate(Animating::ZoomBounce, view, [&] {
        applyZoomScale(*view, scale);
        setOffset(offset);
    });
}

}  // namespace pf
