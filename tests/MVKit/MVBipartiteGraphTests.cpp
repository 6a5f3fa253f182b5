/*
 * Exercises a two-sided graph whose edges join a vertex of one partition to vertices of the other.
 * Apart from the empty-graph case, the tests start from a small fixture graph, change it, and read
 * back partitions and neighbour sets from both ends of the edges. Rejected changes go through
 * expectFailure, which looks for the expected text in the exception's reason.
 */
#include <gtest/gtest.h>

#include "MVKit/MVAssert.h"
#include "MVKit/MVBipartiteGraph.h"

namespace {

using VertexSet = MVBipartiteGraph::VertexSet;

// Passes when the reason contains message anywhere, since the assertion puts its own text and
// source position in front. Exceptions that are not an MVException escape to the test.
void expectFailure(const std::function<void()>& body, const std::string& message) {
    try {
        body();
        ADD_FAILURE() << "no failure; expected " << message;
    } catch (const MVException& e) {
        EXPECT_NE(e.reason().find(message), std::string::npos) << e.reason();
    }
}

// a in A; b, c in B; d in A; edges a-b, a-c.
class MVBipartiteGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        graph.addVertex("a", MVBipartiteGraphPartitionA);
        graph.addVertex("b", MVBipartiteGraphPartitionB);
        graph.addVertex("c", MVBipartiteGraphPartitionB);
        graph.addVertex("d", MVBipartiteGraphPartitionA);
        graph.addEdgesBetweenVertex("a", {"b", "c"});
    }
    // Valid only for a vertex in the graph: an unknown one has no set to unwrap, whereas an
    // isolated one such as d gives an empty set.
    VertexSet neighbours(const char* v) { return graph.verticesAdjacentToVertex(v).value(); }
    MVBipartiteGraph graph;
};

TEST(MVBipartiteGraph, NewGraphIsEmpty) {
    MVBipartiteGraph graph;
    EXPECT_TRUE(graph.verticesInPartitionA().empty());
    EXPECT_TRUE(graph.verticesInPartitionB().empty());
    EXPECT_EQ(graph.partitionOfVertex("x"), MVBipartiteGraphPartitionNone);
    EXPECT_FALSE(graph.verticesAdjacentToVertex("x").has_value());
}

TEST_F(MVBipartiteGraphTest, EdgesAreStoredOnBothEnds) {
    EXPECT_EQ(neighbours("a"), (VertexSet{"b", "c"}));
    EXPECT_EQ(neighbours("b"), VertexSet{"a"});
    EXPECT_EQ(neighbours("c"), VertexSet{"a"});
    EXPECT_EQ(neighbours("d"), VertexSet{});
    EXPECT_EQ(graph.verticesInPartitionA(), (VertexSet{"a", "d"}));
    EXPECT_EQ(graph.verticesInPartitionB(), (VertexSet{"b", "c"}));
    EXPECT_EQ(graph.partitionOfVertex("c"), MVBipartiteGraphPartitionB);
    // Vertices compare by value: a number key finds a number of another tag.
    graph.addVertex(7, MVBipartiteGraphPartitionB);
    EXPECT_EQ(graph.partitionOfVertex(7.0), MVBipartiteGraphPartitionB);
}

TEST_F(MVBipartiteGraphTest, AddingVertices) {
    graph.addVertex("a", MVBipartiteGraphPartitionA);  // already there: nothing changes
    EXPECT_EQ(neighbours("a"), (VertexSet{"b", "c"}));
    // Partition A appears as 0 and B as 1 in the messages, so 2 and -1 below are the nearest
    // values outside the valid range.
    expectFailure([&] { graph.addVertex("a", MVBipartiteGraphPartitionB); },
                  "Attempting to add vertex (a) existing in partition (0) to partition (1)");
    expectFailure([&] { graph.addVertex("e", 2); }, "Invalid partition (2) provided");
    expectFailure([&] { graph.addVertex("e", -1); }, "Invalid partition (-1) provided");
    EXPECT_EQ(graph.partitionOfVertex("e"), MVBipartiteGraphPartitionNone);
}

