/*
 * Turns brush models into brushes and keeps the one that paints. A model goes through
 * qv_brushWithRandom and then applyModelToBrush, a virtual step where subclasses add their own
 * textures. configureBrushWithModel calls setBrush with the finished brush, so observers of
 * "brush" are not told of one that is still being set up. The constructor must fill random_ first,
 * as brushWithModel reads its seed without a null check.
 */
#include "app/features/brushes/processors/QVBrushesProcessor.h"

#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVBrushColorDynamicsEffect.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "platform/runtime/Injector.h"

QVBrushesProcessor::QVBrushesProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                       std::shared_ptr<MVTexture> sourceTexture,
                                       const UniformToTexture& auxiliaryTextures, std::shared_ptr<MVTexture> output,
                                       const MVProgramFactory& factory)
    : MVOneShotImageProcessor(vertexSource, fragmentSource, std::move(sourceTexture), auxiliaryTextures,
                              std::move(output), factory) {
    // The injector may hand back no generator; a new one then stands in, so random_ is set before
    // a subclass constructor makes its first brush.
    random_ = pf::Injector::defaultInjector()->get<MVRandom>();
    if (!random_) random_ = MVRandom::random();
    resetInputModel();
}

void QVBrushesProcessor::setBrush(std::shared_ptr<MVBrush> brush) {
    changeValue("brush", [&] { brush_ = std::move(brush); });
}

pf::Status QVBrushesProcessor::configureBrushWithModel(const std::shared_ptr<QVBrushModel>& model) {
    auto made = brushWithModel(model);
    if (!made) {
        MVLogError("The brush %s cannot be made, the current brush stays: %s",
                   model->identifier().value_or("(no identifier)").c_str(),
                   made.error().localizedDescription().c_str());
        return made.error();
    }
    setBrush(std::move(made).value());
    return {};
}

pf::Result<std::shared_ptr<MVBrush>> QVBrushesProcessor::brushWithModel(const std::shared_ptr<QVBrushModel>& model) {
    // A model that cannot make a brush is refused by qv_brushWithRandom, before anything is made.
    auto brush = qv_brushWithRandom(MVRandom::randomWithSeed(random_->seed()), model);
    if (!brush) return brush.error();
    applyModelToBrush(*model, **brush);
    return brush;
}

void QVBrushesProcessor::applyModelToBrush(const QVBrushModel& model, MVBrush& brush) {
    // A brush without the effect is left alone. With the effect the texture is set even when it is
    // null, so a model without a base colour sets none.
    if (auto effect = brush.colorDynamicsEffect())
        effect->setBaseColorTexture(baseColorTextureForColorDynamicsEffect(model.colorDynamicsEffect()));
}

std::shared_ptr<MVTexture> QVBrushesProcessor::baseColorTextureForColorDynamicsEffect(
    const std::shared_ptr<QVBrushColorDynamicsEffectModel>& effect) const {
    if (!effect || !effect->baseColor()) return nullptr;
    switch (effect->baseColor()->value()) {
        case QVBrushColorDynamicsEffectBaseColorFromInputTexture: return inputTexture();
        // The current texture is the one being painted into, so the effect takes its colour from
        // what the output holds, not from the source.
        case QVBrushColorDynamicsEffectBaseColorFromCurrentTexture: return outputTexture();
        default: return nullptr;
    }
}

void QVBrushesProcessor::describe(pf::ClassDescription<QVBrushesProcessor>& d) {
    d.property("brush", [](const QVBrushesProcessor& p) { return p.brush(); });
    d.property("eraser", [](const QVBrushesProcessor& p) { return p.eraser(); });
}
