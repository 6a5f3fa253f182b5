#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "MVEngine/drawers/MVCommonDrawableShape.h"

// A triangle by its three corners, in order.
struct CGTriangle {
    std::array<pf::Point, 3> corners{};
};

// Bits of the edge mask of a filled triangle.
enum MVShapeDrawerTriangleEdge : std::uint64_t {
    MVShapeDrawerTriangleEdge01 = 1,
    MVShapeDrawerTriangleEdge12 = 2,
    MVShapeDrawerTriangleEdge20 = 4,
};

// One GPU vertex of a filled triangle: a corner of the triangle enlarged by the shadow width, with
// the given triangle's edge lines (a, b, c: a·x + b·y + c = 0, local coordinates), its corner as a
// barycentric unit vector, the shadowed edges and the shadow width.
struct MVShapeDrawerTriangularMeshShapeVertex {
    MVVector2 position;
    float padding[2];  // the next field starts on a 16-byte boundary
    MVVector4 shadowMaskAndWidth;
    MVVector3 barycentric;
    MVVector3 edge01;
    MVVector3 edge12;
    MVVector3 edge20;
    MVVector4 color;
    MVVector4 shadowColor;
};
static_assert(sizeof(MVShapeDrawerTriangularMeshShapeVertex) == 112);

struct MVShapeDrawerTriangle {
    std::array<MVShapeDrawerTriangularMeshShapeVertex, 3> vertices{};
};

// The lines of edges 0→1, 1→2 and 2→0.
struct MVShapeDrawerTriangleEdges {
    std::array<MVVector3, 3> edges{};
};

// Filled triangles with a shadow band along any chosen subset of each one's edges; the other edges
// stay sharp. A triangle becomes exactly three GPU vertices: it is enlarged by the shadow width on
// every side, and the fragment program decides per pixel between fill, shadow and nothing from
// the given triangle's edge lines. The whole list is uploaded at every draw.
class MVShapeDrawerTriangularMeshShape : public MVCommonDrawableShape {
    PF_CLASS(MVShapeDrawerTriangularMeshShape, MVCommonDrawableShape)

public:
    MVShapeDrawerTriangularMeshShape() = default;

    // Appends the triangle, built with the shape's parameters, unless it has no area: two equal
    // corners, or three on one line (whose enlarged corners would be meaningless).
    void fillTriangle(const CGTriangle& triangle, std::uint64_t edgeMask);

    static MVShapeDrawerTriangleEdges edgesFromTriangle(const CGTriangle& triangle);
    // The triangle whose edges are the given lines moved outwards by the shadow width.
    CGTriangle expandedTriangleFromEdges(const MVShapeDrawerTriangleEdges& edges) const;
    MVShapeDrawerTriangle verticesForTriangle(const CGTriangle& triangle, const MVShapeDrawerTriangleEdges& edges,
                                              std::uint64_t edgeMask) const;

    const std::vector<MVShapeDrawerTriangle>& filledTriangles() const { return filledTriangles_; }

protected:
    std::shared_ptr<MVProgram> createProgram() override;
    std::string vertexShaderStructName() const override;
    std::vector<std::string> vertexShaderAttributes() const override;
    void updateBuffer() override;

private:
    std::vector<MVShapeDrawerTriangle> filledTriangles_;
};
