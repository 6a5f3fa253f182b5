#pragma once

#include <memory>

#include "app/features/tone/dualmask/QVDualMaskViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVMaskBehaviorBrushModelProvider;
class QVTiltShiftProcessor;

// The tilt-shift feature's screen: the photo blurred outside a zone of focus (inside it when
// inverted) placed with the dual mask, driven by the bundle's "QVTiltShiftFeatureModel".
//
// It opens with the default mask and strength 0.5, so the blur shows at once. Under the constant
// mask the inversion is always on, so the strength blurs the whole photo, and it is not offered;
// back on a widget mask type the user's last choice (`invertState`, which lives as long as the
// screen and is not part of the input model) returns. A strength change while there is no mask
// at all switches to the constant mask. The edge-avoiding mask brushes use sigma 1.
class QVTiltShiftViewController : public QVDualMaskViewController {
    PF_CLASS(QVTiltShiftViewController, QVDualMaskViewController)
public:
    explicit QVTiltShiftViewController(std::shared_ptr<QVSession> session,
                                       std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVTiltShiftProcessor> featureProcessor() const;
    void viewDidLoad() override;

    bool invertState() const { return invertState_; }
    const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& customBrushModelProvider() const {
        return customBrushModelProvider_;
    }
    // The strength exactly at its default. Observable.
    bool imageProcessorAtDefaultIntensity() const { return atDefaultIntensity_; }
    // A widget mask type (not None, not Constant). Observable.
    bool supportsInversion() const { return hasWidgetForCurrentMaskType(); }
    bool imageProcessorAtPassthroughState() const override;
    bool shouldInitiallySetupDefaultMask() const override { return true; }
    bool shouldShowStateBarTrash() const override;
    void setupDefaultMask() override;
    void maskTypeItemSelected(const QVFeatureItemPtr& item) override;

    void switchToConstantMaskIfNeeded();
    void setDefaultIntensity();
    void invertSelected();

    static void describe(pf::ClassDescription<QVTiltShiftViewController>& d);

protected:
    void setupImageProcessorObservers() override;
    void applyMaskTypeRules() override;

private:
    void updateDefaultIntensity();

    bool invertState_ = false;
    bool atDefaultIntensity_ = true;
    std::shared_ptr<QVMaskBehaviorBrushModelProvider> customBrushModelProvider_;
    pf::Observation defaultIntensityObservation_;
};
