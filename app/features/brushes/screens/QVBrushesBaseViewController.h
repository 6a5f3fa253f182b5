#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/brushes/canvas/QVCanvasBehavior.h"
#include "platform/runtime/ClassDescription.h"

class MVBrush;
class MVTexture;
class QVBrushModel;
class QVBrushesProcessor;
class QVFeatureInteraction;

// The base of every screen that paints on the photo with brushes. It owns the canvas texture and
// the canvas behaviour that paints on it (one in-feature undo step per stroke, kept under
// "QVBrushesBaseCanvasBehavior"), keeps the tool mode (0 none, 1 brush, 2 eraser) and builds the
// brushes through its processor, a QVBrushesProcessor. It remembers the last state of every brush
// painted with, by the brush's identifier: picking a brush item again restores the size, flow and
// other settings the brush had when the user left it.
//
// While a tool is active the canvas paints with one finger (the canvas behaviour's interaction);
// with no tool it only pans and zooms ("interaction" follows "mode").
//
// Subclasses give the canvas texture (createCanvasTexture), the initial state of the canvas
// (canvasBehaviorResetToInitialState) and the screen's brush scale factor for pads. Nothing here
// knows which feature paints: the doodle, effects and sketch screens derive from it.
// Main thread only, with the application's GL context current.
class QVBrushesBaseViewController : public QVFeatureViewController, public QVCanvasBehaviorDelegate {
    PF_CLASS(QVBrushesBaseViewController, QVFeatureViewController)
public:
    static constexpr std::uint64_t kModeNone = 0;
    static constexpr std::uint64_t kModeBrush = 1;
    static constexpr std::uint64_t kModeEraser = 2;

    explicit QVBrushesBaseViewController(std::shared_ptr<QVSession> session,
                                         std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    // The framework's build, then the canvas behaviour, an empty brush memory and the navigation
    // interaction used while no tool is active.
    void viewDidLoad() override;

    // Made on first read by createCanvasTexture.
    const std::shared_ptr<MVTexture>& canvasTexture();
    const std::shared_ptr<QVCanvasBehavior>& canvasBehavior() const { return canvasBehavior_; }
    // Brush identifier to the last model of that brush painted with.
    const std::map<std::string, std::shared_ptr<QVBrushModel>>& currentBrushModels() const {
        return currentBrushModels_;
    }
    const std::shared_ptr<QVFeatureInteraction>& noBrushInteraction() const { return noBrushInteraction_; }
    std::uint64_t mode() const { return mode_; }
    // Observable as "mode".
    void setMode(std::uint64_t mode);
    std::shared_ptr<QVBrushesProcessor> featureProcessor() const;

    // The abstract canvas: raises in the base.
    virtual std::shared_ptr<MVTexture> createCanvasTexture();
    void createCanvasBehavior();
    void createNoBrushInteraction();
    // The mean of the width and height ratios of the feature's input to the canvas.
    double canvasToContentScalingFactor();

    // The canvas behaviour's painting interaction while a tool is active, else navigation only.
    std::shared_ptr<QVFeatureInteraction> defaultInteraction() const override;

    // QVCanvasBehaviorDelegate: the processor's eraser in mode 2, its brush in mode 1, none in mode
    // 0; replayed strokes build their brushes through the processor. The initial state is the
    // subclass's (the base raises).
    std::shared_ptr<MVBrush> currentBrush() override;
    pf::Result<std::shared_ptr<MVBrush>> brushWithModel(const std::shared_ptr<QVBrushModel>& model) override;
    void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) override;

    // Tool items "Tools.Brush" and "Tools.Erase".
    void brushSelected() { setMode(kModeBrush); }
    void brushDeselected() { setMode(kModeNone); }
    void eraseSelected() { setMode(kModeEraser); }
    void eraseDeselected() { setMode(kModeNone); }
    // A brush of the "Brushes" strip: the brush is picked, then the brush tool item is selected
    // when the model has one. False when the brush cannot be made and the current one stays.
    virtual bool brushesItemSelected(const QVFeatureItemPtr& item);
    // Saves the brush being left under its identifier, then gives the processor the item's brush:
    // its remembered state when the user painted with it before, else the item's model adjusted
    // to the screen. Mode 1. The item's value must be a brush wrapper (parameter assertion). A
    // brush that cannot be made leaves the current brush and mode (false).
    bool selectBrushForItem(const QVFeatureItemPtr& item);
    // The model as this screen paints it: on a pad a new model whose scale is the item's times
    // brushScaleFactor, clamped into the brush's scale range; elsewhere the model itself. The
    // model passed in is never changed, so picking the same brush again does not compound.
    std::shared_ptr<QVBrushModel> adjustedModel(const std::shared_ptr<QVBrushModel>& model) const;
    virtual double brushScaleFactor() const { return 1.0; }

    static void describe(pf::ClassDescription<QVBrushesBaseViewController>& d);

private:
    std::shared_ptr<MVTexture> canvasTexture_;
    std::shared_ptr<QVCanvasBehavior> canvasBehavior_;
    std::map<std::string, std::shared_ptr<QVBrushModel>> currentBrushModels_;
    std::shared_ptr<QVFeatureInteraction> noBrushInteraction_;
    std::uint64_t mode_ = kModeNone;
};
