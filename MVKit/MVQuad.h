#pragma once

#include <array>
#include <glm/mat3x3.hpp>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/Object.h"

// v0 top-left, v1 top-right, v2 bottom-right, v3 bottom-left of the quad's own frame.
using MVQuadCorners = std::array<pf::Point, 4>;

enum MVQuadCornersValidity : unsigned {
    MVQuadCornersValidityValid = 0,
    MVQuadCornersValidityInvalidDueToOrder = 1,            // fewer than two non-left turns: counter-clockwise
    MVQuadCornersValidityInvalidDueToCollinearity = 2,     // all four turns on a line
    MVQuadCornersValidityInvalidDueToProximity = 3,        // two corners closer than 1e-10
    MVQuadCornersValidityInvalidDueToNonFiniteCorner = 4,  // a coordinate is infinite or not a number
};

// Bit k names corner vk.
enum MVQuadCornerRegion : unsigned {
    MVQuadCornerRegionV0 = 1,
    MVQuadCornerRegionV1 = 2,
    MVQuadCornerRegionV2 = 4,
    MVQuadCornerRegionV3 = 8,
    MVQuadCornerRegionAll = 15,
};

// A quadrilateral in content coordinates (pixels, y down), corners held in double precision and
// running clockwise on the screen for a quad made from a rectangle. A quad never holds invalid
// corners: the constructor, updateWithCorners and copyWithCorners raise for them; the safe
// factories and the copyWith... family return nothing instead.
//
// Built for subclassing: copy() makes an instance of the receiver's class (subclasses with state
// of their own override it), so every copy keeps the class; the static factories take the class
// to make as a template argument (MVQuad::quadFromRect<Sub>(rect)).
//
// The turn, distance and crossing tests run in single precision against fixed tolerances (1e-6 on
// determinants, 1e-10 on corner distances); results at those boundaries are part of the behaviour.
class MVQuad : public pf::Object {
public:
    // Raises (parameter assertion "Invalid corners provided.") for corners that are not valid.
    explicit MVQuad(const MVQuadCorners& corners);

    // Validity.
    static MVQuadCornersValidity validityOfCorners(const MVQuadCorners& corners);
    static double minimalDistanceOfPoints(const MVQuadCorners& corners);
    static unsigned numberOfNonLeftTurns(const MVQuadCorners& corners);
    static unsigned onlyCollinearPoints(const MVQuadCorners& corners);

    // Factories; nothing for corners that are not valid.
    template <class Q = MVQuad>
    static std::shared_ptr<Q> safeQuadWithCorners(const MVQuadCorners& corners) {
        if (validityOfCorners(corners) != MVQuadCornersValidityValid) return nullptr;
        return std::make_shared<Q>(corners);
    }
    // A zero or negative width or height gives nothing.
    template <class Q = MVQuad>
    static std::shared_ptr<Q> quadFromRect(const pf::Rect& rect) {
        return quadFromRectWithOrigin<Q>(rect.origin, rect.size);
    }
    template <class Q = MVQuad>
    static std::shared_ptr<Q> quadFromRectWithOrigin(pf::Point origin, pf::Size size) {
        return safeQuadWithCorners<Q>(cornersOfRect(origin, size));
    }
    template <class Q = MVQuad>
    static std::shared_ptr<Q> quadFromRotatedRect(const std::shared_ptr<const MVRotatedRect>& rotatedRect) {
        MVParameterAssert(rotatedRect);
        return safeQuadWithCorners<Q>({rotatedRect->v0(), rotatedRect->v1(), rotatedRect->v2(), rotatedRect->v3()});
    }
    // Raises for invalid corners.
    template <class Q = MVQuad>
    static std::shared_ptr<Q> quadWithVerticesOfQuad(const std::shared_ptr<const MVQuad>& quad) {
        MVParameterAssert(quad);
        return std::make_shared<Q>(quad->corners());
    }
    // The rectangle's corners mapped through the quad's projective transform: the unit square gives
    // the quad's own corners, a part of it the matching part of the quad in perspective.
    template <class Q = MVQuad>
    static std::shared_ptr<Q> quadFromRect(const pf::Rect& rect, const std::shared_ptr<const MVQuad>& quad) {
        MVParameterAssert(!rect.isNull());
        MVParameterAssert(quad);
        return safeQuadWithCorners<Q>(cornersOfRectTransformedByQuad(rect, *quad));
    }

