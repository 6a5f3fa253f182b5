// The collage's mask processor redrawing the separator mask of a 2048 × 1536 collage of 15 cells
// after a change of separator width (10 and 11 pixels in turn), beside cv::fillPoly of the same
// tight quads, antialiased, into an 8-bit image of the same size. The cell map is drawn once per
// processor and a drag frame redraws neither mask, so this is the cost of a change of separator
// width, roundness or blank cells.
#include <opencv2/imgproc.hpp>

#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_collage_masks {

using namespace procbench;

const cv::Size kCollage(2048, 1536);

std::vector<std::shared_ptr<const MVQuad>> fifteenCells() {
    std::vector<std::shared_ptr<const MVQuad>> quads;
    const double w = kCollage.width / 5.0, h = kCollage.height / 3.0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            quads.push_back(MVQuad::quadFromRect(pf::Rect::make(column * w, row * h, w, h)));
    return quads;
}

void BM_CollageMasksBesideFillPoly(benchmark::State& state) {
    makeContextCurrent();
    const auto quads = fifteenCells();
    auto processor = std::make_shared<QVCollageMaskProcessor>(MVMMTexture::byteRedTextureWithSize(cv::Size2d(kCollage)), quads);
    std::vector<std::vector<cv::Point>> polygons;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        auto tight = processor->tightImageQuadPathForIndex(i);
        std::vector<cv::Point> polygon;
        for (const auto& c : tight->corners()) polygon.emplace_back(int(c.x), int(c.y));
        polygons.push_back(polygon);
    }
    cv::Mat separators(kCollage, CV_8UC1);
    bool wide = false;
    jobBesideReference(
        state,
        [&] {
            wide = !wide;
            processor->setSeparatorWidth(wide ? 11 : 10);
            processor->process();
        },
        [&] {
            separators.setTo(255);
            cv::fillPoly(separators, polygons, cv::Scalar(0), cv::LINE_AA);
            benchmark::DoNotOptimize(separators.data);
        },
        "fillPoly");
}
BENCHMARK(BM_CollageMasksBesideFillPoly)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_collage_masks
}  // namespace
