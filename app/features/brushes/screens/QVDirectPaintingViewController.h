#pragma once

#include <memory>

#include "app/features/brushes/overlay/QVBrushOverlayModel.h"
#include "app/features/brushes/screens/QVBrushesBaseViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVBrushParameterAdjustModelListProvider;
class QVDirectPaintingProcessor;

// An object holding one brush overlay model for a screen's brush controls.
class QVBrushOverlayModelHolder : public pf::Object, public QVBrushOverlayModelProvider {
    PF_CLASS(QVBrushOverlayModelHolder, pf::Object)
public:
    explicit QVBrushOverlayModelHolder(std::shared_ptr<QVBrushOverlayModel> model)
        : QVBrushOverlayModelProvider(std::move(model)) {}
    static void describe(pf::ClassDescription<QVBrushOverlayModelHolder>& d) {
        qv_describeBrushOverlayModelProvider(d);
    }
};

// The brush screens that paint straight into the feature's output (doodle, effects brushes): the
// canvas is the feature texture, which starts as a copy of the input; the processor is a
// QVDirectPaintingProcessor over (input, feature texture), whose brush, eraser and preview brush
// the canvas paints with. It wires the brush controls: opening them points the sliders at the
// processor with the mappings of every brush of the "Brushes" strip and the overlay of the brush
// picked last (merged over the screen's overlay defaults); closing them returns to the painting
// tool item used last, or to "Tools.Brush" when none was picked yet.
//
// After a flatten the framework makes a new processor over the flattened input: it takes the old
// one's brush model and opacity, so the brush and its settings survive and the eraser restores
// the flattened image.
class QVDirectPaintingViewController : public QVBrushesBaseViewController {
    PF_CLASS(QVDirectPaintingViewController, QVBrushesBaseViewController)
public:
    explicit QVDirectPaintingViewController(std::shared_ptr<QVSession> session,
                                            std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::shared_ptr<QVDirectPaintingProcessor> directPaintingProcessor() const;

    // The input copied into the feature texture, which is returned.
    std::shared_ptr<MVTexture> createCanvasTexture() override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    // The new processor takes the old one's brush opacity and brush model.
    void configureProcessor(QVDirectPaintingProcessor& processor, const std::shared_ptr<QVDirectPaintingProcessor>& old);

    void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) override;
    void canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior& behavior,
                                                 const std::vector<std::shared_ptr<MVRotatedRect>>& rects) override;

    bool brushesItemSelected(const QVFeatureItemPtr& item) override;
    // The overlay defaults under the brush's partial model; the defaults without one.
    std::shared_ptr<QVBrushOverlayModel> brushOverlayModelUpdatedWithModel(
        const std::shared_ptr<QVBrushOverlayModel>& model);
    // "QVBrushOverlayDefaultModel" of the bundle, loaded once.
    virtual std::shared_ptr<QVBrushOverlayModel> defaultBrushOverlayModel();

    // The mappings of every brush item that has them, with the brush's identifier; made once.
    const std::shared_ptr<QVBrushParameterAdjustModelListProvider>& customAdjustModelProvider();
    // None until a brush item is picked.
    const std::shared_ptr<QVBrushOverlayModelHolder>& customBrushOverlayModelProvider() const {
        return customBrushOverlayModelProvider_;
    }
    const QVFeatureItemPtr& mostRecentlySelectedPaintingItem() const { return mostRecentlySelectedPaintingItem_; }
    // Observable, following "mostRecentlySelectedPaintingItem": false only after the eraser tool.
    bool brushControlAvailable() const;

    static void describe(pf::ClassDescription<QVDirectPaintingViewController>& d);

protected:
    void itemSelected(const QVFeatureItemPtr& item) override;
    void itemDeselected(const QVFeatureItemPtr& item) override;
    void brushControlItemCollectionSelected() override;
    void brushControlItemCollectionDeselected() override;
    // The painting tool to return to when the brush controls close.
    QVFeatureItemPtr paintingItemToRestore() const;
    // The first item of the "Brushes" strip, which the screens open with; none when the strip is
    // empty (every brush was left out as its tips are missing).
    QVFeatureItemPtr firstBrushItem() const;
    // The direct painting defaults with the bundle's overlay model of the name merged over them.
    std::shared_ptr<QVBrushOverlayModel> directPaintingDefaultsMergedWithModelNamed(const char* name);

private:
    void setMostRecentlySelectedPaintingItem(QVFeatureItemPtr item);

    std::shared_ptr<QVBrushParameterAdjustModelListProvider> customAdjustModelProvider_;
    std::shared_ptr<QVBrushOverlayModelHolder> customBrushOverlayModelProvider_;
    std::shared_ptr<QVBrushOverlayModel> defaultBrushOverlayModel_;
    QVFeatureItemPtr mostRecentlySelectedPaintingItem_;
};
