// One whole transformation step for one selected quad (the movement call, the transformable copy
// moved by it, its replacement in the objects handler with the handler's and the selection's
// notifications), beside a bare copy and translation of a quad; and one selection tap among 100
// quads of a handler (hit test from the front, selection with its callbacks, and the deselection
// by the next tap), beside a linear scan of the quads' bounding rectangles.

#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/selection/QVObjectSelectionBehavior.h"
#include "app/interaction/transformation/QVObjectTransformationBehavior.h"
#include "bench/CanvasBenchSupport.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_app_objects_on_canvas {

canvasbench::CanvasInWindow& canvas() {
    static canvasbench::CanvasInWindow shared(cv::Mat(300, 400, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
    return shared;
}

// Puts each transformed copy in its source's place, as the interaction behaviour does.
struct WriteBack : QVObjectTransformationBehaviorDelegate, QVObjectSelectionDelegate {
    void transformedObject(const std::shared_ptr<pf::Object>& copy,
                           const std::shared_ptr<QVObjectTransformationInputData>& data) override {
        handler->replaceObject(data->originalObject(), copy);
    }
    void objectSelected(const std::shared_ptr<pf::Object>& object) override { handler->useAsActiveObject(object); }
    void objectDeselected(const std::shared_ptr<pf::Object>&) override { handler->useAsActiveObject(nullptr); }
    std::shared_ptr<QVBasicProcessorObjectsHandler> handler;
};

std::shared_ptr<QVTransformableQuad> quadAt(double x, double y) {
    return MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(x, y, 30, 20));
}

void BareQuadCopyAndTranslation(benchmark::State& state) {
    auto quad = quadAt(10, 10);
    for (auto _ : state) {
        auto copy = std::static_pointer_cast<QVTransformableQuad>(quad->copy());
        copy->translate({0.5, -0.25});
        quad = copy;
        benchmark::DoNotOptimize(quad.get());
    }
}

void TransformationStepWrittenBack(benchmark::State& state) {
    auto& c = canvas();
    auto handler = QVBasicProcessorObjectsHandler::make({quadAt(10, 10), quadAt(100, 10)});
    auto target = handler->objects().back();
    auto writeBack = std::make_shared<WriteBack>();
    writeBack->handler = handler;
    auto selection = QVObjectSelectionBehavior::make(c.canvas, 1);
    selection->setDelegate(writeBack);
    selection->setObjectsProvider(handler);
    selection->selectObject(target);
    auto behavior = QVObjectTransformationBehavior::make(c.canvas);
    behavior->setObjectsProvider(selection);
    behavior->setDelegate(writeBack);
    behavior->objectTranslationBeganAtLocation({110, 20});
    for (auto _ : state) behavior->objectTranslated({0.5, -0.25}, {110, 20});
    behavior->objectTranslationEndedAtLocation({110, 20});
    if (selection->objects().size() != 1 || selection->objects()[0] != handler->activeObject())
        state.SkipWithError("the selection did not follow the written-back copies");
}

std::vector<std::shared_ptr<pf::Object>> hundredQuads() {
    std::vector<std::shared_ptr<pf::Object>> quads;
    for (int i = 0; i < 100; ++i) quads.push_back(quadAt(3.0 * (i % 10), 2.5 * (i / 10)));
    return quads;
}

void BoundingRectScan(benchmark::State& state) {
    const auto quads = hundredQuads();
    const pf::Point p{1, 1};  // only the back-most quad holds it: the scan walks all of them
    for (auto _ : state) {
        std::shared_ptr<pf::Object> hit;
        for (auto it = quads.rbegin(); it != quads.rend(); ++it) {
            const pf::Rect r = static_cast<const MVQuad&>(**it).boundingRect();
            if (p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY()) {
                hit = *it;
                break;
            }
        }
        benchmark::DoNotOptimize(hit.get());
    }
}

void SelectionTapAmongHundred(benchmark::State& state) {
    auto& c = canvas();
    auto handler = QVBasicProcessorObjectsHandler::make(hundredQuads());
    auto writeBack = std::make_shared<WriteBack>();
    writeBack->handler = handler;
    auto selection = QVObjectSelectionBehavior::make(c.canvas, 1);
    selection->setDelegate(writeBack);
    selection->setObjectsProvider(handler);
    // Taps alternate: one at (1, 1), which only the back-most quad holds, walks all hit tests and
    // selects it; one far away hits nothing and deselects it again.
    bool on = false;
    for (auto _ : state) {
        selection->tapAtLocation(on ? pf::Point{1000, 1000} : pf::Point{1, 1});
        on = !on;
    }
    benchmark::DoNotOptimize(selection->hasSelectedObjects());
}

BENCHMARK(BareQuadCopyAndTranslation);
BENCHMARK(TransformationStepWrittenBack);
BENCHMARK(BoundingRectScan);
BENCHMARK(SelectionTapAmongHundred);

void report(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nObjects on the canvas, as ratios to a reference of the same run:\n");
    if (t.count("TransformationStepWrittenBack") && t.count("BareQuadCopyAndTranslation") &&
        t["BareQuadCopyAndTranslation"] > 0)
        r.line("one transformation step written back: %8.0f ns = %6.1f x a bare quad copy and translation (%.0f ns)\n",
               t["TransformationStepWrittenBack"], t["TransformationStepWrittenBack"] / t["BareQuadCopyAndTranslation"],
               t["BareQuadCopyAndTranslation"]);
    if (t.count("SelectionTapAmongHundred") && t.count("BoundingRectScan") && t["BoundingRectScan"] > 0)
        r.line("a selection tap among 100 quads:      %8.0f ns = %6.1f x scanning their bounding rects (%.0f ns)\n",
               t["SelectionTapAmongHundred"], t["SelectionTapAmongHundred"] / t["BoundingRectScan"],
               t["BoundingRectScan"]);
}

const bool appObjectsOnCanvasHooks = benchsupport::addFileHooks({.report = report});

}  // namespace bench_app_objects_on_canvas
}  // namespace
