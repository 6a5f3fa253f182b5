#pragma once

#include <memory>

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVRect.h"
#include "MVKit/MVVector.h"

MV_SHADER_HOLDER(QVCropDarkOverlayProcessorFsh, sourceTexture, cropRectangle, outsideColor, inputOnFramebuffer);

// Previews a crop: covers the picture outside the crop rectangle with `outsideColor` at its alpha
// (black at 0.5 by default) and leaves the inside as it is.
//
// With `inputOnFramebuffer` off the pass reads the picture from the input and writes the result.
// With it on the picture is already in the target (an in-place pass, or the screen after the
// canvas drew the picture): the pass draws only the cover and blends it over the target with
// premultiplied source-over, so it never reads the texture it draws into. An in-place process()
// switches it on for the pass.
class QVCropDarkOverlayProcessor : public MVOneShotImageProcessor {
    PF_CLASS(QVCropDarkOverlayProcessor, MVOneShotImageProcessor)

public:
    // The output may be the input itself.
    QVCropDarkOverlayProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    void process() override;

    // In input pixels, stored as given; the uniform takes the standardised rectangle.
    const MVRect& cropRectangle() const { return cropRectangle_; }
    void setCropRectangle(const MVRect& rect);
    // The uniform "cropRectangle" for a rectangle over an input of `inputSize`.
    static MVVector4 normalizedCropRectangle(const MVRect& rect, cv::Size2d inputSize);

    // Colour laid over the picture outside the crop rectangle, at its alpha.
    PF_BOUNDED_PROPERTY(MVVector4, outsideColor, OutsideColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{0, 0, 0, 0.5f}),
                        setObjectForKeyedSubscript(valueWithMVVector4(this->outsideColor()), "outsideColor"))
    double outsideOpacity() const { return outsideColor().w; }
    // Replaces the alpha of the colour only (range checked as the colour is).
    void setOutsideOpacity(double opacity);

    bool inputOnFramebuffer() const { return inputOnFramebuffer_; }
    void setInputOnFramebuffer(bool inputOnFramebuffer);

private:
    MVRect cropRectangle_;
    bool inputOnFramebuffer_ = false;
};
