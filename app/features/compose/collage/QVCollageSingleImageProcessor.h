#pragma once

#include <limits>
#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVVector.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/BoundedProperty.h"

class MVRectCopyProcessor;
class MVTexture;

// Draws one cell's photo into a copy of the collage: inside the cell (where the cell map holds the
// cell's key) the photo, placed by its translation, scaling and rotation over the background
// colour; everywhere else the input unchanged. The collage chains one per photo cell, each over
// the previous result.
//
// Placement: the photo's unscaled, unrotated rectangle has its top-left corner at imageTranslation;
// it is scaled by imageScaling and turned by imageRotation about that rectangle's centre.
//
// preprocess() draws the placed photo over the background colour into a texture of its own (the
// pass never samples what it draws into); the pass (QVCollageSingleImageFsh) then picks, per pixel,
// the input or that texture. Runs on the caller's thread with the textures' GL context.
class QVCollageSingleImageProcessor : public MVOneShotImageProcessor {
    PF_CLASS(QVCollageSingleImageProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("imageTranslation", kMVDeclaredKeys)
public:
    // Input and output must differ and input, output and cell map have one size (parameter
    // assertions "input != output", "input.size == output.size", "input.size == maskTexture.size").
    // The placed photo is drawn into `placedImage` when one is given (a texture with the output's
    // size and format, which a caller rendering many cells lends to each in turn), else into a
    // texture of the processor's own.
    QVCollageSingleImageProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> imageTexture,
                                  double imageMappingKey, double imageMappingKeyValidator,
                                  std::shared_ptr<MVTexture> maskTexture, std::shared_ptr<MVTexture> output,
                                  std::shared_ptr<MVTexture> placedImage = nullptr);
    ~QVCollageSingleImageProcessor() override;

    // Scale of the photo in its cell, about the photo's centre.
    PF_BOUNDED_PROPERTY(double, imageScaling, ImageScaling, 0.0, std::numeric_limits<double>::max(), 1.0, )
    // Turn of the photo in its cell about its centre, in radians; any value.
    PF_BOUNDED_PROPERTY(double, imageRotation, ImageRotation, std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::max(), 0.0, )
    // Colour of the cell behind the photo and of its veil.
    PF_BOUNDED_PROPERTY(MVVector3, backgroundColor, BackgroundColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{0, 0, 0}), writeColorUniform())
    // How far the cell is veiled in the background colour (0 the photo as it is).
    PF_BOUNDED_PROPERTY(double, alpha, Alpha, 0.0, 1.0, 0.0, writeAlphaUniform())
    // Set by the collage before each cell is drawn: no part of a stored step.
    MV_NOT_STORED(backgroundColor)
    MV_NOT_STORED(alpha)

    PF_PROPERTY(pf::Point, imageTranslation, ImageTranslation, 0, 0)
    pf::Point defaultImageTranslation() const { return {0, 0}; }

    const std::shared_ptr<MVTexture>& imageTexture() const { return imageTexture_; }
    void setImageTexture(std::shared_ptr<MVTexture> texture);
    double imageMappingKey() const { return imageMappingKey_; }
    double imageMappingKeyValidator() const { return imageMappingKeyValidator_; }

    void preprocess() override;

    static void describe(pf::ClassDescription<QVCollageSingleImageProcessor>& d);

private:
    void writeColorUniform();
    void writeAlphaUniform();
    void writeUniform(const char* name, const pf::Value& value) { setObjectForKeyedSubscript(value, name); }

    std::shared_ptr<MVTexture> imageTexture_;
    std::shared_ptr<MVTexture> placedImage_;
    std::shared_ptr<MVRectCopyProcessor> imageCopyProcessor_;
    double imageMappingKey_;
    double imageMappingKeyValidator_;
};
