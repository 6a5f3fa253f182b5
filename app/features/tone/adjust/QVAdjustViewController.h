#pragma once

#include <memory>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/brushes/touch/QVColorSamplingBehavior.h"
#include "app/features/tone/adjust/QVCurvesView.h"

class QVAdjustProcessor;

// The adjust feature's screen: a feature screen over the adjust processor, driven by the bundle's
// "QVAdjustFeatureModel". Sliders, presets, undo, accept, reject and the painted mask come from the
// feature screen base. It adds the pick-gray tool: while its item is selected, one finger dragged
// over the photo samples the unadjusted input and sets the white balance from it (each sample
// replacing the last), two fingers still pan and zoom, and one touch is one undo step under the
// text "Adjust.Pick Gray".
//
// The curve items ("Tools.Curves.All", ".Red", ".Green", ".Blue") show the tone-curve editor over
// the canvas (container 1, edge to edge with it) for that channel, with the histogram of the
// processed output behind the curve, and hide the state bar while it shows. Each added, moved or
// removed point is one undo step; while a point is dragged the canvas is processed straight to the
// screen, and the histogram is refreshed only by the full redraw after the drag.
class QVAdjustViewController : public QVFeatureViewController,
                               public QVColorSamplingBehaviorDelegate,
                               public QVCurvesViewDelegate {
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

    // --- Curves. activeCurve: 0 none, 1 all channels (grey), 2 red, 3 green, 4 blue.
    enum : unsigned { CurveNone = 0, CurveAll = 1, CurveRed = 2, CurveGreen = 3, CurveBlue = 4 };
    // Made on first use, hidden, over the canvas.
    const std::shared_ptr<QVCurvesView>& curvesView();
    unsigned activeCurve() const { return activeCurve_; }
    // A channel refreshes the histogram at once and shows that channel's points, curve and
    // histogram; 0 only stores it.
    void setActiveCurve(unsigned curve);
    void showCurves();
    // Hides the editor, shows the state bar and sets activeCurve to 0.
    void hideCurves();
    void updateCurvesView();
    void updateHistogramView();
    void updateHistogramValuesAndView();
    // Counts the output as the screen shows it.
    void processHistogram();
    // The points of the editor become the active channel's curve of the processor.
    void updateProcessorCurves();
    // The histogram is refreshed at the next redraw of the whole content.
    void setNeedsHistogramUpdate() { shouldUpdateHistogram_ = true; }
    bool shouldUpdateHistogram() const { return shouldUpdateHistogram_; }
    static bool isCurvesItem(const QVFeatureItemPtr& item);

    void allSelected() { curveSelected(CurveAll); }
    void redSelected() { curveSelected(CurveRed); }
    void greenSelected() { curveSelected(CurveGreen); }
    void blueSelected() { curveSelected(CurveBlue); }
    void curveDeselected();

    // "%@: Add point", "%@: Remove point" and "%@: Move point" with the features table's
    // "Adjust.Curves".
    static std::string playbackDescriptionForAddingPoint();
    static std::string playbackDescriptionForRemovingPoint();
    static std::string playbackDescriptionForMovingPoint();

    void mvViewUpdateContentInRect(MVView& view, const cv::Rect2d& rect) override;

    // QVCurvesViewDelegate.
    void curvesViewWillAddControlPoint(QVCurvesView& view) override;
    void curvesViewDidAddControlPoint(QVCurvesView& view) override;
    void curvesViewControlPointMovementBegan(QVCurvesView& view) override;
    void curvesViewControlPointMoved(QVCurvesView& view) override;
    void curvesViewControlPointMovementEnded(QVCurvesView& view) override;
    void curvesViewWillRemoveControlPoint(QVCurvesView& view) override;
    void curvesViewDidRemoveControlPoint(QVCurvesView& view) override;

    static void describe(pf::ClassDescription<QVAdjustViewController>& d);

    // A curves item resets the shown channel's curve to the default points.
    void itemReset(const QVFeatureItemPtr& item) override;

private:
    void curveSelected(unsigned curve);
    void beginCurvesTransaction(const std::string& undoDescription);
    void endCurvesTransaction(const std::string& redoDescription);

    std::shared_ptr<QVColorSamplingBehavior> colorSamplingBehavior_;
    std::shared_ptr<QVCurvesView> curvesView_;
    unsigned activeCurve_ = CurveNone;
    bool shouldUpdateHistogram_ = false;
};
