#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"

class QVPaintingProcessor;

// The Painting feature's screen: a plain feature screen over the painting processor, driven by the
// bundle's "QVPaintingFeatureModel", with handlers for the items whose values are models:
//  - "surfaceItemSelected:" puts the item's canvas on the processor and resets the depth to half
//    its range; the canvas in use chosen again changes nothing;
//  - "styleItemSelected:" puts the item's stylization on the processor, unless it is the one in
//    use; "styleItemToggled:" (the selected style tapped again) steps the stroke mirroring to the
//    next of its four values, wrapping to none;
//  - the "canvasColor" colour item shows the colour picker; a drag in the picker sets the colour
//    and redraws the screen without a content update, and the end of the drag updates the content
//    once (one undo step, closed by the base).
// Sliders, presets, mask, undo, accept and reject are the feature screen base's.
class QVPaintingViewController : public QVFeatureViewController {
    PF_CLASS(QVPaintingViewController, QVFeatureViewController)
public:
    explicit QVPaintingViewController(std::shared_ptr<QVSession> session,
                                      std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVPaintingProcessor> featureProcessor() const;

    void surfaceItemSelected(const QVFeatureItemPtr& item);
    void styleItemSelected(const QVFeatureItemPtr& item);
    void styleItemToggled(const QVFeatureItemPtr& item);
    void canvasColorSelected();
    void canvasColorDeselected();

    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;

    static void describe(pf::ClassDescription<QVPaintingViewController>& d);
};
