#pragma once

#include <memory>
#include <vector>

#include "MVKit/MVVector.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVFeatureContentTransformationValidator;
class QVMaskBehaviorBrushModelProvider;
class QVProcessorObjectsHandler;

// What the Frame and Border screens share: the photo moves, scales and turns inside the frame or
// border through the Fit item only (taps on the canvas never select it), validated to stay within
// reach of the output and snapped to the centre lines and quarter turns; each gesture is one undo
// step. While the photo or the colour picker is dragged each frame is drawn straight to the screen,
// and one full render follows at the end. The mask is painted with the mask brushes at sigma 1.
class QVPhotoInFrameViewController : public QVFeatureViewController {
    PF_CLASS(QVPhotoInFrameViewController, QVFeatureViewController)
public:
    using QVFeatureViewController::QVFeatureViewController;

    void viewDidLoad() override;

    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override;
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override;
    const std::shared_ptr<QVFeatureContentTransformationValidator>& validator() const { return validator_; }
    const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& customBrushModelProvider() const {
        return customBrushModelProvider_;
    }

    // Selecting the photo changes no order and records nothing.
    void objectSelected(const std::shared_ptr<pf::Object>&) override {}
    void objectDeselected(const std::shared_ptr<pf::Object>&) override {}
    void objectTransformationBegan() override;
    void objectTransformed() override;
    void objectTransformationEnded() override;

    // The Fit item: selects or deselects the photo quad; a reset puts it back over the whole canvas.
    void fitSelected();
    void fitDeselected();
    void fitReset();

    void colorPickerColorChangeBegan(QVColorPickerViewController& picker) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;
    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;

    template <class C>
    static void describeFitHandlers(pf::ClassDescription<C>& d) {
        d.handler("fitSelected", [](C& c) { c.fitSelected(); });
        d.handler("fitDeselected", [](C& c) { c.fitDeselected(); });
        d.handler("fitReset", [](C& c) { c.fitReset(); });
    }

protected:
    void setValidator(std::shared_ptr<QVFeatureContentTransformationValidator> validator) {
        validator_ = std::move(validator);
    }
    virtual std::shared_ptr<QVProcessorObjectsHandler> photoObjectsHandler() const = 0;
    virtual void resetPhotoTransformation() = 0;
    virtual void setFrameColor(MVVector3 color) = 0;
    void setNeedsDisplayContent();
    void setNeedsDisplay();
    // After the base's loading: the selection ignores taps, and the mask brushes get sigma 1.
    void setUpPhotoInFrame();

private:
    std::shared_ptr<QVFeatureContentTransformationValidator> validator_;
    std::shared_ptr<QVMaskBehaviorBrushModelProvider> customBrushModelProvider_;
};
