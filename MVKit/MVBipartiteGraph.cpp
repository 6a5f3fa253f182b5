/*
 * Stores an undirected graph whose edges run only between two partitions. Each partition has a map
 * from a vertex to the set of its neighbours, so an edge appears twice, once at either end, and a
 * vertex belongs to at most one partition. Vertices must be added before edges can name them. The
 * edge methods finish their checks before they change either map, and replacing or removing a
 * vertex is built on them, so both ends stay in agreement.
 */
#include "MVKit/MVBipartiteGraph.h"

#include <algorithm>
#include <vector>

#include "MVKit/MVAssert.h"

namespace {

// As the platform prints objects in messages: a string as its text, anything else as described.
std::string name(const pf::Value& vertex) {
    return vertex.isString() ? vertex.string() : vertex.description();
}

}  // namespace

std::string MVDescriptionOfVertexSet(const MVBipartiteGraph::VertexSet& vertices) {
    // Sorted, so that messages do not depend on the hash order.
    std::vector<std::string> names;
    for (const auto& v : vertices) names.push_back(name(v));
    std::sort(names.begin(), names.end());
    std::string text = "{";
    // The separator goes before every name but the first: b and a give {a, b}, and an empty set
    // gives {}.
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    return text + "}";
}

// The edge methods also rely on this check to reject an unknown vertex, whose partition is None.
MVBipartiteGraphPartition MVBipartiteGraph::oppositePartition(MVBipartiteGraphPartition partition) {
    MVParameterAssert(partition != MVBipartiteGraphPartitionNone,
                      "Attempting to compute opposite partition of MVBipartiteGraphPartitionNone");
    return partition == MVBipartiteGraphPartitionA ? MVBipartiteGraphPartitionB : MVBipartiteGraphPartitionA;
}

MVBipartiteGraphPartition MVBipartiteGraph::partitionOfVertex(const pf::Value& vertex) const {
    if (edgeMaps_[MVBipartiteGraphPartitionA].contains(vertex)) return MVBipartiteGraphPartitionA;
    if (edgeMaps_[MVBipartiteGraphPartitionB].contains(vertex)) return MVBipartiteGraphPartitionB;
    return MVBipartiteGraphPartitionNone;
}

void MVBipartiteGraph::addVertex(const pf::Value& vertex, long partition) {
    // The partition arrives as a plain number and is used as an index below, so its range is
    // checked first.
    MVParameterAssert(partition >= 0 && partition < (long)edgeMaps_.size(), "Invalid partition (%ld) provided",
                      partition);
    const MVBipartiteGraphPartition partitionOfVertex = this->partitionOfVertex(vertex);
    if (partitionOfVertex == MVBipartiteGraphPartitionNone) {
        edgeMaps_[partition].emplace(vertex, VertexSet());
        return;
    }
    // Adding a vertex again to its own partition is accepted and leaves its edges untouched; only
    // the other partition is refused.
    MVParameterAssert(partition == partitionOfVertex,
                      "Attempting to add vertex (%s) existing in partition (%ld) to partition (%ld)",
                      name(vertex).c_str(), (long)partitionOfVertex, partition);
}

void MVBipartiteGraph::replaceVertex(const pf::Value& vertex, const pf::Value& newVertex) {
    const MVBipartiteGraphPartition partitionOfVertexToReplace = partitionOfVertex(vertex);
    MVParameterAssert(partitionOfVertexToReplace != MVBipartiteGraphPartitionNone,
                      "Attempting to replace non-existing vertex (%s)", name(vertex).c_str());
    const MVBipartiteGraphPartition partitionOfNewVertex = partitionOfVertex(newVertex);
    // Both checks come before any change, so a refused replacement leaves the graph as it was.
    // Replacing a vertex by itself is refused too, because the new vertex is then already present.
    MVParameterAssert(partitionOfNewVertex == MVBipartiteGraphPartitionNone,
                      "Attempting to replace vertex (%s) in partition (%ld) by vertex (%s) already existing in "
                      "partition (%ld)",
                      name(vertex).c_str(), (long)partitionOfVertexToReplace, name(newVertex).c_str(),
                      (long)partitionOfNewVertex);
    // A copy, taken now because removing the vertex erases the stored set. The new vertex starts
    // without edges and then receives exactly these.
    const VertexSet neighbours = edgeMaps_[partitionOfVertexToReplace].at(vertex);
    removeVertex(vertex);
    addVertex(newVertex, partitionOfVertexToReplace);
    addEdgesBetweenVertex(newVertex, neighbours);
}

