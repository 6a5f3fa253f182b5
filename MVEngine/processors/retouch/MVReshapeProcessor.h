#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>
#include <string>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "platform/foundation/Result.h"

class MVFbo;
class MVMeshProcessor;
class MVRectDrawer;
class MVTexture;

// A brush's size and strength: the diameter in units of the input's longer side, then the two
// strength terms the brush pass reads (the part of the radius at full strength and the strength
// there, both from 0 to 1).
struct MVReshapeBrushParams {
    double diameter = 0;
    double density = 0;
    double pressure = 0;
};

// What the brush pass does to the displacements it reaches; the values are what its program sees.
enum : std::uint64_t {
    MVReshapeModeReshape = 0,
    MVReshapeModeResize = 1,
    MVReshapeModeUnwarp = 2,
};

// The liquify engine: the input drawn through a coarse displacement mesh (a vertex every 8 input
// pixels) whose displacements brush operations change under a round brush: pushed along a drag,
// grown or shrunk about a point, or pulled back to rest. A freeze mask over the input (red 1 free,
// 0 frozen) limits where the mesh may move. The outermost ring of vertices never moves, so the
// image's border stays pinned.
//
// Brush operations rewrite only the small displacement texture; the image is drawn again only when
// the owner processes. Used on the thread and context that were current when it was made (its
// framebuffer over the displacements belongs to that context).
class MVReshapeProcessor : public MVImageProcessor, public MVPartialProcessing, public MVScreenProcessing {
    PF_CLASS(MVReshapeProcessor, MVImageProcessor)

public:
    // No freeze mask: the whole image may move.
    MVReshapeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);
    MVReshapeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                       std::shared_ptr<MVTexture> output);
    // The fragment source draws the warped image (it reads "sourceTexture" at vTexcoord). Source,
    // input and output must be given, in that order (parameter assertions); the mask may be empty.
    MVReshapeProcessor(const std::string& fragmentSource, std::shared_ptr<MVTexture> input,
                       std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output);

    // --- Brush operations: points and vectors in normalised input coordinates (0 to 1 across the
    // input's width and height); each changes the displacements at once, and only inside the box
    // the brush can reach. A value that is not finite, a negative diameter or a scale that is not
    // above 0 is refused with an error and changes nothing. Magnitudes are limited: the diameter
    // to 4 longer sides, the drag to one input side, the scale to 1/16 to 16; density and
    // pressure to 0 to 1. So that the mesh never folds, each operation is further cut to the
    // amount at which its own map still stretches every direction by at least 1/4 (a drag along
    // its steepest falloff, a growth across the brush's rim, a shrink at its centre), and then, as
    // the mesh's triangles stand after earlier operations, to the pressure at which each of them
    // keeps at least a quarter of its area (the operation is undone if the stored result still
    // squeezes one to less than 1/16).
    // Moves what lies under the brush along the drag.
    pf::Status reshapeWithCenter(cv::Point2d center, cv::Point2d direction, const MVReshapeBrushParams& brushParams);
    // Grows what lies under the brush about its centre by `scale` above 1, shrinks it below 1;
    // `scale` and 1 / `scale` work the same amount in opposite ways.
    pf::Status resizeWithCenter(cv::Point2d center, double scale, const MVReshapeBrushParams& brushParams);
    // Pulls the mesh under the brush back towards rest.
    pf::Status unwarpWithCenter(cv::Point2d center, const MVReshapeBrushParams& brushParams);
    // Every displacement back to zero.
    void resetMesh();
    // The displacements become a copy of `mesh` (a texture of the mesh texture's size and format,
    // parameter assertion), and the bounds kept per tile are measured from it, so that later brush
    // operations reach every vertex whose content the copy moved under them.
    void replaceMeshWithTexture(const std::shared_ptr<MVTexture>& mesh);

    // Clears the output to transparent black, then draws the warped input into it, so what the
    // warped mesh no longer covers is empty.
    void process() override;
    // The output inside the rectangle as process() leaves it: cleared, then the warped input
    // drawn, both clipped to the rectangle.
    void processInRect(const cv::Rect2d& rect) override;
    // Draws over what the bound framebuffer holds, clearing nothing.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    const std::shared_ptr<MVMeshProcessor>& meshProcessor() const { return meshProcessor_; }
    const std::shared_ptr<MVTexture>& maskTexture() const { return maskTexture_; }
    const std::shared_ptr<MVFbo>& meshFbo() const { return meshFbo_; }
    const std::shared_ptr<MVRectDrawer>& adjustmentDrawer() const { return adjustmentDrawer_; }
    const std::shared_ptr<MVTexture>& inputTexture() const;
    const std::shared_ptr<MVTexture>& outputTexture() const;
    cv::Size2d inputSize() const;
    cv::Size2d outputSize() const;
    const std::shared_ptr<MVTexture>& meshDisplacementTexture() const;
    // The input's size over its longer side: multiplying a normalised point by it measures the point
    // in units of the longer side.
    cv::Size2d aspectFactor() const;

    // One vertex per 8 pixels, rounded up, plus the closing row and column.
    static cv::Size2d meshTextureSizeForInput(const std::shared_ptr<MVTexture>& input);
    // A 1 × 1 mask, free everywhere, sampled nearest.
    static std::shared_ptr<MVTexture> defaultMaskTexture();
    // The brush pass maps scales so that s and 1 / s give opposite values: s - 1 above 1,
    // -(1 / s - 1) below.
    static double mappedScale(double scale);
    // The largest drag length (in units of the longer side) and the largest mapped growth amount
    // at which one pass of a brush of the size and strength keeps the mesh's triangles from
    // folding: every direction keeps at least 1/4 of its length.
    double maximalDragForBrush(const MVReshapeBrushParams& brushParams) const;
    double maximalGrowthForBrush(const MVReshapeBrushParams& brushParams) const;
    // The largest shrinking amount (the size of a negative mapped scale) at which one pass of a
    // brush of the strength keeps every direction at least 1/4 of its length: a shrink squeezes
    // most at the centre, where the strength is full and the map scales by 1 / (1 + amount × pressure).
    double maximalShrinkForBrush(const MVReshapeBrushParams& brushParams) const;
    // The steepest change of strength per unit of the longer side that the mesh's triangles can
    // see: a jump from full strength to none between neighbouring vertices.
    double steepestStepBetweenVertices() const;
    // A bound on the displacements' components, in normalised input units, kept per tile of 16 × 16
    // vertices: it grows where brush operations reach and returns to 0 with resetMesh(). The
    // largest of them.
    double displacementBound() const;
    // The mesh texels a brush about the centre (normalised input units) may change, within the
    // pinned border: the vertices whose content, moved by at most its tile's bound, can show under
    // the brush. Empty when it reaches none.
    cv::Rect2d meshBoxForBrush(cv::Point2d center, double diameter) const;

