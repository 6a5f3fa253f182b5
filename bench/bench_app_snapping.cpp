// The object interaction pipeline and its parts, each beside a reference from the same run:
// - one drag step through the interaction facade (validation, the snapper chain of the centre,
//   angle and aspect snappers, the write-back into the objects handler) beside the same step with
//   no snapper;
// - reading the interaction with an object selected, which rebuilds the snapper chain through the
//   snapper factory, beside reading it with nothing selected;
// - validating one transformed quad (valid, and invalid: moved back into the allowed area) beside
//   OpenCV's isContourConvex and intersectConvexConvex on the same quad and bounding quad;
// - rebuilding the snap marks after a zoom beside Cairo stroking the same six segments.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/facade/QVObjectInteractionFacade.h"
#include "app/interaction/indication/QVObjectSnapIndicationOverlay.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"
#include "app/interaction/snapping/QVObjectSnapperFactory.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "bench/CanvasBenchSupport.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_app_snapping {

// The canvas is built on the first call and then shared by every benchmark here, so its cost falls
// into whichever set-up asks first and not into a timed loop. cv::Mat takes rows before columns:
// the picture is 400 wide and 300 high.
canvasbench::CanvasInWindow& canvas() {
    static canvasbench::CanvasInWindow shared(cv::Mat(300, 400, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
    return shared;
}

// Whether a factory is set decides if there is any snapping: the same provider serves both sides
// of the drag-step comparison.
class Screen : public QVObjectSnapperProvider {
public:
    std::vector<std::shared_ptr<pf::Object>> objectSnappers() override {
        std::vector<std::shared_ptr<pf::Object>> snappers;
        // An empty list, not null snappers, stands for no snapping.
        if (!factory) return snappers;
        // Each call makes three new snappers, so the cost of reading an interaction includes
        // making them. The list keeps this order: centre, angle, aspect.
        for (auto type : {QVObjectDefaultSnapperTypeCenter, QVObjectDefaultSnapperTypeAngle90, QVObjectDefaultSnapperTypeAspect})
            snappers.push_back(factory->defaultObjectSnapperOfType(QVObjectDefaultSnapperType(type)));
        return snappers;
    }
    std::shared_ptr<QVObjectSnapperFactory> factory;
};

// One facade wired to its own handler and quad over the shared canvas, so that selection and moved
// quads do not carry over from one benchmark run to the next.
struct Pipeline {
    explicit Pipeline(bool snapping) {
        auto& c = canvas();
        snapView = QVObjectSnapIndicationOverlay::make(pf::Rect::zero(), qv_coordinateSystemInfoOfMVView(c.canvas));
        facade = QVObjectInteractionFacade::make(c.canvas, snapView, nullptr, 1);
        handler = QVBasicProcessorObjectsHandler::make();
        // The quad spans x 60 to 140 and y 50 to 110, so its centre is (100, 80), the location the
        // drag in PipelineStep reports.
        quad = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(60, 50, 80, 60));
        handler->addObject(quad);
        facade->setObjectsHandler(handler);
        // The factory is in place before the facade receives the provider, so the provider already
        // gives its final answer whenever it is first asked.
        if (snapping) screen->factory = std::make_shared<QVObjectSnapperFactory>(c.canvas);
        facade->setObjectSnapperProvider(screen);
    }
    std::shared_ptr<QVObjectSnapIndicationOverlay> snapView;
    std::shared_ptr<QVObjectInteractionFacade> facade;
    std::shared_ptr<QVBasicProcessorObjectsHandler> handler;
    std::shared_ptr<QVTransformableQuad> quad;
    // Initialised here because the constructor body already dereferences it.
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

void PipelineStep(benchmark::State& state) {
    Pipeline p(state.range(0) != 0);
    p.facade->selectObject(p.quad);
    (void)p.facade->interaction();
    // The argument and the presence of a snapper must agree, or the ratio would compare two equal
    // pipelines. An error raised before the loop keeps its body from running, while the calls
    // around it still execute.
    if ((p.facade->snapper() != nullptr) != (state.range(0) != 0)) state.SkipWithError("the snapper is not as asked");
    auto& t = *p.facade->transformationBehavior();
    // The drag begins and ends outside the loop, so only the active steps are timed.
    t.objectTranslationBeganAtLocation({100, 80});
    // Steps 1 to 19 add 3 each, reaching 57; steps 20 to 39 take away 60, reaching -3; step 40
    // adds 3. The translations sum to zero every 40 steps, so a long run does not push the quad
    // ever further.
    int i = 0;
    // Back and forth across the vertical centre line, so that the centre snaps and releases.
    for (auto _ : state) t.objectTranslated({(++i % 40) < 20 ? 3.0 : -3.0, 0}, {100, 80});
    t.objectTranslationEndedAtLocation({100, 80});
}

// Both runs have the snapper factory; only the selection differs, which leaves the building of the
// chain as the difference.
void ReadInteraction(benchmark::State& state) {
    Pipeline p(true);
    if (state.range(0)) p.facade->selectObject(p.quad);
    for (auto _ : state) benchmark::DoNotOptimize(p.facade->interaction().get());
}

// Used by the validator's benchmark and by OpenCV's, so that both test the same quad.
struct ValidationCase {
    std::shared_ptr<QVTransformationValidator> validator;
    std::shared_ptr<QVTransformableQuad> original, transformed;
    pf::Value data;
    explicit ValidationCase(bool valid) {
        validator = QVTransformationValidator::make(canvas().canvas);
        original = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(60, 50, 80, 60));
        // The valid quad moves to x 80 to 160, inside the 400-wide picture; the invalid one moves
        // to x 960 to 1040, wholly beyond it.
        transformed = std::dynamic_pointer_cast<QVTransformableQuad>(
            original->copyWithTranslation(valid ? pf::Point{20, 10} : pf::Point{900, 10}));
        data = pf::Value(QVObjectTransformationInputData::make(
            QVObjectTransformationEventState(QVObjectTransformationEventStateActive), original,
            QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {1, 0})));
    }
};