void MVBipartiteGraph::removeVertex(const pf::Value& vertex) {
    const MVBipartiteGraphPartition partition = partitionOfVertex(vertex);
    if (partition == MVBipartiteGraphPartitionNone) return;
    // This must be a copy: the call below erases from the stored set while it walks the one it is
    // given. The edges go before the vertex so that no neighbour keeps a reference to a vertex
    // that is gone.
    const VertexSet neighbours = edgeMaps_[partition].at(vertex);
    removeEdgesBetweenVertex(vertex, neighbours);
    edgeMaps_[partition].erase(vertex);
}

// Throws when a given vertex is not in the partition, and names all the missing ones at once. If
// the partition holds x and y, then x and z are refused with {z} as the missing set; an empty set
// passes.
void MVBipartiteGraph::validateVertices(const VertexSet& vertices, MVBipartiteGraphPartition partition) const {
    const EdgeMap& map = edgeMaps_[partition];
    VertexSet missing;
    for (const auto& v : vertices)
        if (!map.contains(v)) missing.insert(v);
    if (missing.empty()) return;
    MVParameterAssert(false,
                      "Certain vertices (%s) of given vertices (%s) are not among vertices (%s) of partition (%ld)",
                      MVDescriptionOfVertexSet(missing).c_str(), MVDescriptionOfVertexSet(vertices).c_str(),
                      MVDescriptionOfVertexSet(verticesInPartition(partition)).c_str(), (long)partition);
}

void MVBipartiteGraph::addEdgesBetweenVertex(const pf::Value& vertex, const VertexSet& vertices) {
    const MVBipartiteGraphPartition partition = partitionOfVertex(vertex);
    // Throws for a vertex that is not in the graph, so the lookups below can use at() without a
    // further check.
    const MVBipartiteGraphPartition opposite = oppositePartition(partition);
    validateVertices(vertices, opposite);

    VertexSet& adjacent = edgeMaps_[partition].at(vertex);
    VertexSet intersectionSet;
    for (const auto& u : vertices)
        if (adjacent.contains(u)) intersectionSet.insert(u);
    // The message arguments are evaluated only when the check fails, so begin() is dereferenced
    // only when the set has an element. A single edge that exists already refuses the whole call,
    // new edges included.
    MVParameterAssert(!intersectionSet.size(), "Attempting to add already existing edge from (%s) to vertex (%s)",
                      name(vertex).c_str(), name(*intersectionSet.begin()).c_str());
    // Every edge is stored on both ends; check the other ends before changing either side, so
    // that a failure leaves the graph as it was.
    for (const auto& u : vertices) {
        const VertexSet& adjacentVertices = edgeMaps_[opposite].at(u);
        // The near end was found free of these edges above, so this fails only if the two ends
        // disagree. That is a broken invariant and not a bad argument, hence the other kind of
        // assertion.
        MVAssert(!adjacentVertices.contains(vertex),
                 "Attempting to add already existing edge from vertex (%s) to vertex (%s)", name(u).c_str(),
                 name(vertex).c_str());
    }
    adjacent.insert(vertices.begin(), vertices.end());
    for (const auto& u : vertices) edgeMaps_[opposite].at(u).insert(vertex);
}

