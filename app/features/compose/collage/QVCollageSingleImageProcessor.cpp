/*
 * Draws one photo into one cell of a collage in two steps. preprocess first places the photo,
 * moved, scaled and rotated, over the background colour in a scratch texture; the shader pass then
 * mixes that texture into the input wherever the mask matches the cell's key. The scratch texture
 * is bound as an auxiliary texture at construction, so its contents may change between runs but
 * the texture itself stays the same.
 */
#include "app/features/compose/collage/QVCollageSingleImageProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/compose/collage/QVCollageSingleImageFsh.h"

QVCollageSingleImageProcessor::QVCollageSingleImageProcessor(std::shared_ptr<MVTexture> input,
                                                             std::shared_ptr<MVTexture> imageTexture,
                                                             double imageMappingKey, double imageMappingKeyValidator,
                                                             std::shared_ptr<MVTexture> maskTexture,
                                                             std::shared_ptr<MVTexture> output,
                                                             std::shared_ptr<MVTexture> placedImage)
    : MVOneShotImageProcessor(
          MVPassthroughShaderVsh::source(), QVCollageSingleImageFsh::source(),
          [&] {
              // The checks sit inside the initializer because the base constructor receives these
              // textures before the body runs. Input and output must differ, since the pass
              // samples one while writing the other, and equal sizes let one position address the
              // same pixel in collage and mask. The photo itself may have any size.
              MVParameterAssert(input && output && maskTexture && imageTexture);
              MVParameterAssert(input != output, "input != output");
              MVParameterAssert(input->size() == output->size(), "input.size == output.size");
              MVParameterAssert(input->size() == maskTexture->size(), "input.size == maskTexture.size");
              return input;
          }(),
          {{QVCollageSingleImageFsh::mask(), maskTexture},
           {QVCollageSingleImageFsh::imageTexture(),
            [&] {
                // A caller drawing several cells can lend one scratch texture to them all. It must
                // be neither input nor output, because preprocess clears it before the pass reads
                // the collage.
                if (!placedImage) return MVTexture::textureWithPropertiesOf(*output);
                MVParameterAssert(placedImage != output && placedImage != input, "placedImage is neither end");
                MVParameterAssert(placedImage->size() == output->size(), "placedImage.size == output.size");
                return placedImage;
            }()}},
          output),
      imageMappingKey_(imageMappingKey),
      imageMappingKeyValidator_(imageMappingKeyValidator) {
    // Read back from the base because the texture may have been created in the initializer above,
    // in which case the placedImage parameter is null.
    placedImage_ = auxiliaryTextures().at(QVCollageSingleImageFsh::imageTexture());
    imageTexture_ = std::move(imageTexture);
    resetInputModel();
    writeUniform(QVCollageSingleImageFsh::imageMappingKey(), pf::Value(imageMappingKey_));
    writeUniform(QVCollageSingleImageFsh::imageMappingKeyValidator(), pf::Value(imageMappingKeyValidator_));
    writeAlphaUniform();
    writeColorUniform();
}

QVCollageSingleImageProcessor::~QVCollageSingleImageProcessor() = default;

void QVCollageSingleImageProcessor::describe(pf::ClassDescription<QVCollageSingleImageProcessor>& d) {
    d.property("defaultImageTranslation", &QVCollageSingleImageProcessor::defaultImageTranslation);
}

// Has an effect only before the first preprocess, which builds the copy step from this texture and
// then keeps it.
void QVCollageSingleImageProcessor::setImageTexture(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture);
    imageTexture_ = std::move(texture);
}

void QVCollageSingleImageProcessor::writeColorUniform() {
    const MVVector3 c = backgroundColor();
    writeUniform(QVCollageSingleImageFsh::color(), valueWithMVVector3(c));
}

void QVCollageSingleImageProcessor::writeAlphaUniform() {
    writeUniform(QVCollageSingleImageFsh::alpha(), pf::Value(alpha()));
}

void QVCollageSingleImageProcessor::preprocess() {
    const MVVector3 c = backgroundColor();
    // Cleared on each run, since a lent texture may still hold another cell's photo. Where this
    // photo does not cover the cell, the opaque background colour shows.
    placedImage_->clearWithColor({c.x, c.y, c.z, 1});
    // The copy step serves the photo the processor had at its first run.
    if (!imageCopyProcessor_) imageCopyProcessor_ = std::make_shared<MVRectCopyProcessor>(imageTexture_, placedImage_);
    // The size comes from the copy step's own input, so the rectangle keeps the proportions of the
    // photo really being copied. A 400 by 300 photo at scaling 0.5 covers 200 by 150.
    const cv::Size2d size = imageCopyProcessor_->input()->size();
    imageCopyProcessor_->setOutputRect(MVRotatedRect::rectWithSize(pf::Size{size.width, size.height},
                                                                  imageTranslation(), imageScaling(), imageRotation()));
    imageCopyProcessor_->process();
    // Comes after the copy because the pass that follows samples the placed photo.
    MVOneShotImageProcessor::preprocess();
}
