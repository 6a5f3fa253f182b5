#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class MVTexture;

// The four bytes of a colour of components in [0, 1]: round(x × 255), halves away from zero, kept
// to the low eight bits.
cv::Vec4b MVVector4ToVec4b(MVVector4 color);

// One cell of a collage: its quad in collage pixels (origin top-left, y down), the photo it shows
// (a working-resolution texture and the asset it came from) or, when blank, a 1 × 1 texture of its
// colour, and the user's placement of the photo in the cell: the offset of the photo's centre from
// the centre of the cell's bounding rectangle, a scale in collage pixels per texture pixel, and a
// rotation in radians about the photo's own centre.
//
// A small mutable value: copies share the quad, texture and asset objects but not the placement.
// The collage processor keeps a pool of cells; every transformation step of a drag replaces a
// pool entry by a transformed copy. Cells snap by angle only: they have no snappable centre or
// vertices, and scaling reaches them through objectScaled (scale() is refused). Main thread only.
class QVCollageImageModel : public pf::Object, public QVSnappableObject, public QVSelectableObject {
    PF_CLASS(QVCollageImageModel, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // A filled cell whose scaling is its aspect-fill scaling. The asset adopts QVAsset (or is
    // empty for a cell whose photo has no source).
    QVCollageImageModel(std::shared_ptr<const MVQuad> containingQuad, std::shared_ptr<MVTexture> imageTexture,
                        std::shared_ptr<pf::Object> imageAsset, MVVector4 color);
    // A blank cell: a 1 × 1 texture of the colour, no asset. Needs a current GL context.
    QVCollageImageModel(std::shared_ptr<const MVQuad> containingQuad, MVVector4 color);
    // A copy of the other cell's quad, photo, colour, blank and switching flags and placement.
    explicit QVCollageImageModel(const QVCollageImageModel& other);
    QVCollageImageModel& operator=(const QVCollageImageModel&) = delete;

    static std::shared_ptr<QVCollageImageModel> make(std::shared_ptr<const MVQuad> containingQuad,
                                                     std::shared_ptr<MVTexture> imageTexture,
                                                     std::shared_ptr<pf::Object> imageAsset, MVVector4 color);
    static std::shared_ptr<QVCollageImageModel> makeBlank(std::shared_ptr<const MVQuad> containingQuad, MVVector4 color);

    // A new cell of the receiver's class.
    virtual std::shared_ptr<QVCollageImageModel> copy() const;

    // Scale of the photo in its cell, about the photo's centre.
    PF_BOUNDED_PROPERTY(double, scaling, Scaling, 0.0, std::numeric_limits<double>::max(), 1.0, )
    // Turn of the photo in its cell about its centre, in radians; any value.
    PF_BOUNDED_PROPERTY(double, rotation, Rotation, -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max(), 0.0, )

    const std::shared_ptr<const MVQuad>& containingQuad() const { return containingQuad_; }
    void setContainingQuad(std::shared_ptr<const MVQuad> quad) { containingQuad_ = std::move(quad); }
    const std::shared_ptr<MVTexture>& imageTexture() const { return imageTexture_; }
    void setImageTexture(std::shared_ptr<MVTexture> texture) { imageTexture_ = std::move(texture); }
    const std::shared_ptr<pf::Object>& imageAsset() const { return imageAsset_; }
    void setImageAsset(std::shared_ptr<pf::Object> asset) { imageAsset_ = std::move(asset); }
    bool isBlank() const { return isBlank_; }
    void setIsBlank(bool blank) { isBlank_ = blank; }
    MVVector4 color() const { return color_; }
    void setColor(MVVector4 color) { color_ = color; }
    bool isInSwitchingPositionsState() const { return isInSwitchingPositionsState_; }
    void setIsInSwitchingPositionsState(bool switching) { isInSwitchingPositionsState_ = switching; }
    pf::Point translationFromCenter() const { return translationFromCenter_; }
    void setTranslationFromCenter(pf::Point translation) { translationFromCenter_ = translation; }
    static pf::Point defaultTranslationFromCenter() { return {0, 0}; }

    // Shows the photo: resets the placement and takes the aspect-fill scaling; no longer blank.
    void replaceImageTexture(std::shared_ptr<MVTexture> texture, std::shared_ptr<pf::Object> asset);
    // Back to a blank cell of the present colour in the quad, with the default placement (scaling 1).
    void resetToBlankWithContainingQuad(std::shared_ptr<const MVQuad> quad);
    // Zero offset, scaling 1, rotation 0.
    void resetTransform();
    // Nothing when every corner of the quad is within 0.1 pixels of the present one's. Otherwise
    // stores it; with `reset`, the placement goes back to the default with the aspect-fill scaling.
    void setContainingQuad(std::shared_ptr<const MVQuad> quad, bool reset);

    // The smaller of the two scales at which the photo covers the cell's bounding rectangle with a
    // whole number of pixels along one axis; 0 without a texture.
    double aspectFillScaling() const;
    // scaling ÷ aspectFillScaling (1: the photo just fills the cell); 0 when either is not positive.
    double scalingInCell() const;

    // Selectable.
    bool containsPoint(pf::Point point) const override;
    bool noAutomaticSelectionUponInsertion() const override { return noAutomaticSelection_; }
    void setNoAutomaticSelectionUponInsertion(bool value) override { noAutomaticSelection_ = value; }

    // Copying and snapping.
    std::shared_ptr<pf::Object> transformableCopy() const override { return copy(); }
    std::shared_ptr<pf::Object> snappableCopy() const override { return copy(); }
    bool snappingAllowed() const override { return true; }
    // The negated rotation in [0, 2π).
    double snappableAngle() const override;
    // Refused (abstract-method failure): cells snap by angle only.
    pf::Point snappableCenter() const override;
    std::vector<pf::Point> snappableVertices() const override;

    // Transformations: the photo turns about its own centre whatever the point; scale() is refused.
    void translate(pf::Point translation) override;
    void scale(double factor, pf::Point aroundPoint) override;
    void rotateByAngle(double angle, pf::Point aroundPoint) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectRotated(double angle, pf::Point location) override;
    void objectScaled(double factor, pf::Point location) override;

    static void describe(pf::ClassDescription<QVCollageImageModel>&) {}

private:
    void replaceImageTextureAndAsset(std::shared_ptr<MVTexture> texture, std::shared_ptr<pf::Object> asset);

    std::shared_ptr<const MVQuad> containingQuad_;
    std::shared_ptr<MVTexture> imageTexture_;
    std::shared_ptr<pf::Object> imageAsset_;
    MVVector4 color_{};
    pf::Point translationFromCenter_{0, 0};
    bool isBlank_ = false;
    bool isInSwitchingPositionsState_ = false;
    bool noAutomaticSelection_ = false;
};