void ValidateQuad(benchmark::State& state) {
    ValidationCase v(state.range(0) != 0);
    for (auto _ : state) {
        // Every iteration starts again from the displaced quad. Keeping the corrected result would
        // make the invalid case valid after one pass.
        std::shared_ptr<pf::Object> result = v.transformed;
        if (!v.validator->isValidTransformedObject(result, v.data))
            result = v.validator->transformedObjectForInvalidObject(result, v.data);
        benchmark::DoNotOptimize(result.get());
    }
}

void OpenCVQuadTests(benchmark::State& state) {
    ValidationCase v(state.range(0) != 0);
    auto bounding = v.validator->boundingQuad();
    std::vector<cv::Point2f> quad, box, intersection;
    // The corners are converted to OpenCV's float points before the loop, so the reference times
    // the geometry alone.
    for (auto p : v.transformed->corners()) quad.emplace_back(float(p.x), float(p.y));
    for (auto p : bounding->corners()) box.emplace_back(float(p.x), float(p.y));
    for (auto _ : state) {
        const bool convex = cv::isContourConvex(quad);
        // The last argument makes a quad lying wholly inside the other count as an intersection;
        // without it the valid case could report none.
        const float area = cv::intersectConvexConvex(quad, box, intersection, true);
        benchmark::DoNotOptimize(convex);
        benchmark::DoNotOptimize(area);
    }
}

