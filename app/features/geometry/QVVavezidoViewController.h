#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"
#include "platform/runtime/Observation.h"

class MVTexture;
class QVFeatureContentTransformationValidator;
class QVVavezidoProcessor;

// The Vavezido feature's screen: the canvas made by the Vavezido processor, with the photo's quad
// kept selected so that drags, pinches and rotations move, scale and turn it (snapping to the
// centre lines, to right angles and to the canvas's aspect; validated to stay on the canvas).
// Its items ("QVVavezidoFeatureModel") choose the canvas ratio and orientation, the background (a
// pattern with rotations and a colour, or the blurred photo) and the frame's width, opacity,
// corner radius and colour. The canvas cannot be navigated: it always shows the whole output. The
// compare button is hidden.
//
// While a gesture runs each frame is drawn straight to the screen by the processor's mixer pass;
// the end processes the output once and closes the gesture's undo step. While a frame slider or
// the colour picker is dragged the processor draws fast frames; the end draws a full one.
class QVVavezidoViewController : public QVFeatureViewController {
    PF_CLASS(QVVavezidoViewController, QVFeatureViewController)
public:
    static constexpr std::uint64_t kContentMaxDimension = 1280;

    explicit QVVavezidoViewController(std::shared_ptr<QVSession> session,
                                      std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVVavezidoProcessor> featureProcessor() const;
    const std::shared_ptr<QVFeatureContentTransformationValidator>& validator() const { return validator_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Selects the content quad when nothing is selected (on appearance, and after the quad was
    // replaced).
    void selectContentQuadIfNeeded();
    std::vector<std::uint64_t> hiddenStateBarItems() const override;

    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override;
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override;

    // The quad stays the processor's only object: selection changes nothing.
    void objectSelected(const std::shared_ptr<pf::Object>&) override {}
    void objectDeselected(const std::shared_ptr<pf::Object>&) override {}
    void objectTransformationBegan() override;
    void objectTransformed() override;
    void objectTransformationEnded() override;

    // Item handlers (called by key through the framework's dispatch).
    void ratioItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void ratioItemToggled(const std::shared_ptr<QVFeatureItem>& item);
    void colorSelected();
    void blurSelected();
    void patternItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemToggled(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemReset(const std::shared_ptr<QVFeatureItem>& item);
    void frameValueChangeBegan();
    void frameValueChangeEnded();
    // Rotations back to 0 and the pattern's suggested colour.
    void resetPattern();

    void colorPickerColorChangeBegan(QVColorPickerViewController& picker) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;
    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;

    static void describe(pf::ClassDescription<QVVavezidoViewController>& d);

    // The canvas texture the processor renders: what the canvas shows and what accepting hands on.
    const std::shared_ptr<MVTexture>& canvasTexture() const { return canvasTexture_; }
    // Accepting hands on the canvas (processed once more), not the photo-sized texture of the base.
    void acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) override;

protected:
    void setupImageProcessorObservers() override;
    // Shows the texture on the canvas and makes it the feature's result.
    void replaceFeatureTextureWith(const std::shared_ptr<MVTexture>& texture);

private:
    void setNeedsDisplayContent();

    std::shared_ptr<QVFeatureContentTransformationValidator> validator_;
    std::shared_ptr<MVTexture> canvasTexture_;
    pf::Observation outputObservation_;
    pf::Observation selectionObservation_;
};
