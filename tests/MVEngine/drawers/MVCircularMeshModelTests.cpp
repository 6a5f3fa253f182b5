/*
 * Checks MVCircularMeshModel, a disc of nine vertex levels joined by triangles, against numbers
 * worked out apart from it. The static functions give the layout (where each level starts, its
 * size and radius), while an instance returns the vertices, triangle indices and rim that must
 * agree with that layout. Later tests build on that agreement: they find a ring's vertices through
 * the first index of its level, and follow the mesh outwards from parent to child. No state is
 * shared, since each test that needs a mesh constructs its own.
 */
#include "MVEngine/drawers/MVCircularMeshModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MVKit/MVException.h"

namespace {

// Half the cross product of the edges from a to b and from a to c, positive when the corners run
// counter-clockwise: (0,0), (1,0), (0,1) gives 0.5. The float coordinates are widened before
// subtracting, so the thin triangles near the rim lose no further precision.
double signedArea(MVVector2 a, MVVector2 b, MVVector2 c) {
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

}  // namespace

TEST(MVCircularMeshModelTest, LevelLayoutFollowsTheRingTable) {
    struct Level {
        unsigned first, count;
        double radius;
    };
    // Ring k >= 1: 8 * 2^(k-1) vertices at 1 - ((8 - k) / 8)^2, worked out by hand.
    const Level table[] = {{0, 1, 0},          {1, 8, 0.234375},     {9, 16, 0.4375},
                           {25, 32, 0.609375}, {57, 64, 0.75},       {121, 128, 0.859375},
                           {249, 256, 0.9375}, {505, 512, 0.984375}, {1017, 1024, 1}};
    // An assertion that ends the test, because the loop below relies on exactly nine levels, one
    // for each row of the table.
    ASSERT_EQ(MVCircularMeshModel::numberOfVertexLevels(), 9u);
    EXPECT_EQ(MVCircularMeshModel::rootNodeRank(), 8u);
    for (unsigned level = 0; level < 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(MVCircularMeshModel::firstVertexIndex(level), table[level].first);
        EXPECT_EQ(MVCircularMeshModel::numOfVerticesInLevel(level), table[level].count);
        EXPECT_DOUBLE_EQ(MVCircularMeshModel::vertexRadius(level), table[level].radius);
        // The last level has no successor to ask, as firstVertexIndex(9) throws, so its end is the
        // total: 1 + 8 * (2^8 - 1) = 2041.
        const unsigned end = level + 1 < 9 ? MVCircularMeshModel::firstVertexIndex(level + 1) : 2041u;
        EXPECT_EQ(table[level].first + table[level].count, end);
    }
    EXPECT_EQ(MVCircularMeshModel::firstBoundaryVertexIndex(), 1017u);

    MVCircularMeshModel model;
    EXPECT_EQ(model.numberOfVertices(), 2041u);
    EXPECT_EQ(model.numberOfBoundaryVertices(), 1024u);
    EXPECT_EQ(model.vertices().size(), 2041u);
    // Three indices a triangle: 8 triangles fan out from the centre, and each of the 1016 vertices
    // of rings 1 to 7 adds three, so 3 * (8 + 3048) = 9168.
    EXPECT_EQ(model.indices().size(), 9168u);
}

TEST(MVCircularMeshModelTest, LevelsBeyondTheLastFailTheParameterAssertion) {
    for (unsigned level : {9u, 10u, 1000u}) {
        SCOPED_TRACE(level);
        EXPECT_THROW(MVCircularMeshModel::firstVertexIndex(level), MVInvalidArgumentException);
        EXPECT_THROW(MVCircularMeshModel::numOfVerticesInLevel(level), MVInvalidArgumentException);
    }
    // The loop above already requires level 9 to throw, so this block looks only at the reason,
    // which must name the failed condition word for word.
    try {
        MVCircularMeshModel::firstVertexIndex(9);
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("level < kNumberOfVertexLevels"), std::string::npos) << e.reason();
    }
}

TEST(MVCircularMeshModelTest, VerticesLieOnHandComputedCirclePoints) {
    // Ring 1 starts at angle 0; every later ring starts one of its own steps clockwise of the ring
    // inside it (-22.5 degrees for ring 2, -33.75 for ring 3, ...).
    MVCircularMeshModel model;
    const std::vector<MVVector2> vertices = model.vertices();
    EXPECT_EQ(vertices[0], (MVVector2{0, 0}));
    EXPECT_EQ(vertices[1], (MVVector2{0.234375f, 0}));
    double start = 0;
    for (unsigned level = 1; level < 9; ++level) {
        SCOPED_TRACE(level);
        const unsigned n = 8u << (level - 1);
        const double step = 2 * std::numbers::pi / n;
        if (level > 1) start -= step;
        const double radius = 1 - std::pow((8.0 - level) / 8.0, 2);
        // The centre and the rings inside add up to 1 + 8 * (2^(level-1) - 1), which is
        // 2^(level+2) - 7: ring 3 starts at 32 - 7 = 25.
        const unsigned first = (1u << (level + 2)) - 7;
        for (unsigned j = 0; j < n; ++j) {
            const MVVector2 v = vertices[first + j];
            ASSERT_NEAR(v.x, radius * std::cos(start + j * step), 1e-6) << j;
            ASSERT_NEAR(v.y, radius * std::sin(start + j * step), 1e-6) << j;
        }
    }
    EXPECT_NEAR(std::atan2(vertices[9].y, vertices[9].x) * 180 / std::numbers::pi, -22.5, 1e-5);
    EXPECT_NEAR(std::atan2(vertices[25].y, vertices[25].x) * 180 / std::numbers::pi, -33.75, 1e-5);
    // Vertex 10, the first odd vertex of ring 2, lies on the ray of vertex 1.
    EXPECT_NEAR(vertices[10].y, 0, 1e-7);
    EXPECT_GT(vertices[10].x, vertices[1].x);
}

