/*
 * Turns each accepted triangle into three GPU vertices whose positions come from an enlarged
 * triangle and whose edge lines come from the given one. fillTriangle() drives the work: it
 * computes the edge lines, rejects flat triangles, brings the corners into one orientation and
 * appends the result. The vertices carry the colours and shadow width in force at that moment, so
 * the upload only has to copy the list as bytes.
 */
#include "MVEngine/drawers/MVShapeDrawerTriangularMeshShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/drawers/MVShapeDrawerTriangularMeshShapeFsh.h"
#include "MVEngine/drawers/MVShapeDrawerTriangularMeshShapeVsh.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVGeometry.h"

// The struct name registered here is the one vertexShaderStructName() returns, and the field names
// are those vertexShaderAttributes() lists, so a renamed field has to change in both places. The
// padding member is not registered, as no attribute reads it.
MV_REGISTER_GPU_STRUCT(MVShapeDrawerTriangularMeshShapeVertex,
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, position, "GLKVector2"),
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, shadowMaskAndWidth, "GLKVector4"),
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, barycentric, "GLKVector3"),
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, edge01, "GLKVector3"),
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, edge12, "GLKVector3"),
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, edge20, "GLKVector3"),
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, color, "GLKVector4"),
                       MV_GPU_STRUCT_FIELD(MVShapeDrawerTriangularMeshShapeVertex, shadowColor, "GLKVector4"));

namespace {

MVVector2 singlePrecision(pf::Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The sign tells on which side of the line the point lies, and zero means on it. The size is the
// distance multiplied by the length of (x, y), as the lines are not assumed to be normalised.
float valueOnLine(const MVVector3& line, MVVector2 p) {
    return line.x * p.x + line.y * p.y + line.z;
}

bool isZeroLine(const MVVector3& line) {
    return line.x == 0 && line.y == 0 && line.z == 0;
}

// Twice the area is below what single precision, in which the edges are computed, tells apart
// from a line: the corners are collinear.
bool hasNoArea(const CGTriangle& t) {
    const pf::Point& p0 = t.corners[0];
    const pf::Point& p1 = t.corners[1];
    const pf::Point& p2 = t.corners[2];
    // Twice the signed area; its sign depends on the corner order, hence the absolute value below.
    const double cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    auto squared = [](pf::Point a, pf::Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); };
    // Scaling by the longest squared side makes the test independent of the triangle's size.
    // Corners (0, 0), (100, 0) and (50, 0.00001) give a cross product of 0.001 against a limit of
    // about 0.0012, so they count as flat; a height of 0.001 gives 0.1 and passes.
    const double longest = std::max({squared(p0, p1), squared(p1, p2), squared(p2, p0)});
    return std::abs(cross) <= std::numeric_limits<float>::epsilon() * longest;
}

// Where two lines meet, by Cramer's rule; a zero determinant counts as 1.
pf::Point intersection(const MVVector3& l, const MVVector3& m) {
    float determinant = l.x * m.y - l.y * m.x;
    if (determinant == 0) determinant = 1;
    // The lines x = 2, as (1, 0, -2), and y = 3, as (0, 1, -3), have determinant 1 and meet at (2,
    // 3).
    return {(l.y * m.z - l.z * m.y) / determinant, (l.z * m.x - l.x * m.z) / determinant};
}

}  // namespace

std::shared_ptr<MVProgram> MVShapeDrawerTriangularMeshShape::createProgram() {
    return MVProgram::programWithSources(MVShapeDrawerTriangularMeshShapeVsh::source(),
                                         MVShapeDrawerTriangularMeshShapeFsh::source());
}

std::string MVShapeDrawerTriangularMeshShape::vertexShaderStructName() const {
    return "MVShapeDrawerTriangularMeshShapeVertex";
}

std::vector<std::string> MVShapeDrawerTriangularMeshShape::vertexShaderAttributes() const {
    return {"position", "barycentric", "shadowMaskAndWidth", "edge01", "edge12", "edge20", "color", "shadowColor"};
}

// The edges run round the triangle in one direction, the last from corner 2 back to corner 0. That
// puts the inside on the same side of all three lines, so fillTriangle() needs to test only one of
// them.
MVShapeDrawerTriangleEdges MVShapeDrawerTriangularMeshShape::edgesFromTriangle(const CGTriangle& triangle) {
    const MVVector2 p0 = singlePrecision(triangle.corners[0]);
    const MVVector2 p1 = singlePrecision(triangle.corners[1]);
    const MVVector2 p2 = singlePrecision(triangle.corners[2]);
    return {{MVLineEquationThroughPoints(p0, p1), MVLineEquationThroughPoints(p1, p2),
             MVLineEquationThroughPoints(p2, p0)}};
}

