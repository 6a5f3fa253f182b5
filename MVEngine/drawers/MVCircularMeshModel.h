#pragma once

#include <cstdint>
#include <vector>

#include "MVKit/MVVector.h"
#include "platform/runtime/Object.h"

// The fixed triangle mesh of the unit disc that circular patches are drawn on and whose vertices
// carry their membrane colours: a centre vertex and eight rings around it, each with twice the
// vertices of the one inside, the outermost on the unit circle. Ring vertices are addressed by
// index only (level k >= 1 holds 8 * 2^(k-1) vertices from index 2^(k+2) - 7 on), never by angle:
// each ring starts half a step clockwise of the ring inside it.
//
// Coordinates are centred at the origin with y up; every triangle is counter-clockwise there.
class MVCircularMeshModel : public pf::Object {
public:
    // Builds the whole mesh; nothing changes it afterwards.
    MVCircularMeshModel();

    // Every vertex, ring by ring from the centre out.
    const std::vector<MVVector2>& vertices() const { return vertices_; }
    // Three vertex indices per triangle, in the order the triangles were made.
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    // The outermost ring (the last numberOfBoundaryVertices() vertices), kept apart as the mesh is built.
    const std::vector<MVVector2>& boundaryVertices() const { return boundaryVertices_; }

    unsigned numberOfVertices() const { return static_cast<unsigned>(vertices_.size()); }
    unsigned numberOfBoundaryVertices() const { return numOfVerticesInLevel(numberOfVertexLevels() - 1); }
    // The centre counts as level 0.
    static constexpr unsigned numberOfVertexLevels() { return kNumberOfVertexLevels; }
    // The vertices joined to the centre: the size of level 1.
    static constexpr unsigned rootNodeRank() { return kRootNodeRank; }

    // Both fail a parameter assertion for a level at or beyond numberOfVertexLevels().
    static unsigned firstVertexIndex(unsigned level);
    static unsigned numOfVerticesInLevel(unsigned level);
    static unsigned firstBoundaryVertexIndex() { return firstVertexIndex(numberOfVertexLevels() - 1); }

    // The construction steps.
    void createCircularMesh();
    // Appends a ring of twice the previous ring's vertices at the radius, each odd vertex on the ray
    // of a parent and each even one half-way between two, with three triangles per parent.
    void createLevelOfVertices(double radius, unsigned numberOfParents);
    // 1 - ((8 - level) / 8)^2: the rings crowd towards the rim, where the membrane's boundary values
    // are sampled; level 8 is exactly 1.
    static double vertexRadius(unsigned level);
    // atan2 of the point about the centre, in radians.
    static double angleFromPolar(MVVector2 point, MVVector2 center);

private:
    static constexpr unsigned kNumberOfVertexLevels = 9;
    static constexpr unsigned kRootNodeRank = 8;

    std::vector<MVVector2> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<MVVector2> boundaryVertices_;
};
