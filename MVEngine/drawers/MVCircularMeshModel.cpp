/*
 * Builds a triangle mesh of the unit disc once, in the constructor: a fan around the centre first,
 * then ring after ring, each made from the ring appended last. Rings lie back to back in the
 * vertex list, so the index arithmetic of firstVertexIndex and the order of the appends must
 * agree.
 */
#include "MVEngine/drawers/MVCircularMeshModel.h"

#include <cmath>
#include <numbers>

#include "MVKit/MVAssert.h"

MVCircularMeshModel::MVCircularMeshModel() {
    createCircularMesh();
}

unsigned MVCircularMeshModel::firstVertexIndex(unsigned level) {
    MVParameterAssert(level < kNumberOfVertexLevels);
    // The centre and the rings before this one hold 1 + 8 * (2^(level-1) - 1) vertices, which is
    // 2^(level+2) - 7: level 2 starts at 16 - 7 = 9.
    return level == 0 ? 0 : (1u << (level + 2)) - 7;
}

unsigned MVCircularMeshModel::numOfVerticesInLevel(unsigned level) {
    MVParameterAssert(level < kNumberOfVertexLevels);
    return level == 0 ? 1 : kRootNodeRank << (level - 1);
}

double MVCircularMeshModel::vertexRadius(unsigned level) {
    const double d = static_cast<double>(kNumberOfVertexLevels - 1 - level) * 0.125;
    return 1 - d * d;
}

double MVCircularMeshModel::angleFromPolar(MVVector2 point, MVVector2 center) {
    return std::atan2(static_cast<double>(point.y) - center.y, static_cast<double>(point.x) - center.x);
}

void MVCircularMeshModel::createCircularMesh() {
    vertices_.clear();
    indices_.clear();
    boundaryVertices_.clear();
    vertices_.push_back({0, 0});

    const double radius = vertexRadius(1);
    const double step = 2 * std::numbers::pi / kRootNodeRank;
    for (std::uint32_t k = 0; k < kRootNodeRank; ++k) {
        const double angle = k * step;
        vertices_.push_back(
            {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle))});
        indices_.insert(indices_.end(), {0, k + 1, (k + 1) % kRootNodeRank + 1});
    }

    unsigned parents = kRootNodeRank;
    for (unsigned level = 2; level < kNumberOfVertexLevels; ++level, parents *= 2)
        createLevelOfVertices(level + 1 == kNumberOfVertexLevels ? 1.0 : vertexRadius(level), parents);
    boundaryVertices_.assign(vertices_.begin() + firstBoundaryVertexIndex(), vertices_.end());
}

void MVCircularMeshModel::createLevelOfVertices(double radius, unsigned numberOfParents) {
    // Taken before the appends, c is the index of the new ring's first vertex, and the parents are
    // the p vertices just below it.
    const auto c = static_cast<std::uint32_t>(vertices_.size());
    const std::uint32_t p = numberOfParents, n = 2 * p;
    MVParameterAssert(p > 0 && p <= c);
    const double step = 2 * std::numbers::pi / n;
    // Stepping back once puts child 1 on parent 0's ray: with 8 parents the step is 22.5 degrees,
    // so the ring starts at -22.5 and child 1 lies at 0.
    const double start = angleFromPolar(vertices_[c - p], {0, 0}) - step;
    for (std::uint32_t j = 0; j < n; ++j) {
        const double angle = start + j * step;
        vertices_.push_back(
            {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle))});
    }

    auto parent = [&](std::uint32_t i) { return c - p + i % p; };
    auto child = [&](std::uint32_t j) { return c + j % n; };
    for (std::uint32_t i = 0; i < p; ++i) {
        indices_.insert(indices_.end(), {parent(i), child(2 * i), child(2 * i + 1)});
        indices_.insert(indices_.end(), {parent(i), child(2 * i + 1), child(2 * i + 2)});
        // Closes the gap between neighbouring parents; both lambdas wrap, so with p = 8 and c = 9
        // the last triangle is (8, 9, 1).
        indices_.insert(indices_.end(), {parent(i), child(2 * i + 2), parent(i + 1)});
    }
}