    // The projective transform that maps the rectangle's corners (origin, then along x first) to
    // the four points: nine floats in storage order m0..m8 = H00, H01, ..., H22 of the homography
    // H (H22 = 1), so that (x, y) maps to ((m0 x + m1 y + m2) / q, (m3 x + m4 y + m5) / q) with
    // q = m6 x + m7 y + m8. Read as GL's column-major matrix this is H transposed. Raises for target
    // corners that are not a valid quad; an empty rectangle, or a fit that fails, gives the zero
    // matrix.
    static glm::mat3 rectToQuad(const pf::Rect& rect, pf::Point quadTopLeft, pf::Point quadTopRight,
                                pf::Point quadBottomRight, pf::Point quadBottomLeft);
    // 4 x 2: row i holds corner vi.
    static cv::Mat_<float> matWithQuad(const MVQuad& quad);

    // Raises for invalid corners.
    void updateWithCorners(const MVQuadCorners& corners);
    const MVQuadCorners& corners() const { return corners_; }
    pf::Point v0() const { return corners_[0]; }
    pf::Point v1() const { return corners_[1]; }
    pf::Point v2() const { return corners_[2]; }
    pf::Point v3() const { return corners_[3]; }

    // A new instance of the receiver's class with the same corners.
    virtual std::shared_ptr<MVQuad> copy() const;
    // A copy with other corners; raises for invalid ones.
    std::shared_ptr<MVQuad> copyWithCorners(const MVQuadCorners& corners) const;
    // The same, but nothing for invalid corners.
    std::shared_ptr<MVQuad> safelyCopyWithCorners(const MVQuadCorners& corners) const;
    std::shared_ptr<MVQuad> copyWithTranslation(pf::Point translation, unsigned corners) const;
    std::shared_ptr<MVQuad> copyWithTranslation(pf::Point translation) const;
    std::shared_ptr<MVQuad> copyWithScaling(double scaling, pf::Point point) const;
    std::shared_ptr<MVQuad> copyWithScaling(double scaling) const;
    // A positive angle turns clockwise on the screen.
    std::shared_ptr<MVQuad> copyWithRotation(double angle, pf::Point point) const;

    // Points on an edge are inside.
    bool containsPoint(pf::Point point) const;
    bool convexQuadContainsPoint(pf::Point point) const;
    bool simpleConcaveQuadContainsPoint(pf::Point point) const;
    bool complexQuadContainsPoint(pf::Point point) const;
    // The corner of a simple concave quad that turns left.
    unsigned indexOfConcavePoint() const;
    bool containsVertexOfQuad(const MVQuad& quad) const;

    pf::Point pointOnEdgeClosestToPoint(pf::Point point) const;
    // A point on this outline and one on the other's, as close as the outlines come; where the
    // outlines cross, their first crossing twice.
    std::pair<pf::Point, pf::Point> nearestPoints(const MVQuad& quad) const;

    pf::Rect boundingRect() const;
    // Counter-clockwise on the screen from the corner of smallest x (then y), without collinear
    // or repeated points.
    std::vector<pf::Point> convexHull() const;
    pf::Point center() const;
    // Collinear turns count as convex.
    bool isConvex() const;
    // Two edges cross.
    bool isSelfIntersecting() const;
    // The projective map of the unit square onto the quad (see rectToQuad).
    glm::mat3 transform() const;
    std::array<double, 4> edgeLengths() const;
    double minimalEdgeLength() const;
    double maximalEdgeLength() const;

    // Every corner of the other quad within `deviation` of the same corner of this one.
    bool isSimilarTo(const MVQuad& quad, double deviation) const;
    // Whether a translation, rotation and scaling of this quad give the other quad up to the
    // deviation; the out-values hold the translation and the last attempt's rotation and scaling.
    bool isTransformableToQuad(const std::shared_ptr<const MVQuad>& quad, double deviation, pf::Point* translation,
                               double* rotation, double* scaling) const;

    // Exactly equal corners, and the other object of this class or a subclass of it.
    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

protected:
    // Stores without a check; callers keep the corners valid.
    void setCorners(const MVQuadCorners& corners) { corners_ = corners; }

private:
    static MVQuadCorners cornersOfRect(pf::Point origin, pf::Size size);
    static MVQuadCorners cornersOfRectTransformedByQuad(const pf::Rect& rect, const MVQuad& quad);

    MVQuadCorners corners_;
};

// The quad's transform laid out for GL (column-major): the transpose of transform(), so that the
// product with (x, y, 1) gives the mapped point before the division. Nothing gives the zero matrix.
glm::mat3 MVGLKMatrix3FromQuadTransform(const MVQuad* quad);
// The inverse of that matrix times diag(sx, sy, 1), mapping back into the quad's unit square scaled
// by (sx, sy); the zero matrix when it cannot be inverted.
glm::mat3 MVInverseQuadTransformWithScaling(const MVQuad* quad, double sx, double sy);