void MVBipartiteGraph::removeEdgesBetweenVertex(const pf::Value& vertex, const VertexSet& vertices) {
    const MVBipartiteGraphPartition partition = partitionOfVertex(vertex);
    const MVBipartiteGraphPartition opposite = oppositePartition(partition);
    validateVertices(vertices, opposite);

    // All checks first, so that a missing edge leaves every edge in place on both of its ends.
    for (const auto& u : vertices) {
        const VertexSet& adjacentVertices = edgeMaps_[opposite].at(u);
        MVParameterAssert(adjacentVertices.contains(vertex),
                          "Attempting to remove non-existent edge from vertex (%s) to vertex (%s)", name(u).c_str(),
                          name(vertex).c_str());
    }
    VertexSet& adjacentVertices = edgeMaps_[partition].at(vertex);
    for (const auto& vertexToRemove : vertices) {
        // Looks at the same edges from the near end; with both ends in agreement the loop above
        // has already caught a missing one.
        MVParameterAssert(adjacentVertices.contains(vertexToRemove),
                          "Attempting to remove non-existent edge from vertex (%s) to vertices (%s)",
                          name(vertex).c_str(), name(vertexToRemove).c_str());
    }
    for (const auto& u : vertices) edgeMaps_[opposite].at(u).erase(vertex);
    for (const auto& u : vertices) adjacentVertices.erase(u);
}

// An unknown vertex gives no set at all, while a known vertex without edges gives an empty one.
// The set is a copy, so changing it does not change the graph.
std::optional<MVBipartiteGraph::VertexSet> MVBipartiteGraph::verticesAdjacentToVertex(const pf::Value& vertex) const {
    const MVBipartiteGraphPartition partition = partitionOfVertex(vertex);
    if (partition == MVBipartiteGraphPartitionNone) return std::nullopt;
    return edgeMaps_[partition].at(vertex);
}

MVBipartiteGraph::VertexSet MVBipartiteGraph::verticesInPartition(MVBipartiteGraphPartition partition) const {
    VertexSet vertices;
    for (const auto& [v, neighbours] : edgeMaps_[partition]) vertices.insert(v);
    return vertices;
}

std::shared_ptr<MVBipartiteGraph> MVBipartiteGraph::copy() const {
    auto graph = std::make_shared<MVBipartiteGraph>();
    // Copies both maps with their neighbour sets, so edges changed later in one graph do not show
    // in the other.
    graph->edgeMaps_ = edgeMaps_;
    return graph;
}

bool MVBipartiteGraph::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* graph = dynamic_cast<const MVBipartiteGraph*>(&other);
    // Vertices without edges count, and so does the side: the same graph with A and B exchanged is
    // not equal. An object of another type gives a null pointer and compares unequal.
    return graph && edgeMaps_ == graph->edgeMaps_;
}

std::size_t MVBipartiteGraph::hash() const {
    // Independent of the maps' iteration order, as equal graphs must hash alike.
    std::size_t result = 0;
    for (std::size_t p = 0; p < edgeMaps_.size(); ++p) {
        for (const auto& [v, neighbours] : edgeMaps_[p]) {
            // The partition index enters the hash, so a vertex counts differently on each side: a
            // vertex hash of 2 gives 62 in the first map and 63 in the second.
            std::size_t h = v.hash() * 31 + p;
            for (const auto& u : neighbours) h += u.hash() * 0x9e3779b97f4a7c15ull;
            // Neighbours and vertices are both combined by addition, which gives the same sum in
            // any order, and unsigned overflow simply wraps. The shift mixes each vertex's sum
            // before it joins the total.
            result += h ^ (h >> 17);
        }
    }
    return result;
}

// Lists the vertices only, as in <MVBipartiteGraph: A = {a}, B = {x, y}>, so graphs that differ
// just in their edges print alike.
std::string MVBipartiteGraph::description() const {
    std::string text = "<MVBipartiteGraph: A = " + MVDescriptionOfVertexSet(verticesInPartitionA()) +
                       ", B = " + MVDescriptionOfVertexSet(verticesInPartitionB());
    return text + ">";
}
