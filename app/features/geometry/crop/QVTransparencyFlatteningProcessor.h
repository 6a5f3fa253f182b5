#pragma once

#include <memory>

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVVector.h"

// sourceTexture: the picture. color: the opaque colour under it. premultipliedInput: whether the
// picture's colour is already multiplied by its alpha. colorUnderFramebuffer: the picture is in the
// target already; the pass gives the colour alone, which the draw blends under the target.
MV_SHADER_HOLDER(QVTransparencyFlatteningProcessorFsh, sourceTexture, color, premultipliedInput,
                 colorUnderFramebuffer);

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

    // The opaque colour the transparent parts are flattened onto.
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{0, 0, 0}),
                        setObjectForKeyedSubscript(valueWithMVVector3(this->color()), "color"))

    bool premultipliedInput() const { return premultipliedInput_; }
    void setPremultipliedInput(bool premultipliedInput);
    // The screen pass flattens what the bound framebuffer holds (a picture drawn there before):
    // the colour is blended under it ("destination over"), so nothing is sampled from the target
    // and the input texture is not read.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // Whether the input and the output were the same texture at creation.
    bool inplace() const { return inplace_; }

private:
    bool premultipliedInput_ = false;
    bool inplace_ = false;
};
