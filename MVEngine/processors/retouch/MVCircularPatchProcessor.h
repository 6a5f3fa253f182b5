#pragma once

#include <memory>
#include <vector>

#include "MVEngine/drawers/MVCircularPatchDrawer.h"
#include "MVEngine/processors/framework/MVOneShotBaseImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "platform/graphics/Point.h"

class MVCircularMeshModel;
class MVProgramFactory;

// A bounded property of the processor that the circular patch drawer keeps and checks: the value,
// its setter and its minimum, maximum and default.
#define MV_CIRCULAR_PATCH_DRAWER_BOUNDED_PROPERTY(name, Name) \
public:                                                       \
    double name() const {                                     \
        return circularPatchDrawer_->name();                  \
    }                                                         \
    void set##Name(double value) {                            \
        circularPatchDrawer_->set##Name(value);               \
    }                                                         \
    double min##Name() const {                                \
        return circularPatchDrawer_->min##Name();             \
    }                                                         \
    double max##Name() const {                                \
        return circularPatchDrawer_->max##Name();             \
    }                                                         \
    double default##Name() const {                            \
        return circularPatchDrawer_->default##Name();         \
    }

// Repairs a disc of a photo from another disc of the same photo: draws the disc of `radius`
// around `targetCenter` into the output from the disc around `sourceCenter` (turned by minus
// `rotation`, mirrored by `flip`), blended in by per-vertex membrane colours computed on the CPU
// over the circular mesh:
//   patch: the rim difference target minus source, spread inward and smoothed, so that the source
//          plus the membrane meets the target along the rim;
//   heal:  the target's own rim colours spread inward, drawn over the target disc itself;
//   clone: no correction, only the coverage falling towards the rim.
// Coverage per ring comes from `featheringAlpha`. Only the target disc is drawn; every other output
// pixel keeps what the output held. Centres are in input pixels (x the column, y the row).
//
// Nothing derived is kept between runs: the membrane is rebuilt from the input at every draw.
class MVCircularPatchProcessor : public MVOneShotBaseImageProcessor {
    PF_CLASS(MVCircularPatchProcessor, MVOneShotBaseImageProcessor)

public:
    // Input and output must be present and of one size (parameter assertions).
    MVCircularPatchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // In input pixels. Bounded well inside the range where the drawer's single-precision geometry
    // still resolves whole pixels (2^24), so that rim points and the drawn squares stay finite.
    PF_BOUNDED_PROPERTY(double, radius, Radius, 0.0, 16777216.0, 0.0)
    // Softness of the patch's rim: larger fades from further inside.
    PF_BOUNDED_PROPERTY(double, featheringAlpha, FeatheringAlpha, 0.0, 1.0, 0.0)
    PF_PROPERTY(pf::Point, sourceCenter, SourceCenter)
    PF_PROPERTY(pf::Point, targetCenter, TargetCenter)

    // Kept, and range-checked, by the drawer.
    MV_CIRCULAR_PATCH_DRAWER_BOUNDED_PROPERTY(alpha, Alpha)
    MV_CIRCULAR_PATCH_DRAWER_BOUNDED_PROPERTY(smoothingAlpha, SmoothingAlpha)
    MV_CIRCULAR_PATCH_DRAWER_BOUNDED_PROPERTY(rotation, Rotation)
    bool flip() const { return circularPatchDrawer_->flip(); }
    void setFlip(bool flip) { circularPatchDrawer_->setFlip(flip); }
    std::uint64_t circularPatchMode() const { return circularPatchDrawer_->circularPatchMode(); }
    void setCircularPatchMode(std::uint64_t mode) { circularPatchDrawer_->setCircularPatchMode(mode); }

    // Builds the membrane and draws the target square from the source square (heal: from itself).
    void drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) override;
    // The output inside the rectangle as process() leaves it: the membrane built anew and the
    // patch drawn where process() draws it, clipped to the rectangle.
    void processInRect(const cv::Rect2d& rect) override;
    // The patch as process() draws it, placed so that `outputRect` of the output fills the bound
    // framebuffer; the rest of the framebuffer keeps what it holds.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // Sets `sourceCenter` to the candidate whose rim, sampled with the current radius, rotation and
    // flip, is nearest in colour to the target's rim; the earliest wins among equals, and a NaN
    // error never wins. An empty list, or one where no candidate has a finite error, fails an
    // assertion and leaves `sourceCenter` as it was.
    void setBestSourceCenterForCenters(const std::vector<pf::Point>& sourceCenters);

    const std::shared_ptr<MVCircularMeshModel>& model() const;
    // The square of side 2 `radius` around the point.
    cv::Rect2d rectFromCenter(pf::Point center) const;

    // The steps of building the membrane, each changing the list (one colour per mesh vertex) in
    // place.
    void updateDrawerColors();
    void updateMembraneColors(std::vector<MVVector4>& colors) const;
    void updateMembraneBoundaryColors(std::vector<MVVector4>& colors) const;
    void updatePatchMembraneColors(std::vector<MVVector4>& colors,
                                   const std::vector<MVVector2>& boundaryVertices) const;
    void updateHealMembraneColors(std::vector<MVVector4>& colors, const std::vector<MVVector2>& boundaryVertices) const;
    void updateCloneMembraneColors(std::vector<MVVector4>& colors) const;
    // Each ring vertex takes the mean of its three children in the ring outside it, from the rim
    // inwards.
    void updateMembraneInternalColors(std::vector<MVVector4>& colors) const;
    // Five passes of a three-tap mean around each inner ring, the centre the mean of the first
    // ring; every alpha becomes 1.
    void smoothMembraneColors(std::vector<MVVector4>& colors) const;
    // A smooth step per ring from full coverage inside to 0.1 on the rim; `featheringAlpha` moves
    // where the fall begins from ring 6 to ring 1.
    void updateMembraneColorsAlpha(std::vector<MVVector4>& colors) const;

    // The input's pixels at the unit-disc vertices scaled by `radius` around the centre; the null
    // colour (NaNs) for a point that is not a finite number in single precision.
    std::vector<MVVector4> colorUsingVertices(const std::vector<MVVector2>& vertices, pf::Point center) const;
    // The same with the offsets mirrored (flip) and turned by minus `rotation`, where the drawer
    // samples the source disc.
    std::vector<MVVector4> colorUsingVerticesWithRotationAndFlip(const std::vector<MVVector2>& vertices,
                                                                 pf::Point center) const;
    // The mean Euclidean distance of red, green and blue over the target list (NaN when it is empty).
    static double boundaryErrorForBoundarySourceColors(const std::vector<MVVector4>& boundarySourceColors,
                                                       const std::vector<MVVector4>& boundaryTargetColors);

    const std::shared_ptr<MVCircularPatchDrawer>& circularPatchDrawer() const { return circularPatchDrawer_; }

protected:
    // For subclasses whose program comes from a factory of their own.
    MVCircularPatchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                             const std::shared_ptr<MVProgramFactory>& programFactory);

private:
    std::vector<MVVector4> pixelValuesAtPoints(const std::vector<cv::Point2d>& points) const;

    std::shared_ptr<MVCircularPatchDrawer> circularPatchDrawer_;
};