TEST_F(MVBipartiteGraphTest, FailedEdgeChangesLeaveTheGraphAsItWas) {
    auto before = graph.copy();
    expectFailure([&] { graph.addEdgesBetweenVertex("a", {"b"}); },
                  "Attempting to add already existing edge from (a) to vertex (b)");
    // d lies in A like a, while the neighbours of a must come from partition 1, which holds b and
    // c.
    expectFailure([&] { graph.addEdgesBetweenVertex("a", {"d"}); },
                  "Certain vertices ({d}) of given vertices ({d}) are not among vertices ({b, c}) of partition (1)");
    // z is unknown, so its partition is None, which has no opposite side.
    expectFailure([&] { graph.addEdgesBetweenVertex("z", {"b"}); },
                  "Attempting to compute opposite partition of MVBipartiteGraphPartitionNone");
    // e is added to the graph and to the copy alike, so that a difference found by isEqual below
    // can only come from the failed calls.
    graph.addVertex("e", MVBipartiteGraphPartitionB);
    before->addVertex("e", MVBipartiteGraphPartitionB);
    // a-b exists, a-e does not: nothing may be removed, whatever the order of the set.
    expectFailure([&] { graph.removeEdgesBetweenVertex("a", {"b", "e"}); }, "Attempting to remove non-existent edge");
    EXPECT_TRUE(graph.isEqual(*before));
    EXPECT_EQ(neighbours("b"), VertexSet{"a"});
}

TEST_F(MVBipartiteGraphTest, RemovingEdgesAndVertices) {
    // Removing the edge from b's side must clear the entry on a's side too.
    graph.removeEdgesBetweenVertex("b", {"a"});
    EXPECT_EQ(neighbours("a"), VertexSet{"c"});
    EXPECT_EQ(neighbours("b"), VertexSet{});

    graph.removeVertex("a");
    EXPECT_EQ(graph.partitionOfVertex("a"), MVBipartiteGraphPartitionNone);
    EXPECT_EQ(graph.verticesInPartitionB(), (VertexSet{"b", "c"}));
    // c is still a vertex, but its edge went away together with a.
    EXPECT_EQ(neighbours("c"), VertexSet{});
    graph.removeVertex("nothing");  // ignored
}

TEST_F(MVBipartiteGraphTest, ReplacingAVertexKeepsItsEdges) {
    graph.replaceVertex("b", "e");
    EXPECT_EQ(graph.partitionOfVertex("e"), MVBipartiteGraphPartitionB);
    EXPECT_EQ(graph.partitionOfVertex("b"), MVBipartiteGraphPartitionNone);
    EXPECT_EQ(neighbours("e"), VertexSet{"a"});
    EXPECT_EQ(neighbours("a"), (VertexSet{"c", "e"}));
    expectFailure([&] { graph.replaceVertex("b", "f"); }, "Attempting to replace non-existing vertex (b)");
    // c is already a vertex of the other partition, so it cannot take the place of a.
    expectFailure([&] { graph.replaceVertex("a", "c"); },
                  "Attempting to replace vertex (a) in partition (0) by vertex (c) already existing in partition (1)");
}

TEST_F(MVBipartiteGraphTest, CopiesAreEqualAndIndependent) {
    auto copy = graph.copy();
    EXPECT_TRUE(copy->isEqual(graph));
    EXPECT_EQ(copy->hash(), graph.hash());
    // The copy must not share neighbour sets with its source: adding d-b touches the sets of both
    // d and b, and neither may change in the original.
    copy->addEdgesBetweenVertex("d", {"b"});
    EXPECT_FALSE(copy->isEqual(graph));
    EXPECT_EQ(neighbours("d"), VertexSet{});
    EXPECT_EQ(neighbours("b"), VertexSet{"a"});

    // Built in another order, the same graph is equal and hashes alike.
    MVBipartiteGraph other;
    other.addVertex("c", MVBipartiteGraphPartitionB);
    other.addVertex("d", MVBipartiteGraphPartitionA);
    other.addVertex("b", MVBipartiteGraphPartitionB);
    other.addVertex("a", MVBipartiteGraphPartitionA);
    // The edges are also entered from the B side here, where the fixture entered them from a.
    other.addEdgesBetweenVertex("c", {"a"});
    other.addEdgesBetweenVertex("b", {"a"});
    EXPECT_TRUE(other.isEqual(graph));
    EXPECT_EQ(other.hash(), graph.hash());
}

}  // namespace
