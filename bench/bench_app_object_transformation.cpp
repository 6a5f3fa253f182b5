// One transformation step with 1 and with 100 selected objects (the movement event, a transformable
// copy of each object moved by the step, and a delegate call per object), beside copying the same
// number of quads in a plain loop; and one synthetic touch move travelling from the window through
// the pan recognizer and the movement behaviour to the transformation delegate, beside the 16.7 ms
// budget of a frame at 60 Hz and beside the direct step call it ends in.

#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "MVKit/MVQuad.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/interaction/objects/QVProcessorObjectsProvider.h"
#include "app/interaction/objects/QVTransformableObject.h"
#include "app/interaction/transformation/QVObjectTransformationBehavior.h"
#include "bench/CanvasBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/ui/input/TouchSynthesizer.h"

namespace {
namespace bench_app_object_transformation {

// Times a copy loop over quads, direct translation steps, and touch moves that end in the same
// step, then prints their ratios. The benchmarks draw their quads from one builder, and the two
// that need a canvas share one lazily built window. The quad type here turns every transform into
// a transformed copy whose corners it takes over. A counting delegate receives the results, and
// the touch benchmark uses its count to prove that moves arrived. The report runs from a hook
// registered at static initialization and finds timings by benchmark name.
class BenchQuad : public MVQuad, public QVTransformableObject {
    PF_CLASS(BenchQuad, MVQuad)
public:
    explicit BenchQuad(const MVQuadCorners& corners) : MVQuad(corners) {}
    std::shared_ptr<MVQuad> copy() const override { return std::make_shared<BenchQuad>(corners()); }
    std::shared_ptr<pf::Object> transformableCopy() const override { return copy(); }
    void translate(pf::Point t) override { updateWithCorners(copyWithTranslation(t)->corners()); }
    void scale(double factor, pf::Point p) override { updateWithCorners(copyWithScaling(factor, p)->corners()); }
    void rotateByAngle(double angle, pf::Point p) override {
        updateWithCorners(copyWithRotation(angle, p)->corners());
    }
    void objectTranslated(pf::Point t, pf::Point) override { translate(t); }
    static void describe(pf::ClassDescription<BenchQuad>&) {}
};

struct Objects : QVProcessorObjectsProvider {
    // Returns the vector by value, so each call copies one shared pointer per object but no quads.
    std::vector<std::shared_ptr<pf::Object>> objects() const override { return list; }
    std::vector<std::shared_ptr<pf::Object>> list;
};

// Keeps the latest object alive and counts calls, one per transformed object rather than one per
// step.
struct Sink : QVObjectTransformationBehaviorDelegate {
    void transformedObject(const std::shared_ptr<pf::Object>& object,
                           const std::shared_ptr<QVObjectTransformationInputData>&) override {
        last = object;
        ++count;
    }
    std::shared_ptr<pf::Object> last;
    long count = 0;
};

class Idle : public pf::Object, public QVFeatureInteractionProvider {
    PF_CLASS(Idle, pf::Object)
public:
    std::shared_ptr<QVFeatureInteraction> interaction() const override { return QVFeatureInteraction::make(0); }
    static void describe(pf::ClassDescription<Idle>& d) { qv_describeInteraction(d); }
};

// Each quad sits one unit right of the one before: the first corner is at x = 10 for i = 0 and x =
// 109 for i = 99.
std::shared_ptr<Objects> quads(int count) {
    auto objects = std::make_shared<Objects>();
    for (int i = 0; i < count; ++i)
        objects->list.push_back(std::make_shared<BenchQuad>(
            MVQuadCorners{pf::Point{10.0 + i, 10}, pf::Point{60.0 + i, 12}, pf::Point{58.0 + i, 70}, pf::Point{9.0 + i, 66}}));
    return objects;
}

canvasbench::CanvasInWindow& canvas() {
    // Built on the first call and kept for later ones, so no benchmark pays for it inside its
    // timed loop. cv::Mat takes rows first: the image is 400 wide and 300 high.
    static canvasbench::CanvasInWindow shared(cv::Mat(300, 400, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
    return shared;
}

void CopyQuadsLoop(benchmark::State& state) {
    auto objects = quads(int(state.range(0)));
    std::shared_ptr<MVQuad> last;
    for (auto _ : state)
        for (const auto& object : objects->list) {
            // The cast relies on the list holding nothing but BenchQuad objects. The virtual
            // copy() then allocates a new BenchQuad, so the reference includes that allocation.
            last = static_cast<const MVQuad&>(*object).copy();
            benchmark::DoNotOptimize(last.get());
        }
}

void TransformationStep(benchmark::State& state) {
    auto& c = canvas();
    auto behavior = QVObjectTransformationBehavior::make(c.canvas);
    auto objects = quads(int(state.range(0)));
    auto sink = std::make_shared<Sink>();
    behavior->setObjectsProvider(objects);
    behavior->setDelegate(sink);
    // Begin and end bracket the loop, so the timing covers the movement calls alone.
    behavior->objectTranslationBeganAtLocation({20, 20});
    for (auto _ : state) behavior->objectTranslated({0.5, -0.25}, {20.5, 19.75});
    behavior->objectTranslationEndedAtLocation({20, 20});
    benchmark::DoNotOptimize(sink->count);
}

void TouchMoveToDelegate(benchmark::State& state) {
    auto& c = canvas();
    auto behavior = QVObjectTransformationBehavior::make(c.canvas);
    auto objects = quads(1);
    auto sink = std::make_shared<Sink>();
    behavior->setObjectsProvider(objects);
    behavior->setDelegate(sink);
    auto idle = std::make_shared<Idle>();
    auto switcher = QVInteractionBehavior::make(c.canvas, idle);
    switcher->setActiveBehavior(behavior);
    pf::TouchSynthesizer touches(c.window);
    touches.touchDown(1, {150, 300});
    // Moves to x = 156, 162, 168 and 174 before timing, so that the drag is already recognized
    // when the loop starts; the count check below confirms it.
    for (int i = 1; i <= 4; ++i) touches.touchMove(1, {150 + 6.0 * i, 300});
    if (sink->count == 0) state.SkipWithError("the drag did not reach the delegate");
    const long before = sink->count;
    int i = 0;
    for (auto _ : state) {
        // Alternates between x = 182 and x = 180, so every event differs from the last position
        // while the finger stays in place overall.
        touches.touchMove(1, {180 + ((++i) & 1 ? 2.0 : 0.0), 300});
    }
    // With a single quad, each move must give exactly one delegate call; a dropped or merged move
    // would make the time per iteration meaningless.
    if (sink->count - before != long(state.iterations())) state.SkipWithError("a move did not reach the delegate");
    touches.touchUp(1);
    switcher->setActiveBehavior(nullptr);
    // Runs what is still queued on the main loop while the local behaviours and the touch source
    // exist.
    pf::RunLoop::main()->runUntilIdle();
}

// The arguments become part of the run names, such as "TransformationStep/100", which the report
// looks up literally; change both together.
BENCHMARK(CopyQuadsLoop)->Arg(1)->Arg(100);
BENCHMARK(TransformationStep)->Arg(1)->Arg(100);
BENCHMARK(TouchMoveToDelegate);

void report(benchsupport::RatioReporter& r) {
    auto& t = r.timesByRun;
    r.heading("\nOne transformation step, as a ratio to copying as many quads in a plain loop:\n");
    for (const char* n : {"1", "100"}) {
        const std::string step = std::string("TransformationStep/") + n, copy = std::string("CopyQuadsLoop/") + n;
        // A filtered run may lack either entry, so both are checked before indexing, and a zero
        // reference is never divided by.
        if (t.count(step) && t.count(copy) && t[copy] > 0)
            r.line("%3s objects: %10.0f ns = %6.1f x copying (%.0f ns)\n", n, t[step], t[step] / t[copy], t[copy]);
    }
    if (t.count("TouchMoveToDelegate")) {
        // Times are in nanoseconds, so the budget is about 16,666,667; a move of 50,000 ns would
        // print as 0.00300 of a frame.
        const double move = t["TouchMoveToDelegate"], budget = 1e9 / 60;
        // Ends without a newline because the ratio to the direct call may follow on the same line.
        r.line("one touch move to the delegate: %.0f ns = %.5f of a 16.7 ms frame", move, move / budget);
        if (t.count("TransformationStep/1") && t["TransformationStep/1"] > 0)
            r.line(", %.1f x the direct step call", move / t["TransformationStep/1"]);
        r.line("\n");
    }
}

const bool appObjectTransformationHooks = benchsupport::addFileHooks({.report = report});

}  // namespace bench_app_object_transformation
}  // namespace