// A ring has twice the vertices of the one inside it and starts one of its own steps earlier, so
// its vertex 2i + 1 has the angle of parent i.
TEST(MVCircularMeshModelTest, OddRingVerticesLieOnTheirParentsRays) {
    MVCircularMeshModel model;
    const std::vector<MVVector2> vertices = model.vertices();
    for (unsigned level = 2; level < 9; ++level) {
        const unsigned first = MVCircularMeshModel::firstVertexIndex(level);
        const unsigned parents = MVCircularMeshModel::firstVertexIndex(level - 1);
        for (unsigned i = 0; i < MVCircularMeshModel::numOfVerticesInLevel(level - 1); ++i) {
            const MVVector2 parent = vertices[parents + i], child = vertices[first + 2 * i + 1];
            ASSERT_NEAR(double(parent.x) * child.y - double(parent.y) * child.x, 0, 1e-6) << level << " " << i;
            // The zero cross product would also accept a child on the opposite side of the centre;
            // the positive dot product rules that out.
            ASSERT_GT(double(parent.x) * child.x + double(parent.y) * child.y, 0) << level << " " << i;
        }
    }
}

TEST(MVCircularMeshModelTest, TrianglesTileTheDiscCounterClockwiseWithoutOverlap) {
    MVCircularMeshModel model;
    const std::vector<MVVector2> vertices = model.vertices();
    const std::vector<std::uint32_t> indices = model.indices();
    double area = 0;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        // The indices are checked before they subscript the vertices, so a bad one ends the test
        // instead of reading out of range.
        ASSERT_LT(indices[t], 2041u);
        ASSERT_LT(indices[t + 1], 2041u);
        ASSERT_LT(indices[t + 2], 2041u);
        const double a = signedArea(vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]);
        ASSERT_GT(a, 0) << "triangle " << t / 3;
        area += a;
    }
    // Counter-clockwise triangles that cover exactly the 1024-gon of the rim: no gap, no overlap.
    const double n = 1024;
    // The tolerance is tight enough to tell the polygon from the full disc, whose area is about
    // 2e-5 larger.
    EXPECT_NEAR(area, 0.5 * n * std::sin(2 * std::numbers::pi / n), 1e-5);

    auto triangle = [&](std::size_t t) {
        return std::array<std::uint32_t, 3>{indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
    };
    EXPECT_EQ(triangle(0), (std::array<std::uint32_t, 3>{0, 1, 2}));
    // The last triangle of the fan closes it by returning to vertex 1.
    EXPECT_EQ(triangle(7), (std::array<std::uint32_t, 3>{0, 8, 1}));
    EXPECT_EQ(triangle(8), (std::array<std::uint32_t, 3>{1, 9, 10}));
    EXPECT_EQ(triangle(9), (std::array<std::uint32_t, 3>{1, 10, 11}));
    EXPECT_EQ(triangle(10), (std::array<std::uint32_t, 3>{1, 11, 2}));
    // Vertex 8 is the last parent of ring 1, so both its next child and its next neighbour wrap
    // round, to 9 and 1.
    EXPECT_EQ(triangle(8 + 24 - 1), (std::array<std::uint32_t, 3>{8, 9, 1}));
    EXPECT_EQ(indices.size() / 3, 3056u);
}

TEST(MVCircularMeshModelTest, BoundaryIsTheUnitCircleRingAndStaysTheSame) {
    MVCircularMeshModel model;
    const std::vector<MVVector2> vertices = model.vertices();
    const std::vector<MVVector2> boundary = model.boundaryVertices();
    // The size has to hold before the comparison below, which reads as many vertices from 1017 on:
    // 1017 + 1024 = 2041, exactly the end.
    ASSERT_EQ(boundary.size(), 1024u);
    EXPECT_TRUE(std::equal(boundary.begin(), boundary.end(), vertices.begin() + 1017));
    for (const MVVector2& v : boundary) ASSERT_NEAR(std::hypot(double(v.x), double(v.y)), 1.0, 1e-6);
    EXPECT_EQ(model.boundaryVertices(), boundary);
}
