#pragma once

#include <memory>

#include "app/features/brushes/screens/QVBrushesBaseViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVSketchProcessor;

// The Sketch feature's screen: a brush screen over the sketch processor, driven by the bundle's
// "QVSketchFeatureModel". The canvas is one 16-bit float channel at half the photo's size (each
// side rounded up), neutral at 0.5: the darken and lighten brushes paint it below and above 0.5,
// and the clear item fills it with 0.5 again as one undoable step.
//  - "paperItemSelected:" puts the item's paper on the processor, upright; the paper in use chosen
//    again changes nothing; "paperItemToggled:" (the selected paper tapped again) turns it a
//    quarter, back to upright after 270°;
//  - "strokesItemSelected:" puts the item's stroke image on the processor, unless it is in use;
//  - "darkenSelected"/"lightenSelected" pick the item's brush (the base's brush memory), and their
//    deselection goes back to navigation.
// While a stroke is painted each change redraws straight to the screen; the feature texture is
// rendered once when the stroke ends. Sliders, presets, mask, undo, accept and reject are the
// feature screen base's.
class QVSketchViewController : public QVBrushesBaseViewController {
    PF_CLASS(QVSketchViewController, QVBrushesBaseViewController)
public:
    static constexpr float kNeutralCanvasValue = 0.5f;
    static constexpr double kCanvasScale = 0.5;

    explicit QVSketchViewController(std::shared_ptr<QVSession> session,
                                    std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    // The framework's build; then the first paper, which the framework's reset of the processor
    // took away again.
    void viewDidLoad() override;
    std::filesystem::path modelPlistPath() const override;
    void selectFirstPaper();
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    // The framework's reset (an undo to the very start among them) leaves the processor without a
    // paper, as at opening: the first paper goes back on, so the start looks as it did.
    void resetImageProcessor() override;
    std::shared_ptr<MVTexture> createCanvasTexture() override;
    std::shared_ptr<QVSketchProcessor> sketchProcessor() const;
    // The canvas size for an input: each side times 0.5, rounded up.
    static cv::Size canvasSizeForInputSize(cv::Size2d inputSize);

    void paperItemSelected(const QVFeatureItemPtr& item);
    void paperItemToggled(const QVFeatureItemPtr& item);
    void strokesItemSelected(const QVFeatureItemPtr& item);
    void darkenSelected();
    void darkenDeselected();
    void lightenSelected();
    void lightenDeselected();
    void clearBrushesSelected();

    void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) override;
    void canvasBehaviorStrokeStarted(QVCanvasBehavior& behavior) override;
    void canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior& behavior,
                                                 const std::vector<std::shared_ptr<MVRotatedRect>>& rects) override;
    void canvasBehaviorStrokeEnded(QVCanvasBehavior& behavior) override;

    static void describe(pf::ClassDescription<QVSketchViewController>& d);
};
