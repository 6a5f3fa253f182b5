#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

class MVBrush;
class MVRandom;
class QVBrushColorDynamicsEffectModel;
class QVBrushModel;

// The base processor of the features that paint with brushes. It holds the brush and the eraser
// the canvas paints with and a generator whose seed seeds every brush it makes: a brush made from
// the same model, at any time, draws the same random sequence, so a stroke replays exactly. It
// has no input model; the brush state lives in the brushes and in the recorded canvas strokes.
// Main thread, with the application's GL context current (brushes make textures and programs).
class QVBrushesProcessor : public MVOneShotImageProcessor {
    PF_CLASS(QVBrushesProcessor, MVOneShotImageProcessor)
public:
    MV_INPUT_MODEL_PROPERTY_KEYS()

    // The one-shot base over the sources and textures, its program from the factory; then a
    // generator from the default injector.
    QVBrushesProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                       std::shared_ptr<MVTexture> sourceTexture, const UniformToTexture& auxiliaryTextures,
                       std::shared_ptr<MVTexture> output,
                       const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    const std::shared_ptr<MVBrush>& brush() const { return brush_; }
    void setBrush(std::shared_ptr<MVBrush> brush);
    const std::shared_ptr<MVBrush>& eraser() const { return eraser_; }
    void setEraser(std::shared_ptr<MVBrush> eraser) { eraser_ = std::move(eraser); }
    const std::shared_ptr<MVRandom>& random() const { return random_; }

    // `brush` becomes a brush made from the model. A model no brush can be made from (a tip image
    // that cannot be had) is refused with a logged error, and the current brush stays.
    virtual pf::Status configureBrushWithModel(const std::shared_ptr<QVBrushModel>& model);
    // A new brush of the model, drawing from a generator seeded with the processor's seed (not its
    // state), finished by applyModelToBrush. The model and its type must be given (parameter
    // assertions); a model the brush refuses is the error.
    pf::Result<std::shared_ptr<MVBrush>> brushWithModel(const std::shared_ptr<QVBrushModel>& model);
    // Runs on every brush just made: the colour dynamics effect gets its base colour texture.
    virtual void applyModelToBrush(const QVBrushModel& model, MVBrush& brush);
    // The texture a colour dynamics effect takes its base colour from, or none.
    virtual std::shared_ptr<MVTexture> baseColorTextureForColorDynamicsEffect(
        const std::shared_ptr<QVBrushColorDynamicsEffectModel>& effect) const;

    static void describe(pf::ClassDescription<QVBrushesProcessor>& d);

private:
    std::shared_ptr<MVBrush> brush_;
    std::shared_ptr<MVBrush> eraser_;
    std::shared_ptr<MVRandom> random_;
};
