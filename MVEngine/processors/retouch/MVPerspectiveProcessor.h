#pragma once

#include <array>
#include <cstdint>
#include <glm/mat3x3.hpp>
#include <memory>
#include <opencv2/core/types.hpp>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

// How the transformed image is scaled into the output.
enum MVPerspectiveProcessorScaleMode : std::uint64_t {
    // The whole outline of the image fits inside the output.
    MVPerspectiveProcessorScaleModeFit = 0,
    // The image covers the whole output; only for an in-plane turn.
    MVPerspectiveProcessorScaleModeFill = 1,
};

// The outline of the input in normalised output coordinates: the images of its top-left,
// top-right, bottom-left and bottom-right corners, in that order.
struct MVTrapezoid2 {
    std::array<MVVector2, 4> corners{};
};

// Straightens a photo: tilts the image plane about the vertical axis (`horizontal`) and the
// horizontal axis (`vertical`), turns it in the image plane (`rotationAngle`, positive clockwise
// on screen), bends it with a radial lens distortion that keeps the corners in place
// (`distortion`), and scales and centres the result so that the image fits inside the output or,
// for a turn alone, fills it. The output is the caller's and may have any size; where it shows no
// image it is transparent.
//
// The model (matrices, scale, translation, outline) is consistent after construction and after
// every setter. Fill mode takes no tilt and no distortion: a setter that would make that
// combination fails its assertion before anything is stored, so the processor keeps its previous,
// consistent state.
class MVPerspectiveProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVPerspectiveProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("scaleMode", kMVDeclaredBoundedKeys)

public:
    // Neither texture may be missing (parameter assertions).
    MVPerspectiveProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, horizontal, Horizontal, -0.3141592653589793, 0.3141592653589793, 0.0)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, vertical, Vertical, -0.3141592653589793, 0.3141592653589793, 0.0)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, rotationAngle, RotationAngle, -0.5235987755982988, 0.5235987755982988,
                                      0.0)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, distortion, Distortion, -0.5, 0.5, 0.0)

    std::uint64_t scaleMode() const { return scaleMode_; }
    // Any value but Fill counts as Fit.
    void setScaleMode(std::uint64_t scaleMode);
    std::uint64_t defaultScaleMode() const { return MVPerspectiveProcessorScaleModeFit; }

    // The whole input model at once, as presets and history store it: the exact key set, values in
    // range and a combination that Fill mode takes. Anything else is an error and changes nothing;
    // a valid model is applied whatever the state before it and the order of its keys.
    pf::Status applyInputModel(const pf::Dictionary& model);
    // The same as applyInputModel, raising the parameter assertion for a model it refuses.
    void setInputModel(const pf::Dictionary& model) override;
    // Values that are each in range may still not fill the frame together in Fill mode.
    pf::Status checkStoredInputModel(const pf::Dictionary& model) const override;

    // --- The model.
    const glm::mat3& matrix() const { return matrix_; }
    const glm::mat3& inverseMatrix() const { return inverseMatrix_; }
    double scale() const { return scale_; }
    // In normalised output units.
    cv::Point2d translation() const { return translation_; }
    const MVTrapezoid2& trapezoid() const { return trapezoid_; }
    MVVector2 topLeft() const { return trapezoid_.corners[0]; }
    MVVector2 topRight() const { return trapezoid_.corners[1]; }
    MVVector2 bottomLeft() const { return trapezoid_.corners[2]; }
    MVVector2 bottomRight() const { return trapezoid_.corners[3]; }
    pf::Rect boundingRect() const { return boundingRectForTrapezoid(trapezoid_); }

    // The input point (normalised) that the output shows at the output point (normalised).
    pf::Point transformedPoint(pf::Point point) const;
    // Whether the output shows image content at the point: both coordinates of transformedPoint()
    // in [0, 1], bounds included.
    bool pointInTexture(pf::Point point) const;

    // --- The steps of the model, in the order updateModel() runs them.
    void updateModel();
    glm::mat3 matrixForCurrentProperties() const;
    // Uploads "perspective" only when a float of the matrix changed.
    void setMatrix(const glm::mat3& matrix);
    glm::mat3 inverseMatrixForCurrentProperties() const;
    void setInverseMatrix(const glm::mat3& matrix) { inverseMatrix_ = matrix; }
    double scaleForCurrentMatrix() const;
    cv::Point2d translationForCurrentMatrixAndScale() const;
    MVTrapezoid2 trapezoidForScale(double scale, cv::Point2d translation) const;
    void setTrapezoid(const MVTrapezoid2& trapezoid) { trapezoid_ = trapezoid; }
    static pf::Rect boundingRectForTrapezoid(const MVTrapezoid2& trapezoid);
    // `distortion` when negative, twice it otherwise.
    double mappedDistortion() const;
    MVVector2 scaleCompensationForCurrentDistortion() const;
    MVVector2 aspectFactor() const;

    // --- Drawing.
    void drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) override;
    // The rectangle of a texture of the given size that, stretched over the whole output, makes
    // the interpolated coordinate the centred output point the fragment program maps.
    cv::Rect2d sourceRectForSourceTextureSize(cv::Size2d size) const;
    cv::Rect2d sourceRectForFramebufferSize(cv::Size2d size, const cv::Rect2d& outputRect,
                                            cv::Size2d sourceTextureSize) const override;

private:
    // Whether Fill mode may hold these values: only a turn.
    static bool fillModeAllows(std::uint64_t scaleMode, double horizontal, double vertical, double distortion);
    // The assertion that guards Fill mode, run before a setter stores anything.
    void assertFillModeAllows(std::uint64_t scaleMode, double horizontal, double vertical, double distortion) const;
    void setupDrawerUniforms();
    void updateDistortionUniforms();
    static glm::mat3 matrixForAngles(double horizontal, double vertical, double rotationAngle, cv::Size2d size,
                                     bool inverse);

    glm::mat3 matrix_{1.0f};
    glm::mat3 inverseMatrix_{1.0f};
    bool matrixUploaded_ = false;
    double scale_ = 1;
    cv::Point2d translation_;
    MVTrapezoid2 trapezoid_;
    std::uint64_t scaleMode_ = MVPerspectiveProcessorScaleModeFit;
    PF_DETAIL_MEMBER(scaleMode) {
        d.field("scaleMode", &pfSelf::scaleMode, &pfSelf::setScaleMode)
            .property("defaultScaleMode", &pfSelf::defaultScaleMode);
    }
};
