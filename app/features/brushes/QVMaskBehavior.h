#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MVKit/MVVector.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/behaviors/QVUserInteractionListener.h"
#include "platform/runtime/ClassDescription.h"

class MVBrush;
class MVTexture;
class MVView;
class QVFeatureInteraction;
class QVMaskBehavior;

// Told when the user starts and ends a stroke on the mask. Both methods are optional.
class QVMaskBehaviorDelegate {
public:
    virtual ~QVMaskBehaviorDelegate() = default;
    virtual void maskBehaviorStrokeStarted(QVMaskBehavior& /*behavior*/) {}
    virtual void maskBehaviorStrokeEnded(QVMaskBehavior& /*behavior*/) {}
};

// The user-painted mask of a feature screen: a one-channel texture, at `maskToContentScalingFactor`
// times less resolution than the content, whose value says how strongly the feature's effect
// shows (1 everywhere: the effect on the whole photo; 0: the photo). The screen makes it the
// active canvas behaviour while the user paints or wipes, and fills or clears the mask at once on
// the mask category's Fill and Clear items.
//
// Strokes on the canvas belong to the brushes subsystem: until it attaches, the behaviour keeps
// the mode, the enabled state, the edge-avoiding image and the preview brush those strokes use,
// and owns the canvas interaction while it is active, but paints nothing by touch.
//
// Main thread only, with the application's GL context current for fill, clear and the preview
// brush.
class QVMaskBehavior : public pf::Object, public QVFeatureInteractionProvider, public QVUserInteractionProvider {
    PF_CLASS(QVMaskBehavior, pf::Object)
public:
    // Brush modes as the mask items name them.
    static constexpr std::uint64_t ApplyBrushMode = 0;
    static constexpr std::uint64_t WipeBrushMode = 2;

    // The mask must be a texture and the factor positive (invalid argument otherwise); the canvas
    // may be empty for a behaviour that is driven only by code.
    static std::shared_ptr<QVMaskBehavior> initWithMask(std::shared_ptr<MVTexture> mask,
                                                        double maskToContentScalingFactor,
                                                        std::shared_ptr<MVView> mvView);
    QVMaskBehavior() = default;

    const std::shared_ptr<MVTexture>& mask() const { return mask_; }
    double maskToContentScalingFactor() const { return maskToContentScalingFactor_; }
    std::shared_ptr<MVView> mvView() const { return mvView_.lock(); }

    // The image whose edges strokes avoid; observable as "edgeAvoidingTexture".
    const std::shared_ptr<MVTexture>& edgeAvoidingTexture() const { return edgeAvoidingTexture_; }
    void setEdgeAvoidingTexture(std::shared_ptr<MVTexture> texture);
    // Whether a stroke redraws the screen as it goes rather than the content afterwards.
    PF_PROPERTY(bool, updateScreenOnPaint, UpdateScreenOnPaint, false)
    // Strokes are accepted only while this holds.
    PF_PROPERTY(bool, isEnabled, IsEnabled, true)
    // ApplyBrushMode or WipeBrushMode.
    PF_PROPERTY(std::uint64_t, brushMode, BrushMode, ApplyBrushMode)

    std::shared_ptr<QVMaskBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMaskBehaviorDelegate>& delegate) { delegate_ = delegate; }

    // The brush previews paint with; made on first use, a round brush in the colour the owner
    // gives its intensity.
    std::shared_ptr<MVBrush> visualizableBrush();

    // The whole mask at full strength, and the whole mask empty. Each ends any pending GPU work
    // that samples the mask before it writes, through the texture's own brackets.
    void fillMask();
    void clearMask();
    // Back to the state a feature screen makes its mask in: full strength everywhere.
    void resetMask();
    // True while the whole mask is one solid value, 0 or 1 in every channel; observable as
    // "maskAtSimpleState". Read from the mask when the behaviour is made.
    bool maskAtSimpleState() const { return maskAtSimpleState_; }

    // QVUserInteractionProvider: listeners hear of the strokes painted on the mask.
    void attachListener(const std::shared_ptr<QVUserInteractionListener>& listener) override;
    void detachListener(const std::shared_ptr<QVUserInteractionListener>& listener) override;
    const std::vector<std::shared_ptr<QVUserInteractionListener>>& listeners() const { return listeners_; }

    // QVFeatureInteractionProvider: the canvas keeps its full navigation while the mask owns it.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;

    // For the brushes subsystem's strokes: tell the delegate a stroke began or ended.
    void notifyStrokeStarted();
    void notifyStrokeEnded();

    static void describe(pf::ClassDescription<QVMaskBehavior>& d);

private:
    std::shared_ptr<MVTexture> mask_;
    std::shared_ptr<MVTexture> edgeAvoidingTexture_;
    double maskToContentScalingFactor_ = 1;
    std::weak_ptr<MVView> mvView_;
    std::weak_ptr<QVMaskBehaviorDelegate> delegate_;
    void setMaskAtSimpleState(bool simple);

    std::shared_ptr<MVBrush> visualizableBrush_;
    std::vector<std::shared_ptr<QVUserInteractionListener>> listeners_;
    bool maskAtSimpleState_ = false;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
};