// The marks of both centre lines and their crossing.
struct Marks {
    Marks() {
        auto& c = canvas();
        const cv::Size2d size = c.canvas->contentSize();
        auto vertical = QVPointToLineSnapModule::withLineThroughPoint({size.width / 2, 0}, {size.width / 2, size.height}, 6, 30, 6);
        auto horizontal = QVPointToLineSnapModule::withLineThroughPoint({0, size.height / 2}, {size.width, size.height / 2}, 6, 30, 6);
        compound = QVCompoundPointToLineSnapModule::withSnapModules({vertical, horizontal});
        // Onto the vertical line, then onto the horizontal one too, in steps the modules accept.
        compound->valueForValue(QVSnapValueWithPoint({size.width / 2 + 8, size.height / 2 + 8}));
        // With a 400 by 300 content the points are (208, 158), (204, 158) and (204, 154): first
        // only x comes nearer to its line, then only y. The returned values are dropped, as the
        // calls are made for the state they leave in the modules.
        compound->valueForValue(QVSnapValueWithPoint({size.width / 2 + 4, size.height / 2 + 8}));
        compound->valueForValue(QVSnapValueWithPoint({size.width / 2 + 4, size.height / 2 + 4}));
        view = QVObjectSnapIndicationOverlay::make(c.canvas->bounds(), qv_coordinateSystemInfoOfMVView(c.canvas));
        view->addSnapModule(vertical);
        view->addSnapModule(horizontal);
        // Added last, since RebuildMarks looks for the crossing's path in the third layer.
        view->addSnapModule(compound);
    }
    std::shared_ptr<QVCompoundPointToLineSnapModule> compound;
    std::shared_ptr<QVObjectSnapIndicationOverlay> view;
};

void RebuildMarks(benchmark::State& state) {
    Marks marks;
    // The count is tested first, so the third layer is indexed only when it exists.
    if (marks.view->shapeLayers().size() != 3 || !marks.view->shapeLayers()[2]->path())
        state.SkipWithError("the marks are not all shown");
    for (auto _ : state) marks.view->refreshSnapIndicatorVisualization();
}

void CairoStrokeSixSegments(benchmark::State& state) {
    Marks marks;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 375, 667);
    std::vector<pf::PathElement> elements;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_line_width(cr, 1.0);
        for (const auto& layer : marks.view->shapeLayers())
            layer->path()->forEachElement([&](const pf::PathElement& e) {
                // Anything but a move is drawn as a line to its first point, which suits marks
                // made of straight segments only.
                if (e.type == pf::PathElementType::MoveToPoint) cairo_move_to(cr, e.points[0].x, e.points[0].y);
                else cairo_line_to(cr, e.points[0].x, e.points[0].y);
            });
        // The segments of all layers gather in one path and are stroked together, once per
        // iteration.
        cairo_stroke(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
}

// The argument becomes part of the run's name, as in PipelineStep/1, and report looks the times up
// by those names.
BENCHMARK(PipelineStep)->Arg(0)->Arg(1);
BENCHMARK(ReadInteraction)->Arg(0)->Arg(1);
BENCHMARK(ValidateQuad)->Arg(1)->Arg(0);
BENCHMARK(OpenCVQuadTests)->Arg(1)->Arg(0);
BENCHMARK(RebuildMarks);
BENCHMARK(CairoStrokeSixSegments);

void report(benchsupport::RatioReporter& r) {
    auto& t = r.timesByRun;
    auto ratio = [&](const char* what, const std::string& a, const std::string& b, const char* ref) {
        // A pair is left out when either run is absent, as under a benchmark filter, or when the
        // reference time is zero. Times of 300 and 200 ns print as 1.50 x.
        if (t.count(a) && t.count(b) && t[b] > 0)
            r.line("%-44s %10.0f ns = %6.2f x %s (%.0f ns)\n", what, t[a], t[a] / t[b], ref, t[b]);
    };
    r.heading("\nObject interaction and snapping, as ratios to references of the same run:\n");
    ratio("drag step, centre + angle + aspect snappers:", "PipelineStep/1", "PipelineStep/0", "the step without snapper");
    ratio("interaction read with an object selected:", "ReadInteraction/1", "ReadInteraction/0", "with nothing selected");
    ratio("validating a valid quad:", "ValidateQuad/1", "OpenCVQuadTests/1", "OpenCV convexity + overlap");
    ratio("validating and moving back an invalid quad:", "ValidateQuad/0", "OpenCVQuadTests/0", "OpenCV convexity + overlap");
    ratio("rebuilding the marks after a zoom:", "RebuildMarks", "CairoStrokeSixSegments", "Cairo stroking six segments");
}

// Initialising this constant registers the report before main runs, so nothing has to call into
// this namespace by name.
const bool appSnappingHooks = benchsupport::addFileHooks({.report = report});

}  // namespace bench_app_snapping
}  // namespace
