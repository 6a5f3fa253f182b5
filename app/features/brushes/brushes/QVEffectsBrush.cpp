#include "app/features/brushes/brushes/QVEffectsBrush.h"

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/painting/MVBrushVsh.h"
#include "app/features/brushes/brushes/QVEffectsBrushFsh.h"

std::shared_ptr<MVProgram> QVEffectsBrush::createProgram() {
    const auto context = MVGLContext::currentContext();
    MVAssert(context && context->supportedExtensions().contains(kFramebufferFetchExtension),
             "The effects brush reads its target through %s, which the current context does not offer",
             kFramebufferFetchExtension);
    return MVProgram::programWithSources(MVBrushVsh::source(), QVEffectsBrushFsh::source());
}

void QVEffectsBrush::updateProgramForCurrentProperties() {
    // The base brush's flow, opacity, intensity and dab state, without the texture brush's
    // "premultiplied", which this stage does not have.
    MVBrush::updateProgramForCurrentProperties();
    if (!program()) return;
    program()->setObjectForKeyedSubscript(pf::Value(blendMode_.value()), QVEffectsBrushFsh::blendMode());
    program()->setObjectForKeyedSubscript(pf::Value::fromStruct(tintColor()), QVEffectsBrushFsh::tintColor());
    program()->setObjectForKeyedSubscript(pf::Value(tinted()), QVEffectsBrushFsh::useTintColor());
}

MVRenderState QVEffectsBrush::dabRenderState() const {
    return MVRenderState::replace();
}

void QVEffectsBrush::setBlendMode(QVBrushBlendMode blendMode) {
    MVParameterAssert(blendMode.name().has_value(), "blendMode");
    if (blendMode == blendMode_) return;
    changeValue("blendMode", [&] { blendMode_ = blendMode; });
    updateProgramForCurrentProperties();
}
