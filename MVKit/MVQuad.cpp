/*
 * Answers geometric questions about a quadrilateral given by four ordered corners. Constructing
 * and updating assert validityOfCorners, while the translating, scaling and rotating copies go
 * through safelyCopyWithCorners and return null for an invalid result. The turn directions from
 * turnAt decide validity and convexity, and through them which containment test runs. The
 * transform from the unit square comes from OpenCV's homography and is stored row by row in a glm
 * matrix, so code that multiplies with it in glm's convention has to transpose it first.
 */
#include "MVKit/MVQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <numbers>
#include <opencv2/calib3d.hpp>

#include "MVKit/MVGeometry.h"
#include "MVKit/MVStringWithFormat.h"
#include "MVKit/MVTriangle.h"

namespace {

// Keeps products and sums of components in single precision where pf::Point would use double.
struct SingleVector {
    float x, y;
};

SingleVector toSingle(pf::Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The difference in double, rounded to single precision, squared, summed and rooted in single
// precision.
double singlePrecisionDistance(pf::Point a, pf::Point b) {
    const SingleVector d = toSingle(a - b);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Tells on which side of the ray from corner k through corner k + 1 the corner k + 2 lies, so turn
// k happens at corner k + 1. Indices wrap: k = 3 looks at corners 3, 0 and 1.
MVPointLocation turnAt(const MVQuadCorners& corners, std::size_t k) {
    const pf::Point from = corners[k % 4], through = corners[(k + 1) % 4], next = corners[(k + 2) % 4];
    return MVPointLocationRelativeToRay(next, from, through - from);
}

// v0, v1, v2, v3, v0.
MVPolyline closedOutline(const MVQuadCorners& corners) {
    return {corners[0], corners[1], corners[2], corners[3], corners[0]};
}

// A crossing of two edges of the closed outline; edge i runs from outline point i - 1 to point i.
struct EdgeCrossing {
    pf::Point point;
    std::size_t firstEdge, secondEdge;
};

// Every crossing of two edges of the closed outline, pairs i < j, i outer.
std::vector<EdgeCrossing> selfIntersections(const MVQuadCorners& corners) {
    const MVPolyline outline = closedOutline(corners);
    std::vector<EdgeCrossing> crossings;
    // The outline has five points and so four edges; edge i needs point i - 1, hence the start at
    // 1. Six pairs are tested, neighbouring edges included.
    for (std::size_t i = 1; i <= 4; ++i) {
        for (std::size_t j = i + 1; j <= 4; ++j) {
            const pf::Point x = MVCrossingPointOfEdges(outline[i - 1], outline[i], outline[j - 1], outline[j]);
            if (MVPointIsFound(x)) crossings.push_back({x, i, j});
        }
    }
    return crossings;
}

// The closest points of the segments s0s1 and t0t1 (single-precision vectors, clamped parameters).
std::pair<pf::Point, pf::Point> closestPointsOfSegments(pf::Point s0, pf::Point s1, pf::Point t0, pf::Point t1) {
    // The points sought are s0 + s * u and t0 + t * v with s and t between 0 and 1. The dot
    // products below are the coefficients of the squared distance between them.
    const SingleVector u = toSingle(s1 - s0), v = toSingle(t1 - t0), w = toSingle(s0 - t0);
    const double a = u.x * u.x + u.y * u.y;
    const double b = u.x * v.x + u.y * v.y;
    const double c = v.x * v.x + v.y * v.y;
    const double d = u.x * w.x + u.y * w.y;
    const double e = v.x * w.x + v.y * w.y;
    // This is the squared cross product of u and v: 0 for parallel segments, where the closest
    // pair is not unique and s is simply fixed at 0.
    const double D = a * c - b * b;
    double sN, sD, tN, tD;
    if (D < 1e-6) {
        sN = 0, sD = 1, tN = e, tD = c;
    } else {
        // Numerators and denominators stay apart, so a parameter is checked against 0 and 1 by
        // comparing sN with 0 and sD, without dividing.
        sN = b * e - c * d, sD = D, tN = a * e - b * d, tD = D;
        if (sN < 0) {
            sN = 0, tN = e, tD = c;
        } else if (sN > sD) {
            // s is held at 1, and the best t for that end is (e + b) / c; at s = 0 it is e / c.
            sN = sD, tN = e + b, tD = c;
        }
    }
    // Holding t at an end changes the best s, so s is solved again: -d / a at t = 0, (b - d) / a
    // at t = 1, each limited to 0 and 1. For (0, 0)-(2, 0) and (3, 1)-(3, 4), sN = 54 exceeds sD =
    // 36, so s = 1 and tN = -3; t becomes 0, -d = 6 exceeds a = 4, s stays 1, and the result is
    // (2, 0) and (3, 1).
    if (tN < 0) {
        tN = 0;
        if (-d < 0)
            sN = 0;
        else if (-d > a)
            sN = sD;
        else
            sN = -d, sD = a;
    } else if (tN > tD) {
        tN = tD;
        const double q = b - d;
        if (q < 0)
            sN = 0;
        else if (q > a)
            sN = sD;
        else
            sN = q, sD = a;
    }
    // A numerator near 0 gives the parameter 0 without dividing, so 0 / 0 cannot arise.
    const float sc = std::fabs(sN) < 1e-6 ? 0.0f : static_cast<float>(sN / sD);
    const float tc = std::fabs(tN) < 1e-6 ? 0.0f : static_cast<float>(tN / tD);
    return {{s0.x + static_cast<double>(u.x * sc), s0.y + static_cast<double>(u.y * sc)},
            {t0.x + static_cast<double>(v.x * tc), t0.y + static_cast<double>(v.y * tc)}};
}

// Maps (x, y) through the nine floats in storage order: coordinates and sums in single precision,
// the division in double.
pf::Point mapThrough(const glm::mat3& transform, pf::Point p) {
    // The floats are read as rows, the order in which rectToQuad wrote them: m[0] to m[2] give x,
    // m[3] to m[5] give y, and m[6] to m[8] give the perspective divisor q.
    const float* m = glm::value_ptr(transform);
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    const float q = m[6] * x + m[7] * y + m[8];
    const float nx = m[0] * x + m[1] * y + m[2];
    const float ny = m[3] * x + m[4] * y + m[5];
    return {static_cast<double>(nx) / q, static_cast<double>(ny) / q};
}

std::uint64_t bits(double value) {
    // memcpy reads the bit pattern without breaking the aliasing rules, as a pointer cast would.
    std::uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

}  // namespace

MVQuad::MVQuad(const MVQuadCorners& corners) {
    updateWithCorners(corners);
}

double MVQuad::minimalDistanceOfPoints(const MVQuadCorners& corners) {
    double minimum = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            minimum = std::min(minimum, singlePrecisionDistance(corners[i], corners[j]));
    return minimum;
}

// A corner lying exactly on the ray's line counts as a non-left turn too, so the result runs from
// 0 to 4.
unsigned MVQuad::numberOfNonLeftTurns(const MVQuadCorners& corners) {
    unsigned count = 0;
    for (std::size_t k = 0; k < 4; ++k)
        if (turnAt(corners, k) != MVPointLocationLeftOfRay) ++count;
    return count;
}

// A single turn off the line is enough for 0; the result is 1 only when all four turns are
// straight.
unsigned MVQuad::onlyCollinearPoints(const MVQuadCorners& corners) {
    for (std::size_t k = 0; k < 4; ++k)
        if (turnAt(corners, k) != MVPointLocationOnRayLine) return 0;
    return 1;
}

MVQuadCornersValidity MVQuad::validityOfCorners(const MVQuadCorners& corners) {
    // Every comparison with a NaN is false, so the tests below would let such a corner through.
    for (const pf::Point& corner : corners)
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y))
            return MVQuadCornersValidityInvalidDueToNonFiniteCorner;
    if (minimalDistanceOfPoints(corners) < 1e-10) return MVQuadCornersValidityInvalidDueToProximity;
    // With no three corners on a line, a convex quad in the expected order has 4 non-left turns, a
    // concave one 3 and a self-crossing one 2. Listed the other way round, the convex one has 0
    // and the concave one 1, so fewer than 2 means reversed order.
    if (numberOfNonLeftTurns(corners) < 2) return MVQuadCornersValidityInvalidDueToOrder;
    // Corners on one line have 4 non-left turns and pass the order test, so they need a test of
    // their own.
    if (onlyCollinearPoints(corners)) return MVQuadCornersValidityInvalidDueToCollinearity;
    return MVQuadCornersValidityValid;
}

MVQuadCorners MVQuad::cornersOfRect(pf::Point origin, pf::Size size) {
    const double x = origin.x, y = origin.y, w = size.width, h = size.height;
    return {pf::Point{x, y}, pf::Point{x + w, y}, pf::Point{x + w, y + h}, pf::Point{x, y + h}};
}

// The rect is in the quad's unit coordinates: (0, 0, 1, 1) lands on the quad's own corners, up to
// rounding.
MVQuadCorners MVQuad::cornersOfRectTransformedByQuad(const pf::Rect& rect, const MVQuad& quad) {
    const glm::mat3 m = quad.transform();
    MVQuadCorners corners = cornersOfRect(rect.origin, rect.size);
    for (auto& corner : corners) corner = mapThrough(m, corner);
    return corners;
}

glm::mat3 MVQuad::rectToQuad(const pf::Rect& rect, pf::Point quadTopLeft, pf::Point quadTopRight,
                             pf::Point quadBottomRight, pf::Point quadBottomLeft) {
    const auto source = quadFromRect(rect);
    // Built through the asserting constructor, so the four target points must be valid corners in
    // the expected order.
    const MVQuad target({quadTopLeft, quadTopRight, quadBottomRight, quadBottomLeft});
    // An empty rectangle has no corners to map from; nothing maps anything then.
    if (!source) return glm::mat3(0.0f);
    // Method 0 fits all the point pairs without outlier rejection, and the threshold 3 matters
    // only to the robust methods. Row i of one matrix is paired with row i of the other, so both
    // quads must list their corners in the same order.
    const cv::Mat h = cv::findHomography(matWithQuad(*source), matWithQuad(target), 0, 3);
    if (h.empty()) return glm::mat3(0.0f);
    cv::Mat_<float> hf;
    h.convertTo(hf, CV_32F);
    glm::mat3 result;
    float* m = glm::value_ptr(result);
    // Row-major copy: i = 5 takes hf(1, 2). As glm stores columns, the result read as a glm matrix
    // is the transpose of the homography; mapThrough and MVGLKMatrix3FromQuadTransform both depend
    // on this layout.
    for (int i = 0; i < 9; ++i) m[i] = hf(i / 3, i % 3);
    return result;
}

cv::Mat_<float> MVQuad::matWithQuad(const MVQuad& quad) {
    cv::Mat_<float> mat(4, 2);
    for (int i = 0; i < 4; ++i) {
        mat(i, 0) = static_cast<float>(quad.corners_[i].x);
        mat(i, 1) = static_cast<float>(quad.corners_[i].y);
    }
    return mat;
}

void MVQuad::updateWithCorners(const MVQuadCorners& corners) {
    MVParameterAssert(validityOfCorners(corners) == MVQuadCornersValidityValid, "Invalid corners provided.");
    setCorners(corners);
}

std::shared_ptr<MVQuad> MVQuad::copy() const {
    return std::make_shared<MVQuad>(corners_);
}

// For corners known to be valid, since invalid ones fail the assertion in updateWithCorners;
// safelyCopyWithCorners is the form that returns null instead.
std::shared_ptr<MVQuad> MVQuad::copyWithCorners(const MVQuadCorners& corners) const {
    auto quad = copy();
    quad->updateWithCorners(corners);
    return quad;
}

std::shared_ptr<MVQuad> MVQuad::safelyCopyWithCorners(const MVQuadCorners& corners) const {
    if (validityOfCorners(corners) != MVQuadCornersValidityValid) return nullptr;
    return copyWithCorners(corners);
}

std::shared_ptr<MVQuad> MVQuad::copyWithTranslation(pf::Point translation, unsigned corners) const {
    MVQuadCorners moved = corners_;
    for (std::size_t k = 0; k < 4; ++k)
        if (corners & (1u << k)) moved[k] = moved[k] + translation;
    return safelyCopyWithCorners(moved);
}

std::shared_ptr<MVQuad> MVQuad::copyWithTranslation(pf::Point translation) const {
    return copyWithTranslation(translation, MVQuadCornerRegionAll);
}

std::shared_ptr<MVQuad> MVQuad::copyWithScaling(double scaling, pf::Point point) const {
    MVQuadCorners scaled;
    // A corner keeps its direction from the point while its distance is multiplied. A scaling of 0
    // puts all four corners on the point, which fails the proximity test and gives null.
    for (std::size_t k = 0; k < 4; ++k) scaled[k] = point + (corners_[k] - point) * scaling;
    return safelyCopyWithCorners(scaled);
}

std::shared_ptr<MVQuad> MVQuad::copyWithScaling(double scaling) const {
    return copyWithScaling(scaling, center());
}

std::shared_ptr<MVQuad> MVQuad::copyWithRotation(double angle, pf::Point point) const {
    const double c = std::cos(angle), s = std::sin(angle);
    MVQuadCorners rotated;
    for (std::size_t k = 0; k < 4; ++k) {
        const double dx = corners_[k].x - point.x, dy = corners_[k].y - point.y;
        // The angle is in radians, and a positive one turns the x axis towards the y axis: about
        // the origin, a quarter turn takes (1, 0) to (0, 1).
        rotated[k] = {point.x + dx * c - dy * s, point.y + dy * c + dx * s};
    }
    return safelyCopyWithCorners(rotated);
}

// The order matters: the concave test splits the quad at its one inward corner, which is
// meaningful only once convex and self-crossing shapes are ruled out.
bool MVQuad::containsPoint(pf::Point point) const {
    if (isConvex()) return convexQuadContainsPoint(point);
    if (isSelfIntersecting()) return complexQuadContainsPoint(point);
    return simpleConcaveQuadContainsPoint(point);
}

bool MVQuad::convexQuadContainsPoint(pf::Point point) const {
    MVAssert(isConvex(), "Method call is illegal for concave quadrilaterals.");
    for (std::size_t k = 0; k < 4; ++k) {
        const pf::Point from = corners_[k], to = corners_[(k + 1) % 4];
        // Inside means not left of any edge, so points on an edge count as contained. This relies
        // on the corner order that validityOfCorners demands.
        if (MVPointLocationRelativeToRay(point, from, to - from) == MVPointLocationLeftOfRay) return false;
    }
    return true;
}

unsigned MVQuad::indexOfConcavePoint() const {
    MVAssert(!isSelfIntersecting(), "Quadrilateral is complex.");
    for (std::size_t k = 0; k < 4; ++k)
        if (turnAt(corners_, k) == MVPointLocationLeftOfRay) return static_cast<unsigned>((k + 1) % 4);
    MVAssert(false, "Quadrilateral is not concave.");
    return 0;
}

bool MVQuad::simpleConcaveQuadContainsPoint(pf::Point point) const {
    MVAssert(!isConvex(), "Method call is illegal for convex quadrilaterals.");
    MVAssert(!isSelfIntersecting(), "Method call is illegal for complex quadrilaterals.");
    const unsigned c = indexOfConcavePoint();
    // The diagonal from the inward corner to the opposite one lies inside the quad, so these two
    // triangles cover it exactly; the other diagonal would run outside. For c = 1 they are v1, v2,
    // v3 and v3, v0, v1.
    const MVTriangle first({corners_[c], corners_[(c + 1) % 4], corners_[(c + 2) % 4]});
    const MVTriangle second({corners_[(c + 2) % 4], corners_[(c + 3) % 4], corners_[c]});
    return first.containsPoint(point) || second.containsPoint(point);
}

bool MVQuad::complexQuadContainsPoint(pf::Point point) const {
    MVAssert(isSelfIntersecting(), "Method call is illegal for simple quadrilaterals.");
    const std::vector<EdgeCrossing> intersectionPoints = selfIntersections(corners_);
    MVAssert(intersectionPoints.size() == 1, "Quadrilaterals can self-intersect at most once.");
    const pf::Point x = intersectionPoints[0].point;
    const pf::Point v0 = corners_[0], v1 = corners_[1], v2 = corners_[2], v3 = corners_[3];

    // Either v0v1 crosses v2v3, or v1v2 crosses v3v0. The crossing itself says which: a test of
    // whether v0, v1 and the crossing lie on one line, with an absolute tolerance in single
    // precision, fails for ordinary pixel coordinates (a float near 100 is only good to 1e-5)
    // and then splits the quad into the wrong triangles.
    const bool collinear = intersectionPoints[0].firstEdge == 1;
    // Both triangles have the crossing as their tip and an uncrossed edge as their base. For (0,
    // 0), (2, 2), (2, 0), (0, 2), edges 1 and 3 cross at (1, 1), leaving v1v2 and v3v0 as bases.
    const MVTriangle first = collinear ? MVTriangle({x, v1, v2}) : MVTriangle({x, v0, v1});
    const MVTriangle second = collinear ? MVTriangle({x, v3, v0}) : MVTriangle({x, v2, v3});
    return first.containsPoint(point) || second.containsPoint(point);
}

// Looks only for corners of the other quad inside this one, so false does not mean the two are
// apart: two bars crossing like a plus sign overlap without containing each other's corners.
bool MVQuad::containsVertexOfQuad(const MVQuad& quad) const {
    for (const auto& corner : quad.corners_)
        if (containsPoint(corner)) return true;
    return false;
}

pf::Point MVQuad::pointOnEdgeClosestToPoint(pf::Point point) const {
    double minimum = std::numeric_limits<double>::max();
    // Remains the result if no distance compares below the minimum, as happens when the distances
    // are NaN.
    pf::Point closest = MVNaNPoint();
    for (std::size_t k = 0; k < 4; ++k) {
        const pf::Point candidate = MVPointOnEdgeClosestToPoint(corners_[k], corners_[(k + 1) % 4], point);
        const double d = singlePrecisionDistance(candidate, point);
        // The strict comparison keeps the earliest edge on a tie.
        if (d < minimum) {
            minimum = d;
            closest = candidate;
        }
    }
    return closest;
}

// The first point belongs to this quad and the second to the other one. Only outlines are
// compared, so a quad lying wholly inside the other yields the gap between the outlines, not a
// distance of 0.
std::pair<pf::Point, pf::Point> MVQuad::nearestPoints(const MVQuad& quad) const {
    const MVPolyline mine = closedOutline(corners_), theirs = closedOutline(quad.corners_);
    const MVPolyline crossings = MVIntersectionPointsOfPolylines(mine, theirs);
    if (!crossings.empty()) return {crossings.front(), crossings.front()};

    double best = std::numeric_limits<double>::max();
    std::pair<pf::Point, pf::Point> nearest{pf::Point::zero(), pf::Point::zero()};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            const pf::Point x = MVCrossingPointOfEdges(mine[i], mine[i + 1], theirs[j], theirs[j + 1]);
            const auto candidate = MVPointIsFound(x)
                                       ? std::pair{x, x}
                                       : closestPointsOfSegments(mine[i], mine[i + 1], theirs[j], theirs[j + 1]);
            const double d = pf::distance(candidate.first, candidate.second);
            if (d < best) {
                best = d;
                nearest = candidate;
            }
        }
    }
    return nearest;
}

