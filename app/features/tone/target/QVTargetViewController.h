#pragma once

#include <memory>

#include "app/features/tone/dualmask/QVDualMaskViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVTargetProcessor;

// The target feature's screen: hue, saturation, exposure and contrast of the colours near the one
// under the mask's centre, inside the dual mask, driven by the bundle's "QVTargetFeatureModel".
//
// It opens with the default mask (a radial one over the visible photo, no undo step). While no
// tonal value has changed yet, and while the widget is being dragged, the canvas shows the mask
// overlay (where the adjustment would act, in the processor's mask colour) instead of the photo.
// The widget's centre handle is filled with the picked range colour. Mask types without a widget
// (None, Constant) turn range attenuation off; a tonal change while there is no mask at all
// switches to the constant mask, so that the change shows on the whole photo.
class QVTargetViewController : public QVDualMaskViewController {
    PF_CLASS(QVTargetViewController, QVDualMaskViewController)
public:
    explicit QVTargetViewController(std::shared_ptr<QVSession> session,
                                    std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVTargetProcessor> featureProcessor() const;
    void viewDidLoad() override;

    // Exposure, contrast, saturation and hue each exactly at their defaults. Observable.
    bool isImageProcessorAtDefaultTonality() const { return atDefaultTonality_; }
    bool imageProcessorAtPassthroughState() const override;
    bool shouldInitiallySetupDefaultMask() const override { return true; }
    bool shouldShowStateBarTrash() const override;
    bool shouldDrawMaskOverlay() const;
    void switchToConstantMaskIfNeeded();
    void toneDeselected();

    bool mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                    const cv::Rect2d& visibleContentRect) override;
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;

    static void describe(pf::ClassDescription<QVTargetViewController>& d);

protected:
    void setupImageProcessorObservers() override;
    void applyMaskTypeRules() override;

private:
    void updateDefaultTonality();

    bool atDefaultTonality_ = true;
    pf::Observation defaultTonalityObservation_;
};
