#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

// Draws an image with a mask tinted over it in one colour: where the mask (red) is 1 the image is
// mixed with the colour by the colour's alpha, where it is 0 the image stays; the image's alpha is
// kept (the image and the output premultiplied, the colour straight). The output may be the image
// itself: the pass then samples a working copy of it (MVGPUImageProcessor), of only the drawn
// rectangle in a partial update.
class MVMaskOverlayProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVMaskOverlayProcessor, MVOneShotImageProcessor)

public:
    MVMaskOverlayProcessor(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> mask,
                           std::shared_ptr<MVTexture> output);

    // Colour the mask is shown in over the image; its alpha is the overlay's weight.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector4, maskColor, MaskColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                                      (MVVector4{1, 0, 0, 0.5f}))

    // Whether the output is the image.
    bool inputOnFramebuffer() const { return inputOnFramebuffer_; }
    const std::shared_ptr<MVTexture>& image() const { return image_; }

protected:
    int samplingMargin() const override { return 1; }

private:
    std::shared_ptr<MVTexture> image_;
    bool inputOnFramebuffer_ = false;
};
