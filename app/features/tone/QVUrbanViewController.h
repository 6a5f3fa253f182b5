#pragma once

#include <memory>
#include <vector>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/brushes/canvas/QVCanvasBehavior.h"

class MVBrush;
class QVUrbanProcessor;

// The urban feature's screen: a feature screen over the urban processor, driven by the bundle's
// "QVUrbanFeatureModel". Besides what the base gives (sliders, presets, the user's mask, undo,
// accept and reject) it owns the threshold mask: a one-byte texture of half the photo's size in
// each direction, mid grey (0.5) when the screen opens and after every clear. Two brush items
// paint it through a canvas behaviour (playback provider "UrbanCanvasBehavior") whose strokes and
// clears are steps of the screen's in-feature undo; "clearColorBrushes" clears it undoably. Its
// other handlers choose the blend mode ("blendingItemSelected:"), the texture
// ("textureItemSelected:", which also raises the opacity to 1) and turn the texture a quarter
// ("textureItemToggled:"); a choice that repeats the current value does nothing. Colour items
// set the processor's two colours; strokes and colour changes draw straight to the screen while
// they last, and the whole output is processed once when they end.
//
// Main thread only.
class QVUrbanViewController : public QVFeatureViewController, public QVCanvasBehaviorDelegate {
    PF_CLASS(QVUrbanViewController, QVFeatureViewController)
public:
    // The colour of a threshold mask that leaves the threshold as it is.
    static constexpr MVVector4 kThresholdMaskClearColor{0.5f, 0.5f, 0.5f, 1};
    static constexpr const char* kCanvasProviderName = "UrbanCanvasBehavior";

    explicit QVUrbanViewController(std::shared_ptr<QVSession> session,
                                   std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    // Over the processor input texture, the feature (output) texture, the threshold mask and the
    // user's mask.
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVUrbanProcessor> featureProcessor() const;
    void viewDidLoad() override;

    // The threshold mask, made on first use at ⌈w / 2⌉ × ⌈h / 2⌉ of the processor's input.
    const std::shared_ptr<MVTexture>& canvasTexture();
    const std::shared_ptr<QVCanvasBehavior>& canvasBehavior() const { return canvasBehavior_; }
    // The brush of the selected brush item; none while none is selected.
    const std::shared_ptr<MVBrush>& brush() const { return brush_; }
    void createCanvasBehavior();
    void createBrushForSelectedItem();

    // Item handlers.
    void brush1Selected();
    void brush1Deselected();
    void brush2Selected();
    void brush2Deselected();
    void clearColorBrushesSelected();
    void blendingItemSelected(const QVFeatureItemPtr& item);
    void textureItemSelected(const QVFeatureItemPtr& item);
    void textureItemToggled(const QVFeatureItemPtr& item);

    // QVCanvasBehaviorDelegate.
    std::shared_ptr<MVBrush> currentBrush() override { return brush_; }
    // A missing model or brush type is an error (conditions "model" and "model.brushType"); an
    // edge-avoiding brush avoids the photo's edges.
    pf::Result<std::shared_ptr<MVBrush>> brushWithModel(const std::shared_ptr<QVBrushModel>& model) override;
    void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) override;
    void canvasBehaviorStrokeStarted(QVCanvasBehavior& behavior) override;
    void canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior& behavior,
                                                 const std::vector<std::shared_ptr<MVRotatedRect>>& rects) override;
    void canvasBehaviorStrokeEnded(QVCanvasBehavior& behavior) override;
    // Both bases answer these; the threshold mask spans the whole photo.
    std::shared_ptr<MVRotatedRect> canvasRectInContentCoordinates() override { return nullptr; }
    std::optional<double> canvasZoomScale() override { return std::nullopt; }

    // QVColorPickerViewControllerDelegate.
    void colorPickerColorChangeBegan(QVColorPickerViewController& picker) override;
    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;

    static void describe(pf::ClassDescription<QVUrbanViewController>& d);

private:
    void brushSelected();
    void brushDeselected();

    std::shared_ptr<MVTexture> canvasTexture_;
    std::shared_ptr<QVCanvasBehavior> canvasBehavior_;
    std::shared_ptr<MVBrush> brush_;
};
