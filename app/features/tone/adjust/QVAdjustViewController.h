#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/brushes/touch/QVColorSamplingBehavior.h"

class QVAdjustProcessor;

// The adjust feature's screen: a feature screen over the adjust processor, driven by the bundle's
// "QVAdjustFeatureModel". Sliders, presets, undo, accept, reject and the painted mask come from the
// feature screen base. It adds the pick-gray tool: while its item is selected, one finger dragged
// over the photo samples the unadjusted input and sets the white balance from it (each sample
// replacing the last), two fingers still pan and zoom, and one touch is one undo step under the
// text "Adjust.Pick Gray".
class QVAdjustViewController : public QVFeatureViewController, public QVColorSamplingBehaviorDelegate {
    PF_CLASS(QVAdjustViewController, QVFeatureViewController)
public:
    explicit QVAdjustViewController(std::shared_ptr<QVSession> session,
                                    std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    // Over the processor input texture, the mask texture and the feature (output) texture.
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVAdjustProcessor> featureProcessor() const;
    void viewDidLoad() override;

    // Made at load over the processor's input texture, with this screen as its delegate.
    const std::shared_ptr<QVColorSamplingBehavior>& colorSamplingBehavior() const { return colorSamplingBehavior_; }
    void createColorSamplingBehavior();
    void pickGraySelected();
    void pickGrayDeselected();

    // QVColorSamplingBehaviorDelegate.
    void colorSamplingBehaviorColorSampleBegan(QVColorSamplingBehavior& behavior) override;
    void colorSamplingBehaviorColorSampled(QVColorSamplingBehavior& behavior, MVVector4 color,
                                           pf::Point location) override;
    void colorSamplingBehaviorColorSampleEnded(QVColorSamplingBehavior& behavior) override;

    // The features table's text of the pick-gray step.
    static std::string pickGrayDescription();

    static void describe(pf::ClassDescription<QVAdjustViewController>& d);

private:
    std::shared_ptr<QVColorSamplingBehavior> colorSamplingBehavior_;
};
