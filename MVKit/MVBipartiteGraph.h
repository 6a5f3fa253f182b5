#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

enum MVBipartiteGraphPartition : long {
    MVBipartiteGraphPartitionA = 0,
    MVBipartiteGraphPartitionB = 1,
    MVBipartiteGraphPartitionNone = -1,  // a vertex that is not in the graph
};

// An undirected graph whose vertices lie in one of two partitions, with edges only between
// vertices of different partitions. Vertices are values (strings, numbers, value objects) compared
// by value. Misuse (unknown vertices, existing or missing edges, wrong partitions) fails a
// parameter assertion before anything changes. A graph belongs to one thread at a time.
class MVBipartiteGraph : public pf::Object {
public:
    using VertexSet = std::unordered_set<pf::Value, pf::ValueHash>;
    using EdgeMap = std::unordered_map<pf::Value, VertexSet, pf::ValueHash>;

    MVBipartiteGraph() = default;
    static std::shared_ptr<MVBipartiteGraph> graph() { return std::make_shared<MVBipartiteGraph>(); }

    // Adding a vertex already in that partition does nothing; one in the other partition fails.
    void addVertex(const pf::Value& vertex, long partition);
    // The new vertex (not in the graph yet) takes the old one's partition and edges.
    void replaceVertex(const pf::Value& vertex, const pf::Value& newVertex);
    // Removes the vertex with its edges; a vertex not in the graph is ignored.
    void removeVertex(const pf::Value& vertex);
    MVBipartiteGraphPartition partitionOfVertex(const pf::Value& vertex) const;

    // The vertices must all lie in the other partition than `vertex`, and none of the edges may
    // exist yet (adding) or every edge must exist (removing).
    void addEdgesBetweenVertex(const pf::Value& vertex, const VertexSet& vertices);
    void removeEdgesBetweenVertex(const pf::Value& vertex, const VertexSet& vertices);

    // A copy of the vertex's neighbours; nothing for a vertex not in the graph.
    std::optional<VertexSet> verticesAdjacentToVertex(const pf::Value& vertex) const;
    VertexSet verticesInPartitionA() const { return verticesInPartition(MVBipartiteGraphPartitionA); }
    VertexSet verticesInPartitionB() const { return verticesInPartition(MVBipartiteGraphPartitionB); }

    const std::array<EdgeMap, 2>& edgeMaps() const { return edgeMaps_; }

    // A new graph with its own neighbour sets (the vertex values are shared).
    std::shared_ptr<MVBipartiteGraph> copy() const;
    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    static MVBipartiteGraphPartition oppositePartition(MVBipartiteGraphPartition partition);

private:
    VertexSet verticesInPartition(MVBipartiteGraphPartition partition) const;
    void validateVertices(const VertexSet& vertices, MVBipartiteGraphPartition partition) const;

    std::array<EdgeMap, 2> edgeMaps_;
};

// "{a, b, c}" for messages.
std::string MVDescriptionOfVertexSet(const MVBipartiteGraph::VertexSet& vertices);
