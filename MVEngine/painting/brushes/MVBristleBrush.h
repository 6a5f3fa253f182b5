#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "MVEngine/painting/MVBrush.h"

// Where the bristles of a bristle brush lie: round shapes all around the centre, flat ones within
// 30 degrees of one axis; blunt, pointed or fanned out by the range of their distances.
enum MVBristleBrushShape : unsigned {
    MVBristleBrushShapeRoundBlunt = 0,
    MVBristleBrushShapeRoundPoint = 1,
    MVBristleBrushShapeRoundFan = 2,
    MVBristleBrushShapeFlatBlunt = 3,
    MVBristleBrushShapeFlatPoint = 4,
    MVBristleBrushShapeFlatFan = 5,
};

// A brush whose dab is a cluster of small soft spots, the bristles. The cluster is rendered on the
// GPU into the brush's own half-float mipmapped dab texture (every level drawn from the bristle
// rectangles, so small dabs keep separate bristles) at the first stroke start after the bristle
// properties changed; painting then stamps that texture like the base brush. The layout comes
// from a generator of its own seeded with 100 at every redraw, so equal properties give equal
// bristles and the brush's own random state is untouched.
class MVBristleBrush : public MVBrush {
    PF_CLASS(MVBristleBrush, MVBrush)
public:
    static void describe(pf::ClassDescription<MVBristleBrush>& d) {
        d.factory([] { return make<MVBristleBrush>(); });
    }

    // Setting a property to the value it holds changes nothing; another value marks the dab for a
    // redraw at the next stroke start.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(unsigned, bristles, Bristles, 2u, 30u, 5u)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, thickness, Thickness, 0.1, 2.0, 0.2)
    // Any value is taken; values past MVBristleBrushShapeFlatFan put every bristle at angle 0
    // within the blunt radii.
    unsigned shape() const { return shape_; }
    void setShape(unsigned shape);

private:
    PF_DETAIL_MEMBER(shape) { d.field("shape", &pfSelf::shape, &pfSelf::setShape); }

public:
    PF_PROPERTY(bool, shouldUpdateBrush, ShouldUpdateBrush, false)

    double defaultSpacing() const override { return 0.01; }

    void initWithRandom(std::shared_ptr<MVRandom> random) override;
    void setBristleBrushDefaults();
    // Nine levels of one half-float channel, 256 down to 1 pixels square, trilinear.
    std::shared_ptr<MVTexture> createTexture() override;
    std::vector<std::shared_ptr<MVFbo>> createBrushFbos();
    std::shared_ptr<MVRectDrawer> createBristleDrawer();
    void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) override;
    std::vector<std::string> adjustableProperties() const override;

    // Redraws every level of the dab texture from the current bristles.
    void updateBrushForCurrentProperties();
    // One square per bristle in level-0 pixels of the dab texture.
    MVRotatedRects bristlesForCurrentProperties() const;
    double randomAngleForCurrentShape(MVRandom& random) const;
    std::pair<double, double> radiusBoundsForCurrentShape() const;

    const std::vector<std::shared_ptr<MVFbo>>& brushFbos() const { return brushFbos_; }
    const std::shared_ptr<MVRectDrawer>& bristleDrawer() const { return bristleDrawer_; }
    // The Gaussian spot every bristle is drawn with (seven RGBA half-float levels, 64 down to 1).
    const std::shared_ptr<MVTexture>& bristleTexture() const { return bristleTexture_; }

    static constexpr std::uint64_t kBristleLayoutSeed = 100;

protected:
    MVBristleBrush() = default;

private:
    double bristleSide() const;

    unsigned shape_ = MVBristleBrushShapeRoundBlunt;
    std::vector<std::shared_ptr<MVFbo>> brushFbos_;
    std::shared_ptr<MVRectDrawer> bristleDrawer_;
    std::shared_ptr<MVTexture> bristleTexture_;
};