pf::Rect MVQuad::boundingRect() const {
    double minX = corners_[0].x, maxX = minX, minY = corners_[0].y, maxY = minY;
    for (const auto& c : corners_) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    return pf::Rect::make(minX, minY, maxX - minX, maxY - minY);
}

std::vector<pf::Point> MVQuad::convexHull() const {
    std::array<pf::Point, 4> sorted = corners_;
    // Sorting by x, then y, lets one pass forward build one side of the hull and one pass back the
    // other.
    std::sort(sorted.begin(), sorted.end(),
              [](pf::Point a, pf::Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<pf::Point> chain;
    auto turnsLeft = [&](pf::Point p) {
        const pf::Point from = chain[chain.size() - 2], to = chain.back();
        return MVPointLocationRelativeToRay(p, from, to - from) == MVPointLocationLeftOfRay;
    };
    auto append = [&](pf::Point p) {
        // A repeated point would make a ray of zero length for the next turn test.
        if (chain.empty() || !(p == chain.back())) chain.push_back(p);
    };
    for (const auto& p : sorted) {
        while (chain.size() >= 2 && !turnsLeft(p)) chain.pop_back();
        append(p);
    }
    // The second pass must not remove points of the finished first side, hence its limit of lower
    // + 1. It starts at index 2 because the last sorted point already ends the chain.
    const std::size_t lower = chain.size();
    for (int i = 2; i >= 0; --i) {
        const pf::Point p = sorted[static_cast<std::size_t>(i)];
        while (chain.size() >= lower + 1 && !turnsLeft(p)) chain.pop_back();
        append(p);
    }
    // The second pass ends at the first sorted point, which already opens the chain. For (0, 0),
    // (4, 0), (1, 1), (0, 4) three points remain, as (1, 1) lies inside the hull.
    if (chain.size() >= 2 && chain.front() == chain.back()) chain.pop_back();
    return chain;
}

pf::Point MVQuad::center() const {
    // The mean of the corners, which in general is not the centroid of the area.
    return (corners_[0] + corners_[1] + corners_[2] + corners_[3]) * 0.25;
}

// Straight turns are allowed, so a quad with three corners on one line can still count as convex.
bool MVQuad::isConvex() const {
    for (std::size_t k = 0; k < 4; ++k)
        if (turnAt(corners_, k) == MVPointLocationLeftOfRay) return false;
    return true;
}

bool MVQuad::isSelfIntersecting() const {
    const MVPolyline outline = closedOutline(corners_);
    for (std::size_t i = 1; i <= 4; ++i)
        for (std::size_t j = i + 1; j <= 4; ++j)
            if (MVPointIsFound(MVCrossingPointOfEdges(outline[i - 1], outline[i], outline[j - 1], outline[j])))
                return true;
    return false;
}

glm::mat3 MVQuad::transform() const {
    // Maps (0, 0), (1, 0), (1, 1) and (0, 1) to v0, v1, v2 and v3. The homography is computed
    // again on each call.
    return rectToQuad(pf::Rect::make(0, 0, 1, 1), corners_[0], corners_[1], corners_[2], corners_[3]);
}

std::array<double, 4> MVQuad::edgeLengths() const {
    std::array<double, 4> lengths;
    // Entry k is the edge from corner k to the next, so entry 3 closes the outline from v3 to v0.
    for (std::size_t k = 0; k < 4; ++k) lengths[k] = singlePrecisionDistance(corners_[k], corners_[(k + 1) % 4]);
    return lengths;
}

double MVQuad::minimalEdgeLength() const {
    const auto lengths = edgeLengths();
    return *std::min_element(lengths.begin(), lengths.end());
}

double MVQuad::maximalEdgeLength() const {
    const auto lengths = edgeLengths();
    return *std::max_element(lengths.begin(), lengths.end());
}

bool MVQuad::isSimilarTo(const MVQuad& quad, double deviation) const {
    for (std::size_t k = 0; k < 4; ++k)
        if (!(pf::distance(corners_[k], quad.corners_[k]) <= deviation)) return false;
    return true;
}

// Moves this quad's center onto the other's, then makes up to four attempts, each turning v0
// towards another corner of the target and scaling to match its distance. The outputs are written
// along the way, so they can be changed even when the result is false.
bool MVQuad::isTransformableToQuad(const std::shared_ptr<const MVQuad>& quad, double deviation, pf::Point* translation,
                                   double* rotation, double* scaling) const {
    MVParameterAssert(quad);
    MVParameterAssert(translation);
    MVParameterAssert(rotation);
    MVParameterAssert(scaling);

    *translation = quad->center() - center();
    const auto translated = copyWithTranslation(*translation);
    if (!translated) return false;
    const pf::Point translatedCenter = translated->center();
    const pf::Point quadCenter = quad->center();
    constexpr double twoPi = 2 * std::numbers::pi;
    for (std::size_t k = 0; k < 4; ++k) {
        const SingleVector u = toSingle(translated->v0() - translatedCenter);
        const SingleVector w = toSingle(quad->corners_[k] - quadCenter);
        // atan2 of the cross and dot products is the signed angle from u to w, between -pi and pi.
        const float angle = std::atan2(u.x * w.y - u.y * w.x, u.x * w.x + u.y * w.y);
        double r = std::fmod(static_cast<double>(angle), twoPi);
        // Brings the angle into the range from 0 to below 2 pi: -pi / 2 becomes 3 pi / 2. The
        // clamp covers a tiny negative angle whose sum rounds up to 2 pi itself.
        if (r < 0) r += twoPi;
        r = std::clamp(r, 0.0, std::nextafter(twoPi, 0.0));
        *rotation = r;

        const auto rotated = translated->copyWithRotation(r, translatedCenter);
        if (!rotated) continue;
        const SingleVector toCorner = toSingle(quad->corners_[k] - rotated->center());
        const SingleVector toV0 = toSingle(rotated->v0() - rotated->center());
        const float s =
            std::sqrt(toCorner.x * toCorner.x + toCorner.y * toCorner.y) / std::sqrt(toV0.x * toV0.x + toV0.y * toV0.y);
        *scaling = s;
        const auto scaled = rotated->copyWithScaling(s);
        if (scaled && scaled->isSimilarTo(*quad, deviation)) return true;
    }
    return false;
}

bool MVQuad::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* quad = dynamic_cast<const MVQuad*>(&other);
    // Exact comparison in corner order; isSimilarTo is the one with a tolerance.
    return quad && corners_ == quad->corners_;
}

std::size_t MVQuad::hash() const {
    std::uint64_t h = 0;
    for (const auto& c : corners_) h ^= bits(c.x) ^ bits(c.y);
    return static_cast<std::size_t>(h);
}

std::string MVQuad::description() const {
    return MVStringWithFormat("v0 = (%g, %g), v1 = (%g, %g), v2 = (%g, %g), v3 = (%g, %g)", corners_[0].x,
                              corners_[0].y, corners_[1].x, corners_[1].y, corners_[2].x, corners_[2].y, corners_[3].x,
                              corners_[3].y);
}

glm::mat3 MVGLKMatrix3FromQuadTransform(const MVQuad* quad) {
    if (!quad) return glm::mat3(0.0f);
    // The transpose makes the matrix usable in glm's convention, multiplied from the left onto (x,
    // y, 1).
    return glm::transpose(quad->transform());
}

glm::mat3 MVInverseQuadTransformWithScaling(const MVQuad* quad, double sx, double sy) {
    const glm::mat3 m = MVGLKMatrix3FromQuadTransform(quad);
    const float det = glm::determinant(m);
    // A null quad or a failed homography arrives here as the zero matrix with determinant 0, and
    // stays a zero matrix instead of being inverted.
    if (det == 0 || !std::isfinite(det)) return glm::mat3(0.0f);
    glm::mat3 d(1.0f);
    d[0][0] = static_cast<float>(sx);
    d[1][1] = static_cast<float>(sy);
    // The scaling stands on the right, so it applies to the input point first: with sx = 0.5, an x
    // of 200 enters the inverse mapping as 100.
    return glm::inverse(m) * d;
}
