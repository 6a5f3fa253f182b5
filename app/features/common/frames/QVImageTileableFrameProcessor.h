#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <numbers>

#include <glm/mat2x2.hpp>

#include "app/features/common/frames/QVImageFrameProcessor.h"

// A frame layer whose base image and base mask repeat as tiles instead of being laid once: the
// tiles are turned by angle + additiveAngle, shifted by translation (in tiles) and sized so that
// defaultTileScaling (3) tiles times scalingFactor span the output's longer side, at the tile's
// own proportions. The frame processor uses it for a tileable pattern: angle and translation come
// from the pattern, additiveAngle from the user's quarter turns, scalingFactor from the user's
// pattern scale.
//
// Promises, besides those of QVImageFrameProcessor:
//   - base and base mask need sides that are powers of two (1 counts) instead of being square;
//   - no texture is copied to make it repeat: both are switched to GL_REPEAT for each run (whole,
//     partial or on screen) and get their filters and wrap mode back afterwards, also when the
//     run throws, since the pattern that lent them keeps using them;
//   - the tile scaling follows the output size at the time the image frame or the scaling
//     factor is set.
class QVImageTileableFrameProcessor : public QVImageFrameProcessor {
    PF_CLASS(QVImageTileableFrameProcessor, QVImageFrameProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("widthFactor", "color", "globalBaseMaskAlpha", "globalFrameMaskAlpha",
                                 kMVDeclaredBoundedKeys, "translation")

public:
    static constexpr double defaultTileScaling = 3;

    QVImageTileableFrameProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                  const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    PF_BOUNDED_PROPERTY(double, angle, Angle, -std::numbers::pi, std::numbers::pi, 0.0, setRotationUniform())
    PF_BOUNDED_PROPERTY(double, additiveAngle, AdditiveAngle, std::numeric_limits<double>::lowest(),
                        std::numeric_limits<double>::max(), 0.0, setRotationUniform())
    PF_BOUNDED_PROPERTY(double, scalingFactor, ScalingFactor, 0.1, std::numeric_limits<double>::max(), 1.0,
                        setScaleUniform())
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(MVVector2, translation, Translation, (MVVector2{0, 0}),
                                          writeUniform("translation", valueWithMVVector2(translation())))

    // With the default angle and translation.
    void setImageFrame(std::shared_ptr<QVImageFrame> imageFrame) override;
    // The base setImageFrame (with this class's checks), then the angle, the translation and the
    // scaling uniform.
    void setImageFrame(std::shared_ptr<QVImageFrame> imageFrame, double angle, MVVector2 translation);
    void assertBaseCorrectnessForImageFrame(const QVImageFrame& imageFrame) const override;

    // Tiles across the output's width and height at scaling factor 1: (3, 3h/w) for a landscape
    // output, (3w/h, 3) otherwise.
    MVVector2 scaling() const;
    // The rotation by `angle` taken in single precision: columns (cos, sin) and (-sin, cos).
    static glm::mat2 rotationMatrixForAngle(double angle);
    static bool isPowerOfTwo(cv::Size2d size);

    void process() override;
    void processInRect(const cv::Rect2d& rect) override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    // Runs the block with the base texture and base mask set to repeat, restoring them after.
    void setTexturesToRepeatAndExecute(const std::function<void()>& block);

private:
    void setRotationUniform();
    void setScaleUniform();
};