CGTriangle MVShapeDrawerTriangularMeshShape::expandedTriangleFromEdges(const MVShapeDrawerTriangleEdges& edges) const {
    const auto s = static_cast<float>(params()->shadowWidth());
    MVShapeDrawerTriangleEdges moved = edges;
    // Lowering the constant moves a line towards its positive side, which is outwards only once
    // fillTriangle() has oriented the triangle. The root accounts for lines that are not
    // normalised: (0, -2, 0) with s = 3 becomes (0, -2, -6), which is y = -3, exactly 3 away.
    for (MVVector3& line : moved.edges) line.z = line.z - s * std::sqrt(line.x * line.x + line.y * line.y);
    const auto& [e01, e12, e20] = moved.edges;
    // Each corner is the meeting point of the two edges that share it, listed in the order 0, 1, 2
    // so that the numbering of corners and edges still agrees.
    return {{intersection(e01, e20), intersection(e01, e12), intersection(e12, e20)}};
}

// The triangle passed in is the enlarged one, while the edges and mask describe the given one.
MVShapeDrawerTriangle MVShapeDrawerTriangularMeshShape::verticesForTriangle(const CGTriangle& triangle,
                                                                            const MVShapeDrawerTriangleEdges& edges,
                                                                            std::uint64_t edgeMask) const {
    // One component per edge, in the order 0→1, 1→2, 2→0, then the shadow width. A mask of 5 gives
    // 1, 0, 1.
    const MVVector4 maskAndWidth{
        (edgeMask & MVShapeDrawerTriangleEdge01) ? 1.0f : 0.0f, (edgeMask & MVShapeDrawerTriangleEdge12) ? 1.0f : 0.0f,
        (edgeMask & MVShapeDrawerTriangleEdge20) ? 1.0f : 0.0f, static_cast<float>(params()->shadowWidth())};
    static const MVVector3 kBarycentric[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    MVShapeDrawerTriangle result;
    for (std::size_t i = 0; i < 3; ++i)
        result.vertices[i] = {singlePrecision(triangle.corners[i]),
                              {0, 0},
                              maskAndWidth,
                              kBarycentric[i],
                              edges.edges[0],
                              edges.edges[1],
                              edges.edges[2],
                              params()->fillColor(),
                              params()->shadowColor()};
    return result;
}

void MVShapeDrawerTriangularMeshShape::fillTriangle(const CGTriangle& triangle, std::uint64_t edgeMask) {
    MVShapeDrawerTriangleEdges edges = edgesFromTriangle(triangle);
    if (std::any_of(edges.edges.begin(), edges.edges.end(), isZeroLine)) return;
    if (hasNoArea(triangle)) return;
    CGTriangle oriented = triangle;
    // The inside must lie on the non-positive side of every line.
    if (valueOnLine(edges.edges[1], singlePrecision(triangle.corners[0])) > 0) {
        // Exchanging two corners reverses the direction round the triangle, so the lines must be
        // computed again.
        std::swap(oriented.corners[1], oriented.corners[2]);
        edges = edgesFromTriangle(oriented);
        // Edge 0→1 of the given triangle is edge 2→0 of the swapped one, and the other way round.
        const std::uint64_t swapped = edgeMask;
        // Edge 1→2 only changes direction, so its bit stays. A mask of 3, edges 0→1 and 1→2, keeps
        // 2 here and gains 4 below, ending as 6.
        edgeMask = swapped & MVShapeDrawerTriangleEdge12;
        if (swapped & MVShapeDrawerTriangleEdge01) edgeMask |= MVShapeDrawerTriangleEdge20;
        if (swapped & MVShapeDrawerTriangleEdge20) edgeMask |= MVShapeDrawerTriangleEdge01;
    }
    filledTriangles_.push_back(verticesForTriangle(expandedTriangleFromEdges(edges), edges, edgeMask));
}

// Uploads the triangle list in place of the stroke and shadow lists. Each triangle is three
// vertices of 112 bytes without gaps, so two triangles take 672 bytes.
void MVShapeDrawerTriangularMeshShape::updateBuffer() {
    arrayBuffer()->setDataWithConcatenatedData(
        {MVArrayBuffer::Bytes(reinterpret_cast<const std::uint8_t*>(filledTriangles_.data()),
                              filledTriangles_.size() * sizeof(MVShapeDrawerTriangle))});
}
