#pragma once

#include <memory>

#include <opencv2/core/types.hpp>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "app/feature/items/QVFeatureItem.h"
#include "platform/runtime/Observation.h"

class MVTexture;
class QVFeatureViewController;
class QVMaskBehavior;
class QVMaskBehaviorBrushModelProvider;

// The mask of a feature screen whose model has mask mode: the mask texture at half the content's
// resolution, the mask behaviour that paints it (its strokes, fills and clears steps of the
// feature's own history), and the mask category's painting items and brush controls.
//
// The screen owns it and stays the mask behaviour's delegate; the mask follows the screen's
// "imageProcessorInputTexture" (its edge-avoiding texture) and "isMaskEnabled". Its initial value
// and brush modes come from the screen's hooks. Main thread only.
class QVFeatureMask {
public:
    explicit QVFeatureMask(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureMask(const QVFeatureMask&) = delete;
    QVFeatureMask& operator=(const QVFeatureMask&) = delete;

    // A mask has half the resolution of the picture it masks.
    static cv::Size2d sizeForInput(cv::Size2d input);
    static MVGLPixelFormat pixelFormat();

    // Both only for a model with mask mode: the texture before the processor, the behaviour after.
    void createTextureIfNeeded();
    void createBehaviorIfNeeded();
    const std::shared_ptr<MVTexture>& texture() const { return texture_; }
    // The texture, handed over for its release as the screen goes.
    std::shared_ptr<MVTexture> takeTexture() { return std::move(texture_); }
    const std::shared_ptr<QVMaskBehavior>& behavior() const { return behavior_; }

    // Previews paint the mask in the feature category's colour.
    void tintPreviewBrush();
    void useCustomBrushModelProvider(const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider);

    // The mask category's items.
    void wipeSelected();
    void applySelected();
    void fillSelected();
    void clearSelected();
    void reset();
    // A mask category makes the mask the brush controls' target and the provider of their adjust
    // and overlay models; leaving it clears all three.
    void categorySelected(const QVFeatureItemCollectionPtr& category);
    void categoryDeselected(const QVFeatureItemCollectionPtr& category);
    // The brush controls of the mask category hand the canvas to the mask while they show.
    void brushControlItemCollectionSelected();
    void brushControlItemCollectionDeselected();

private:
    void listenForEdgeAvoidingTextureChanges();
    void listenForEnablePropertyChanges();

    QVFeatureViewController& screen_;
    std::shared_ptr<MVTexture> texture_;
    std::shared_ptr<QVMaskBehavior> behavior_;
    pf::Observation edgeAvoidingTextureObservation_;
    pf::Observation enabledObservation_;
};
