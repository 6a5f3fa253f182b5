/*
 * Checks the playback step that records one brush stroke on a canvas: how it stands to other steps
 * in the history, and what it takes to make one or read one back. A step joins a brush model, a
 * painter stroke and a random state, and is refused if one of them is missing. Its stored
 * dictionary must rebuild it, and a damaged one must give an error and not a partial step.
 */
#include <gtest/gtest.h>

#include "MVEngine/painting/MVBrushRandomState.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/canvas/QVCanvasClearPlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

namespace canvasstrokesteptest {

// Builds a complete step from new parts at each call, so two calls give two separate strokes that
// share nothing.
std::shared_ptr<QVCanvasStrokePlaybackStep> strokeStep() {
    auto stroke = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), painttest::pointAt(3, 4));
    return QVCanvasStrokePlaybackStep::initWithBrushModel(std::make_shared<QVBrushModel>(), stroke,
                                                          std::make_shared<MVBrushRandomState>());
}

}  // namespace canvasstrokesteptest

using canvasstrokesteptest::strokeStep;

// The relation runs one way. A stroke adds to what lies under it and so replaces nothing, not even
// another stroke, while a clear covers the stroke and replaces it in both directions.
TEST(QVCanvasStrokePlaybackStepTest, AStrokeIsReplacedByAClearAndReplacesNothing) {
    auto stroke = strokeStep();
    auto clear = QVCanvasClearPlaybackStep::initWithColor({0, 0, 0, 1});
    auto processor = std::make_shared<QVProcessorInputModelPlaybackStep>();
    for (const auto& other : std::vector<std::shared_ptr<QVPlaybackStep>>{clear, strokeStep(), processor}) {
        EXPECT_FALSE(stroke->shouldReplaceStepGoingForward(*other)) << other->objectClass().name();
        EXPECT_FALSE(stroke->shouldReplaceStepGoingBackward(*other)) << other->objectClass().name();
    }
    EXPECT_TRUE(clear->shouldReplaceStepGoingForward(*stroke));
    EXPECT_TRUE(clear->shouldReplaceStepGoingBackward(*stroke));
}

// Making a step throws an exception that names the missing argument, and reading one returns a
// failed result. The three calls below supply one more part each time, which moves the complaint
// from the first argument to the third.
TEST(QVCanvasStrokePlaybackStepTest, MissingPartsAreRefusedWhenMadeAndWhenRead) {
    auto model = std::make_shared<QVBrushModel>();
    auto stroke = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), painttest::pointAt(1, 1));
    auto state = std::make_shared<MVBrushRandomState>();
    // The first missing part is the one reported.
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [&] { QVCanvasStrokePlaybackStep::initWithBrushModel(nullptr, nullptr, nullptr); }),
                    "brushModel");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [&] { QVCanvasStrokePlaybackStep::initWithBrushModel(model, nullptr, nullptr); }),
                    "painterStroke");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [&] { QVCanvasStrokePlaybackStep::initWithBrushModel(model, stroke, nullptr); }),
                    "brushRandomState");

    // The step keeps its own copy of the model.
    auto step = QVCanvasStrokePlaybackStep::initWithBrushModel(model, stroke, state);
    // The model is another object with equal content, so later changes to the caller's model do
    // not reach the recorded step. The painter stroke is kept as the same object.
    EXPECT_NE(step->brushModel(), model);
    EXPECT_TRUE(step->brushModel()->isEqual(*model));
    EXPECT_EQ(step->painterStroke(), stroke);
    EXPECT_EQ(step->playbackCost(), 0);

    auto stored = step->storedDictionary();
    auto whole = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(QVCanvasStrokePlaybackStep::staticClass(), stored);
    ASSERT_TRUE(whole.ok()) << whole.error().debugDescription();
    // This dictionary has just been read back successfully, so the missing key alone can cause the
    // failure that follows.
    stored.remove("painterStroke");
    auto damaged = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(QVCanvasStrokePlaybackStep::staticClass(), stored);
    ASSERT_FALSE(damaged.ok());
    EXPECT_CONTAINS(damaged.error().debugDescription(), "no stroke");
}
