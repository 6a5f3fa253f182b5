#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "app/features/geometry/crop/QVCropProcessor.h"
#include "platform/foundation/Result.h"

class MVPerspectiveProcessor;
class QVTransparencyFlatteningProcessor;

// The processor of the Crop and Skew screens: the crop model of QVCropProcessor over a picture
// that is first mirrored and turned by quarter turns (the engine crop processor, its crop not
// applied while editing), then straightened, tilted and bent by the engine perspective processor
// into `intermediateTexture`, and, when a colour for transparent areas is set, flattened onto it.
//
// The crop bounds are those of the transformed picture: its bounding box within the working
// picture, and `isPointInTexture` asks the perspective processor whether a point maps back into
// the photo, so resets and growth keep the rectangle on the picture.
//
// While editing the working picture has the turned input's size; the final pass (applyCrop set)
// renders at the photo's own pixel density, limited by the context's largest texture, and crops.
// A final pass that cannot make its textures is refused with an error (finishCrop) and leaves the
// editing state as it was.
//
// Main thread with the GL context current.
class QVCropAndPerspectiveProcessor : public QVCropProcessor, public MVScreenProcessing {
    PF_CLASS(QVCropAndPerspectiveProcessor, QVCropProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("flipHorizontal", "flipVertical", "rotations", "perspectiveHorizontal",
                                 "perspectiveVertical", "rotationAngle", "distortion", kMVBaseKeys)

public:
    // Mode 1 is Fill (the straightened picture fills the frame; only the turn may be set), any
    // other mode Fit.
    QVCropAndPerspectiveProcessor(std::shared_ptr<MVTexture> input, std::uint64_t mode);
    ~QVCropAndPerspectiveProcessor() override;

    static std::uint64_t perspectiveProcessorScaleModeFromMode(std::uint64_t mode);

    // ---- Processing ----
    void process() override;
    void processAndApplyCrop() override;
    void processWithoutApplyingCrop() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    // The accept pass: applyCrop on and one process. An error (a texture that cannot be made)
    // leaves applyCrop off and the editing pipeline rebuilt; nothing partial is handed out.
    pf::Status finishCrop();
    // The final pass's size for the current values (before the crop), limited by `maxTextureSize`.
    cv::Size2d finalPassSize(int maxTextureSize) const;

    // ---- Flips and turns: the perspective values follow the picture ----
    void flipHorizontally();
    void flipVertically();
    void rotateClockwise();
    void rotateCounterClockwise();

    // ---- Input model ----
    bool flipHorizontal() const;
    void setFlipHorizontal(bool flip);
    bool defaultFlipHorizontal() const { return false; }
    bool flipVertical() const;
    void setFlipVertical(bool flip);
    bool defaultFlipVertical() const { return false; }
    std::int64_t rotations() const;
    void setRotations(std::int64_t rotations);
    std::int64_t defaultRotations() const { return 0; }

    double perspectiveHorizontal() const;
    void setPerspectiveHorizontal(double value);
    double minPerspectiveHorizontal() const;
    double maxPerspectiveHorizontal() const;
    double defaultPerspectiveHorizontal() const;
    double perspectiveVertical() const;
    void setPerspectiveVertical(double value);
    double minPerspectiveVertical() const;
    double maxPerspectiveVertical() const;
    double defaultPerspectiveVertical() const;
    double rotationAngle() const;
    void setRotationAngle(double value);
    double minRotationAngle() const;
    double maxRotationAngle() const;
    double defaultRotationAngle() const;
    double distortion() const;
    void setDistortion(double value);
    double minDistortion() const;
    double maxDistortion() const;
    double defaultDistortion() const;
    // "%ld°" with the angle rounded to whole degrees.
    std::string presentableRotationAngle() const;

    // Three NaN components: no flattening.
    const MVVector3& colorForTransparentAreas() const { return colorForTransparentAreas_; }
    void setColorForTransparentAreas(MVVector3 color);

    // ---- Bounds of the transformed picture ----
    pf::Size size() const override;
    double minTop() const override;
    double minLeft() const override;
    double maxRight() const override;
    double maxBottom() const override;
    bool isPointInTexture(pf::Point point) const override;
    void resetCropRectangle() override;
    pf::Point centerOfMass() const;

    // ---- State ----
    std::uint64_t scaleMode() const { return scaleMode_; }
    const std::shared_ptr<MVPerspectiveProcessor>& perspectiveProcessor() const { return perspectiveProcessor_; }
    const std::shared_ptr<MVTexture>& intermediateTexture() const { return intermediateTexture_; }
    const std::shared_ptr<QVTransparencyFlatteningProcessor>& transparencyProcessor() const {
        return transparencyProcessor_;
    }

    // ---- Steps ----
    void createPerspectiveProcessorWithOutputSize(cv::Size2d size);
    void createIntermediateTextureWithSize(cv::Size2d size);
    std::shared_ptr<QVTransparencyFlatteningProcessor> createTransparencyProcessor() const;

private:
    void setWorkingOutput(std::shared_ptr<MVTexture> texture);
    void flattenIfNeeded();

    std::shared_ptr<MVPerspectiveProcessor> perspectiveProcessor_;
    std::shared_ptr<MVTexture> intermediateTexture_;
    std::shared_ptr<QVTransparencyFlatteningProcessor> transparencyProcessor_;
    // The engine crop processor of the last final pass, which cropped the full-resolution picture.
    std::shared_ptr<MVCropProcessor> finalCropProcessor_;
    std::uint64_t scaleMode_ = 0;
    MVVector3 colorForTransparentAreas_;

    PF_DETAIL_MEMBER(flips) {
        d.property("flipHorizontal", &pfSelf::flipHorizontal, &pfSelf::setFlipHorizontal)
            .property("defaultFlipHorizontal", &pfSelf::defaultFlipHorizontal)
            .property("flipVertical", &pfSelf::flipVertical, &pfSelf::setFlipVertical)
            .property("defaultFlipVertical", &pfSelf::defaultFlipVertical)
            .property("rotations", &pfSelf::rotations, &pfSelf::setRotations)
            .property("defaultRotations", &pfSelf::defaultRotations);
    }
    PF_DETAIL_MEMBER(perspective) {
        d.property("perspectiveHorizontal", &pfSelf::perspectiveHorizontal, &pfSelf::setPerspectiveHorizontal)
            .property("minPerspectiveHorizontal", &pfSelf::minPerspectiveHorizontal)
            .property("maxPerspectiveHorizontal", &pfSelf::maxPerspectiveHorizontal)
            .property("defaultPerspectiveHorizontal", &pfSelf::defaultPerspectiveHorizontal)
            .property("perspectiveVertical", &pfSelf::perspectiveVertical, &pfSelf::setPerspectiveVertical)
            .property("minPerspectiveVertical", &pfSelf::minPerspectiveVertical)
            .property("maxPerspectiveVertical", &pfSelf::maxPerspectiveVertical)
            .property("defaultPerspectiveVertical", &pfSelf::defaultPerspectiveVertical)
            .property("rotationAngle", &pfSelf::rotationAngle, &pfSelf::setRotationAngle)
            .property("minRotationAngle", &pfSelf::minRotationAngle)
            .property("maxRotationAngle", &pfSelf::maxRotationAngle)
            .property("defaultRotationAngle", &pfSelf::defaultRotationAngle)
            .property("presentableRotationAngle", &pfSelf::presentableRotationAngle)
            .property("distortion", &pfSelf::distortion, &pfSelf::setDistortion)
            .property("minDistortion", &pfSelf::minDistortion)
            .property("maxDistortion", &pfSelf::maxDistortion)
            .property("defaultDistortion", &pfSelf::defaultDistortion);
    }
};
