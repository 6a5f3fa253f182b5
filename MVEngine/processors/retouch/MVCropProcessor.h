#pragma once

#include <cstdint>
#include <glm/mat2x2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <opencv2/core/types.hpp>

#include "MVEngine/drawers/MVCropDrawer.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVRect.h"
#include "platform/foundation/Result.h"

class MVTexture;

// Cuts an axis-aligned rectangle out of the input, turned by whole quarter turns and mirrored,
// into an output texture of the processor's own. Pixels are copied, never resampled: the input is
// sampled nearest-neighbour while it draws.
//
// Turns and flips accumulate in `transform` in the order they are made, each acting on the image
// as the output shows it at that moment; the crop region stays fixed on the input, and
// cropRectangle() expresses it in whatever output frame the turns give. Runs on the thread whose
// GL context is current; the output's framebuffer comes from that context's pool.
class MVCropProcessor : public MVImageProcessor {
    PF_CLASS(MVCropProcessor, MVImageProcessor)

public:
    // The input must be given (parameter assertion).
    explicit MVCropProcessor(std::shared_ptr<MVTexture> input);

    // Draws the whole output anew from the input. The output texture is replaced only when the
    // needed size changes, so read outputTexture() again afterwards.
    void process() override;

    // The crop region in pixels of the output frame: the input's size, its sides swapped while the
    // number of quarter turns is odd. Regions reaching outside the image are taken as they are. A
    // region with a value that is not finite, or whose output would have a side longer than the
    // largest texture the current context makes, is refused with an error and the region stays.
    pf::Status setCropRectangle(const MVRect& rect);
    MVRect cropRectangle();

    std::int64_t rotations() const { return rotations_; }
    // Clockwise quarter turns as seen on screen; any integer (negative turns counter-clockwise).
    void setRotations(std::int64_t rotations);
    bool flipHorizontal() const { return flipHorizontal_; }
    void setFlipHorizontal(bool flipHorizontal);
    bool flipVertical() const { return flipVertical_; }
    void setFlipVertical(bool flipVertical);
    // Whether process() crops, or draws the whole turned and mirrored input.
    bool applyCrop() const { return applyCrop_; }
    void setApplyCrop(bool applyCrop) { applyCrop_ = applyCrop; }

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    // Empty until the first process().
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    const std::shared_ptr<MVCropDrawer>& drawer() const { return drawer_; }
    // From centred normalised input coordinates to centred normalised output coordinates; a
    // product of quarter turns and mirrors, whose inverse is its transpose.
    const glm::mat2& transform() const { return transform_; }
    // The crop region's corners in normalised input coordinates, named after the output corner
    // each landed on when the region was set.
    const MVCropDrawerRect& normalizedCropRectangle() const { return normalizedCropRectangle_; }

    // --- The steps of processing and of the geometry, for subclasses and tests.
    void createDrawer();
    void prepareOutputTexture();
    // The region to draw in input pixels, its corners named after the output corners they go to.
    MVCropDrawerRect sourceRectangleForDrawer() const;
    // The whole input, its corners named after the output corners they go to.
    MVCropDrawerRect uncroppedSourceRectangle() const;
    cv::Size2d sizeForOutputTexture() const;
    cv::Size2d rotatedSize(cv::Size2d size) const;
    static MVCropDrawerRect transformRect(const glm::mat2& matrix, const MVCropDrawerRect& rect);
    static MVVector2 transformVector(const glm::mat2& matrix, MVVector2 vector);
    static glm::mat2 rotateMatrix(const glm::mat2& matrix, std::int64_t from, std::int64_t to);

private:
    // The stored region with its corners renamed after the output corners they reach under the
    // current transform.
    MVCropDrawerRect croppedSourceRectangle() const;
    // The unit square of the output mapped into the input by the inverse of the matrix.
    static MVCropDrawerRect unitSquareInInput(const glm::mat2& matrix);

    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    std::shared_ptr<MVCropDrawer> drawer_;
    glm::mat2 transform_{0.0f};
    MVCropDrawerRect normalizedCropRectangle_{};
    // The transform in force when the region was set: how its corners were named.
    glm::mat2 cropTransform_{1.0f};
    MVRect cachedCropRectangle_ = MVRect::fromRect(pf::Rect::null());
    // Zero never equals a transform, so the first read computes.
    glm::mat2 cachedTransform_{0.0f};
    // What the output was last drawn from, and the output's generation just after: while both
    // hold, the output is current and processing again draws nothing.
    struct LastDraw {
        std::weak_ptr<MVTexture> output;
        std::string outputGeneration;
        std::string inputGeneration;
        MVCropDrawerRect source;
    };
    std::optional<LastDraw> lastDraw_;
    bool applyCrop_ = false;
    bool flipHorizontal_ = false;
    bool flipVertical_ = false;
    std::int64_t rotations_ = 0;
};
