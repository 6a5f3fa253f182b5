// Quad containment beside OpenCV's polygon test on the same corners and points, and the row-sharded
// dispatcher beside the same per-pixel work in one loop on the calling thread.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "MVKit/MVMatParallelDispatcher.h"
#include "MVKit/MVQuad.h"

namespace {
namespace bench_kit_geometry {

// Runs both containment tests over one shared list of points, once for a convex quad and once for
// a self-intersecting one, then times one in-place float loop either split into shards or run
// whole. Each pair shares its input and its work, so the difference lies in the implementation.
const MVQuadCorners kConvex{pf::Point{10, 5}, pf::Point{120, 20}, pf::Point{100, 90}, pf::Point{0, 70}};
// The corner order makes the edges (0,0)–(100,100) and (100,0)–(0,100) cross at (50,50).
const MVQuadCorners kBowTie{pf::Point{0, 0}, pf::Point{100, 100}, pf::Point{100, 0}, pf::Point{0, 100}};

std::vector<pf::Point> randomPoints() {
    // The fixed seed gives every call the same points, which keeps the two tests comparable.
    std::mt19937 generator(7);
    // The range reaches past the convex quad's bounds (x 0 to 120, y 5 to 90), so points can fall
    // inside and outside.
    std::uniform_real_distribution<double> coordinate(-10, 130);
    std::vector<pf::Point> points(1024);
    for (auto& p : points) p = {coordinate(generator), coordinate(generator)};
    return points;
}

void quadContains(benchmark::State& state, const MVQuadCorners& corners) {
    const MVQuad quad(corners);
    const auto points = randomPoints();
    std::size_t i = 0;
    // The mask wraps the index because the list holds 1024 points, a power of two: i = 1024 reads
    // points[0] again. Changing the count means changing the mask here and in openCVContains.
    for (auto _ : state) benchmark::DoNotOptimize(quad.containsPoint(points[i++ & 1023]));
}

void openCVContains(benchmark::State& state, const MVQuadCorners& corners) {
    std::vector<cv::Point2f> contour;
    for (const auto& c : corners) contour.emplace_back(c.x, c.y);
    const auto points = randomPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        const pf::Point p = points[i++ & 1023];
        // With false, OpenCV returns only the side (1, 0 or -1) and skips the distance to the
        // nearest edge.
        benchmark::DoNotOptimize(cv::pointPolygonTest(contour, cv::Point2f(p.x, p.y), false));
    }
}

void BM_QuadContainsConvex(benchmark::State& state) {
    quadContains(state, kConvex);
}
BENCHMARK(BM_QuadContainsConvex);
void BM_ReferenceOpenCVPointPolygonTestConvex(benchmark::State& state) {
    openCVContains(state, kConvex);
}
BENCHMARK(BM_ReferenceOpenCVPointPolygonTestConvex);
void BM_QuadContainsSelfIntersecting(benchmark::State& state) {
    quadContains(state, kBowTie);
}
BENCHMARK(BM_QuadContainsSelfIntersecting);
void BM_ReferenceOpenCVPointPolygonTestSelfIntersecting(benchmark::State& state) {
    openCVContains(state, kBowTie);
}
BENCHMARK(BM_ReferenceOpenCVPointPolygonTestSelfIntersecting);

// Expects single-channel float data. It fetches a pointer for each row, so rows need not be
// contiguous, and it writes in place: a pixel starting at 1 becomes about 1.414, then keeps
// approaching about 1.618, so repeated iterations stay finite.
void work(cv::Mat& mat) {
    for (int y = 0; y < mat.rows; ++y) {
        float* row = mat.ptr<float>(y);
        for (int x = 0; x < mat.cols; ++x) row[x] = std::sqrt(row[x] * 1.0001f + 1.0f);
    }
}

void BM_ShardedRows(benchmark::State& state) {
    MVMatParallelDispatcher dispatcher(4);
    cv::Mat mat(2048, 2048, CV_32FC1, cv::Scalar(1));
    for (auto _ : state)
        dispatcher.processMatAndWait(&mat, [](std::size_t, std::size_t, cv::Mat& shard) { work(shard); });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mat.total() * mat.elemSize()));
}
// Wall time counts shards run on other threads, which the calling thread's CPU time would miss.
BENCHMARK(BM_ShardedRows)->UseRealTime();

void BM_ReferenceOneLoopOnTheCallingThread(benchmark::State& state) {
    cv::Mat mat(2048, 2048, CV_32FC1, cv::Scalar(1));
    for (auto _ : state) work(mat);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mat.total() * mat.elemSize()));
}
BENCHMARK(BM_ReferenceOneLoopOnTheCallingThread)->UseRealTime();

}  // namespace bench_kit_geometry
}  // namespace
