/*
 * Follows a single finger and reports the texture's colour under it to the delegate. The tracked
 * touch marks a sampling as active: it is set when a lone finger lands and cleared by whatever
 * ends the sampling, be it lifting, cancelling, or attaching or detaching the view. Each start and
 * end is also posted on the event bus.
 */
#include "app/features/brushes/touch/QVColorSamplingBehavior.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "platform/ui/input/Event.h"

std::shared_ptr<QVFeatureInteraction> QVColorSamplingBehavior::interaction() const {
    if (!interaction_) {
        // This method is const, so the shared pointer to the behaviour needs its const removed
        // before it can serve as touch delegate. The behaviour must already be owned by a shared
        // pointer.
        auto self = std::static_pointer_cast<QVColorSamplingBehavior>(
            std::const_pointer_cast<pf::Object>(shared_from_this()));
        interaction_ = QVFeatureInteraction::make(kNavigationMode, {}, self, true);
    }
    return interaction_;
}

void QVColorSamplingBehavior::mvViewAttachedToDelegate(MVView&) {
    endActiveSampling();
}

void QVColorSamplingBehavior::mvViewDetachedFromDelegate(MVView&) {
    endActiveSampling();
}

void QVColorSamplingBehavior::mvViewTouchesBegan(MVView& view, const pf::TouchList& touches, pf::Event* event) {
    // Counts the fingers in the whole event, not just the new ones: a second finger landing beside
    // a resting one gives 2 and starts nothing.
    const std::size_t fingers = event ? event->allTouches().size() : touches.size();
    if (fingers != 1 || touches.empty() || currentTouch_) return;
    // The delegate may let go of the behaviour while it is told.
    auto self = shared_from_this();
    if (auto d = delegate()) d->colorSamplingBehaviorColorSampleBegan(*this);
    currentTouch_ = touches.front();
    sampleColorInView(view);
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ColorSample));
}

void QVColorSamplingBehavior::mvViewTouchesMoved(MVView& view, const pf::TouchList&, pf::Event*) {
    if (currentTouch_ && currentTouch_->phase() == pf::TouchPhase::Moved) sampleColorInView(view);
}

void QVColorSamplingBehavior::mvViewTouchesEnded(MVView&, const pf::TouchList&, pf::Event*) {
    endActiveSampling();
}

void QVColorSamplingBehavior::mvViewTouchesCancelled(MVView&, const pf::TouchList&, pf::Event*) {
    endActiveSampling();
}

void QVColorSamplingBehavior::mvViewStopTouchHandling(MVView&) {
    endActiveSampling();
}

void QVColorSamplingBehavior::endActiveSampling() {
    // Makes repeated endings harmless: a lift followed by a detach reports one end. Clearing the
    // touch before telling the delegate gives the same result if the delegate causes another
    // ending.
    if (!currentTouch_) return;
    auto self = shared_from_this();
    currentTouch_.reset();
    if (auto d = delegate()) d->colorSamplingBehaviorColorSampleEnded(*this);
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::ColorSample));
}

// Scales each axis by itself: (50, 20) in a 200 x 100 size becomes (100, 60) in 400 x 300.
pf::Point QVColorSamplingBehavior::transformPoint(pf::Point point, cv::Size2d fromSize, cv::Size2d toSize) {
    return {point.x * toSize.width / fromSize.width, point.y * toSize.height / fromSize.height};
}

void QVColorSamplingBehavior::sampleColorInView(MVView& view) {
    if (!currentTouch_ || !texture_) return;
    auto contentView = view.viewForContentCoordinates();
    const pf::Point content = currentTouch_->locationInView(contentView.get()) * view.contentScaleFactor();
    const cv::Size2d size = texture_->size();
    const pf::Point scaled = transformPoint(content, view.contentSize(), size);
    // Rounding comes before the range check, so at a width of 100 a position of 99.4 reads column
    // 99, while 99.6 becomes 100 and is skipped.
    const pf::Point pixel{std::round(scaled.x), std::round(scaled.y)};
    // Written so that a position that is no number (an empty content size) is outside too.
    if (!(pixel.x >= 0 && pixel.x < size.width && pixel.y >= 0 && pixel.y < size.height)) return;
    const MVVector4 color = texture_->pixelValue({pixel.x, pixel.y});
    if (auto d = delegate()) d->colorSamplingBehaviorColorSampled(*this, color, pixel);
}