private:
    void createAdjustmentDrawer();
    void adjustMeshWithMode(std::uint64_t mode, cv::Point2d center, const MVReshapeBrushParams& brushParams);
    void prepareDrawerForMode(std::uint64_t mode, const MVReshapeBrushParams& brushParams);
    // After a brush pass over the mesh texels of the box: cuts the pass back where it would
    // squeeze a triangle of the mesh towards folding.
    void keepTrianglesUnfolded(const cv::Rect2d& box, const MVReshapeBrushParams& brushParams);
    // The mesh's raw texels as they were before the pass that just changed the texels of `changed`.
    cv::Mat& meshCopyBeforePass(const cv::Rect& changed);
    void setCenter(cv::Point2d center);
    // Calls the block with the texel range (first column, first row, past-the-end column and row)
    // of every tile the brush reaches, and the range of its vertices the brush can reach.
    void forEachReachedTile(
        cv::Point2d center, double diameter,
        const std::function<void(int tileColumn, int tileRow, const cv::Rect2d& texels)>& block) const;
    void growDisplacementBounds(cv::Point2d center, double diameter, double change);

    std::shared_ptr<MVMeshProcessor> meshProcessor_;
    std::shared_ptr<MVTexture> maskTexture_;
    std::shared_ptr<MVFbo> meshFbo_;
    std::shared_ptr<MVRectDrawer> adjustmentDrawer_;
    // The brush pass reads the displacements from this copy of them and writes the mesh texture,
    // so that no draw samples the texture it renders into.
    std::shared_ptr<MVTexture> previousMesh_;
    std::shared_ptr<MVFbo> previousMeshFbo_;
    std::shared_ptr<MVRectDrawer> copyDrawer_;
    std::shared_ptr<MVFbo> outputFbo_;
    // Per tile of the mesh: a bound on its displacements' components.
    cv::Mat1d displacementBounds_;
    // The mesh's raw texels after the last brush pass, read back only where that pass changed
    // them, and the mesh texture's generation then; and its generation before the pass under way.
    cv::Mat meshCopy_;
    std::string meshCopyGenerationID_;
    std::string previousMeshGenerationID_;
};
