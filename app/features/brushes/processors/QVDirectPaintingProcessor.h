#pragma once

#include <array>
#include <memory>

#include "MVKit/MVVector.h"
#include "app/features/brushes/controls/QVBrushControlTarget.h"
#include "app/features/brushes/controls/QVBrushControlValues.h"
#include "app/features/brushes/processors/QVBrushesProcessor.h"

class MVEdgeAvoidingBrush;
class MVRoundBrush;

// The processor of the direct painting screens (doodle, effects brushes). It paints nothing
// itself: the screen's canvas behaviour paints with its brush straight into the processor's
// output, which is also its source, so process and processInRect do nothing. It makes and keeps
// the brushes: the painting brush, an eraser that paints the feature's input back (a history
// brush over `realInputTexture`), and a preview brush of the same model tinted in the Brushes
// colour. As the brush sliders' target it reads and changes size, spacing, flow, hardness, sigma
// and opacity of the painting brush; every value is computed from `brush` on each read, so a
// new brush ("brush" is observable) refreshes every slider bound to it.
class QVDirectPaintingProcessor : public QVBrushesProcessor,
                                  public QVBrushControlTarget,
                                  public QVBrushControlValues<QVDirectPaintingProcessor>,
                                  public QVVisualizableBrushProvider {
    PF_CLASS(QVDirectPaintingProcessor, QVBrushesProcessor)
public:
    // Both textures must be given (parameter assertions).
    QVDirectPaintingProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    void process() override {}
    void processInRect(const cv::Rect2d&) override {}

    const std::shared_ptr<MVTexture>& realInputTexture() const { return realInputTexture_; }
    std::shared_ptr<MVBrush> visualizableBrush() const override { return visualizableBrush_; }

    // `brush` and `visualizableBrush` from the model; a texture brush's preview shares its tips.
    pf::Status configureBrushWithModel(const std::shared_ptr<QVBrushModel>& model) override;
    // The base's, then an eraser model's brush restores from `realInputTexture`.
    void applyModelToBrush(const QVBrushModel& model, MVBrush& brush) override;
    std::shared_ptr<MVTexture> baseColorTextureForColorDynamicsEffect(
        const std::shared_ptr<QVBrushColorDynamicsEffectModel>& effect) const override;
    // The model with the Brushes category's colour and without tip names, of the model's class;
    // none when it cannot be read back.
    static std::shared_ptr<QVBrushModel> visualizableBrushModelFromModel(const QVBrushModel& model);

    std::shared_ptr<MVRoundBrush> roundBrush() const;
    std::shared_ptr<MVRoundBrush> roundVisualizableBrush() const;
    std::shared_ptr<MVEdgeAvoidingBrush> edgeAvoidingBrush() const;
    std::shared_ptr<MVEdgeAvoidingBrush> edgeAvoidingVisualizableBrush() const;

    // QVBrushControlTarget: the model goes to the brush, its preview form to the preview brush.
    void applyModel(const std::shared_ptr<pf::Model>& model) override;
    std::shared_ptr<pf::Model> initialBrushModel() const override;
    std::shared_ptr<pf::Model> currentBrushModel() const override;

    // Size, spacing, flow, hardness and sigma (QVBrushControlValues) are the painting brush's;
    // without a round brush hardness reads 0 in [0, 1] and setting it changes nothing, and the
    // same for sigma without an edge-avoiding brush.

    // The painting brush's flow as a fraction of its flow range; setting it (in [0, 1], parameter
    // assertions) moves only the painting brush's flow.
    double brushOpacity() const;
    void setBrushOpacity(double value);
    static constexpr double minBrushOpacity() { return 0; }
    static constexpr double maxBrushOpacity() { return 1; }
    static constexpr double defaultBrushOpacity() { return 1; }
    MVVector4 brushColor() const;

    static void describe(pf::ClassDescription<QVDirectPaintingProcessor>& d);

private:
    friend class QVBrushControlValues<QVDirectPaintingProcessor>;
    // What the brush control values read and set.
    std::shared_ptr<MVBrush> controlledBrush() const { return brush(); }
    std::shared_ptr<MVRoundBrush> controlledRoundBrush() const { return roundBrush(); }
    std::shared_ptr<MVEdgeAvoidingBrush> controlledEdgeAvoidingBrush() const { return edgeAvoidingBrush(); }
    // Size, spacing and flow on both brushes; hardness only with a round brush, and on round
    // brushes alone; sigma only with an edge-avoiding brush, on edge-avoiding brushes alone.
    void setBrushControlValue(const char* key, double value);

    void createBrush();
    void createEraser();
    // Sets the value by key on the painting brush and, when there is one, the preview brush.
    void setOnBothBrushes(const char* key, double value, bool roundOnly = false, bool edgeAvoidingOnly = false);

    std::shared_ptr<MVTexture> realInputTexture_;
    std::shared_ptr<MVBrush> visualizableBrush_;
    // The set flags of size, spacing, flow, hardness, sigma and opacity.
    std::array<bool, 6> valueSet_{};
};
