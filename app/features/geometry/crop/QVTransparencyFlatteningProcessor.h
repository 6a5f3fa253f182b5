#pragma once

#include <memory>

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVVector.h"

MV_SHADER_HOLDER(QVTransparencyFlatteningProcessorFsh, sourceTexture, color, premultipliedInput);

// Flattens the transparent parts of an RGBA picture onto an opaque colour: every output pixel is
// the input composited "over" `color`, with alpha 1. One GPU pass.
//
// The input may be the output itself (`inplace`): the GPU processor base then draws from a working
// copy taken before the pass, so the pass never samples the texture it renders into and the
// program needs no flag for it.
// `premultipliedInput` says whether the input's colour is already multiplied by its alpha (the
// engine's textures are; a straight-colour input is multiplied in the shader).
class QVTransparencyFlatteningProcessor : public MVOneShotImageProcessor {
    PF_CLASS(QVTransparencyFlatteningProcessor, MVOneShotImageProcessor)

public:
    // Both textures must be given and have four components (parameter assertions "input",
    // "output", "input.pixelFormat.components == MVGLPixelComponentsRGBA" and the same for the
    // output).
    QVTransparencyFlatteningProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{0, 0, 0}),
                        setObjectForKeyedSubscript(valueWithMVVector3(this->color()), "color"))

    bool premultipliedInput() const { return premultipliedInput_; }
    void setPremultipliedInput(bool premultipliedInput);
    // Whether the input and the output were the same texture at creation.
    bool inplace() const { return inplace_; }

private:
    bool premultipliedInput_ = false;
    bool inplace_ = false;
};
