#pragma once

#include <memory>
#include <opencv2/core/types.hpp>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVVector.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"

class MVTexture;
class QVColorSamplingBehavior;

// Told, in this order, that sampling began, of every colour read, and that it ended.
class QVColorSamplingBehaviorDelegate {
public:
    virtual ~QVColorSamplingBehaviorDelegate() = default;
    virtual void colorSamplingBehaviorColorSampleBegan(QVColorSamplingBehavior& behavior) = 0;
    virtual void colorSamplingBehaviorColorSampleEnded(QVColorSamplingBehavior& behavior) = 0;
    // The texture's pixel as it is stored (premultiplied colour for an RGBA texture), each
    // component in [0, 1], and the pixel position it was read at (texture pixels, whole numbers).
    virtual void colorSamplingBehaviorColorSampled(QVColorSamplingBehavior& behavior, MVVector4 color,
                                                   pf::Point location) = 0;
};

// Reads the colour of a texture under one finger dragged over the canvas, pixel by pixel: a
// screen activates it as its interaction (two-finger navigation stays), and the delegate hears the
// start, each sample with its pixel position, and the end. A touch that begins while another
// finger is down starts nothing; any end, cancel or stop of touch handling, or the canvas taking
// or dropping the behaviour as its touch delegate, ends the sampling, which is reported once. The
// start and the end also go on the event bus as the gesture "Color Sample".
//
// A touch maps to the texture through the canvas content: its location in the content view times
// the content scale factor (content pixels), scaled from the content size to the texture size and
// rounded to the nearest pixel, halves away from zero. Positions outside the texture (the right
// and bottom edges included) give no sample. Main thread, with the texture's GL context current.
class QVColorSamplingBehavior : public pf::Object, public MVViewTouchDelegate, public QVFeatureInteractionProvider {
    PF_CLASS(QVColorSamplingBehavior, pf::Object)
public:
    static constexpr unsigned kNavigationMode = 3;

    explicit QVColorSamplingBehavior(std::shared_ptr<MVTexture> texture) : texture_(std::move(texture)) {}
    static std::shared_ptr<QVColorSamplingBehavior> make(std::shared_ptr<MVTexture> texture) {
        return std::make_shared<QVColorSamplingBehavior>(std::move(texture));
    }

    const std::shared_ptr<MVTexture>& texture() const { return texture_; }
    void setTexture(std::shared_ptr<MVTexture> texture) { texture_ = std::move(texture); }
    // Held weakly.
    std::shared_ptr<QVColorSamplingBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVColorSamplingBehaviorDelegate>& delegate) { delegate_ = delegate; }
    // The followed touch; none while no sampling is active.
    const std::shared_ptr<pf::Touch>& currentTouch() const { return currentTouch_; }

    // Made on first read: navigation mode 3, no recognizers, this behaviour as the touch delegate,
    // the canvas's touches forwarded.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;

    void mvViewAttachedToDelegate(MVView& view) override;
    void mvViewDetachedFromDelegate(MVView& view) override;
    void mvViewTouchesBegan(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesMoved(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesEnded(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesCancelled(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewStopTouchHandling(MVView& view) override;

    // Ends an active sampling (forgets the touch, tells the delegate, posts the end); nothing
    // without one.
    void endActiveSampling();
    // Samples under the followed touch.
    void sampleColorInView(MVView& view);
    static pf::Point transformPoint(pf::Point point, cv::Size2d fromSize, cv::Size2d toSize);

    static void describe(pf::ClassDescription<QVColorSamplingBehavior>& d) { qv_describeInteraction(d); }

private:
    std::shared_ptr<MVTexture> texture_;
    std::weak_ptr<QVColorSamplingBehaviorDelegate> delegate_;
    std::shared_ptr<pf::Touch> currentTouch_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
};
