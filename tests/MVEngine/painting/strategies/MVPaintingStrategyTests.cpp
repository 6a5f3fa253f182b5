/*
 * Checks how an airbrush fill is planned, cut into progress slices and painted onto a canvas.
 * Preparing the strategy with a painter lays out a grid of points from the canvas size and the
 * brush diameter, and an attached transformer may replace that grid. A progress range then selects
 * a run of the plan and returns it as strokes. The image processor drives this from outside: it
 * prepares the strategy, asks for the range between processed and target progress, and paints what
 * comes back. Two helper classes make this visible, one supplying a plan whose points can be told
 * apart and one logging the processor's calls.
 */
#include <gtest/gtest.h>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/strategies/MVPainterImageProcessor.h"
#include "MVEngine/painting/strategies/MVSingleAirbrushPaintingStrategy.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

using painttest::reasonOf;

namespace {

class MVPaintingStrategyTests : public gputest::GPUTest3 {
protected:
    // The strategy shares this brush, so a test that changes its diameter or random state changes
    // the next plan too.
    std::shared_ptr<MVRoundBrush> brush;
    std::shared_ptr<MVSingleAirbrushPaintingStrategy> strategy;
    void SetUp() override {
        GPUTest3::SetUp();
        // The fixed seed makes the jitter repeat from run to run.
        brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(4));
        brush->setBaseDiameter(20);
        strategy = std::make_shared<MVSingleAirbrushPaintingStrategy>(brush);
    }
    std::shared_ptr<MVPainter> painterOfSize(cv::Size size) {
        return MVPainter::painterWithMode(1, MVMMTexture::make(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm)));
    }
};

// Replaces the plan by `count` points on a row, x = index.
class RowTransformer : public MVSingleAirbrushPaintingStrategyPointsTransformer {
public:
    explicit RowTransformer(int count) : count_(count) {}
    // Ignores the content of the incoming plan and keeps just its size, so a test can tell that
    // the grid was built first and then handed over. Point 3 alone gets 0.5 as its last value,
    // which should come out as a zoom scale of 1 / 0.5 = 2.
    std::vector<MVSingleAirbrushPoint> transformedPoints(const std::vector<MVSingleAirbrushPoint>& points) override {
        received = points.size();
        std::vector<MVSingleAirbrushPoint> row;
        for (int i = 0; i < count_; ++i) row.push_back({{double(i), 5}, {0, 0}, i == 3 ? 0.5 : 1.0});
        return row;
    }
    std::size_t received = 0;

private:
    int count_;
};

// The x of every painted item, in order.
std::vector<double> paintedIndices(const std::vector<std::shared_ptr<MVPaintingDirections>>& directions) {
    std::vector<double> xs;
    for (const auto& d : directions)
        for (const auto& item : d->stroke()->segments()) {
            const auto* point = std::get_if<std::shared_ptr<MVPainterPoint>>(&item);
            if (point) xs.push_back((*point)->contentPosition().x);
        }
    return xs;
}

// Records what the processor asks of it, and plans like the airbrush.
class RecordingStrategy : public MVPaintingStrategy {
public:
    explicit RecordingStrategy(std::shared_ptr<MVSingleAirbrushPaintingStrategy> inner) : inner_(std::move(inner)) {}
    void paintingWillBeginWithPainter(const MVPainter& painter) override {
        ++preparations;
        inner_->paintingWillBeginWithPainter(painter);
    }
    std::vector<std::shared_ptr<MVPaintingDirections>> paintingDirectionsForStartingProgress(double start,
                                                                                             double end) override {
        // The range is logged before forwarding, so a request is kept even if the inner strategy
        // throws.
        requests.emplace_back(start, end);
        return inner_->paintingDirectionsForStartingProgress(start, end);
    }
    int preparations = 0;
    std::vector<std::pair<double, double>> requests;

private:
    std::shared_ptr<MVSingleAirbrushPaintingStrategy> inner_;
};

}  // namespace

TEST_F(MVPaintingStrategyTests, GridCoversTheCanvasRowByRow) {
    strategy->setFillRandomness(0);
    auto grid = strategy->generatePointsForCanvasSize({100, 50});
    // Diameter 20 at the default fill factor gives a spacing of 20, starting half a spacing in: x
    // = 10, 30, ... 110 is 6 columns and y = 10, 30, 50 is 3 rows, 18 points in all. The last
    // column lies beyond the 100 wide canvas, hence the normalized x of 110 / 100 = 1.1 below.
    ASSERT_EQ(grid.size(), 18u);
    EXPECT_EQ(grid.front().position, (pf::Point{10, 10}));
    EXPECT_EQ(grid.back().position, (pf::Point{110, 50}));
    // Index 6 is the first point of the second row, which pins the row-by-row order.
    EXPECT_EQ(grid[6].position, (pf::Point{10, 30}));
    EXPECT_EQ(grid.back().normalizedPosition, (pf::Point{1.1, 1.0}));
    strategy->setFillFactor(2);
    // Factor 2 halves the spacing to 10, giving 11 columns by 6 rows.
    EXPECT_EQ(strategy->generatePointsForCanvasSize({100, 50}).size(), 66u);

    // Jitter stays within half the spacing; the generator is asked twice per point either way.
    strategy->setFillFactor(1);
    for (double randomness : {0.0, 1.0}) {
        strategy->setFillRandomness(randomness);
        // Both rounds start from the same engine state, so the number of values drawn can be
        // compared with a reference generator.
        ASSERT_TRUE(brush->random()->resetToState(*MVRandom(77).engineState()).ok());
        grid = strategy->generatePointsForCanvasSize({100, 50});
        MVRandom reference(77);
        // Two draws for 18 points advance the reference 36 times. Equal states afterwards show
        // that a randomness of 0 consumes as many values as 1, so changing the setting does not
        // shift later users of the same generator.
        for (std::size_t k = 0; k < 2 * grid.size(); ++k) (void)reference.randomDouble();
        EXPECT_EQ(brush->random()->currentEngineState(), reference.currentEngineState()) << randomness;
        for (std::size_t k = 0; k < grid.size(); ++k) {
            // Rebuilds the unjittered centre from the index: k = 8 is column 2, row 1, so (50,
            // 30). With randomness 0 the allowed distance is 0 and the match must be exact.
            const double cx = 10 + 20 * double(k % 6), cy = 10 + 20 * double(k / 6);
            EXPECT_LE(std::abs(grid[k].position.x - cx), 10 * randomness);
            EXPECT_LE(std::abs(grid[k].position.y - cy), 10 * randomness);
        }
    }
}

TEST_F(MVPaintingStrategyTests, ProgressSlicesThePlanByIndex) {
    // This local pointer has to live through the preparation, since the strategy does not keep the
    // transformer alive.
    auto transformer = std::make_shared<RowTransformer>(11);
    strategy->setPointsTransformer(transformer);
    auto painter = painterOfSize({100, 50});
    strategy->paintingWillBeginWithPainter(*painter);
    EXPECT_EQ(transformer->received, 18u);
    ASSERT_EQ(strategy->points().size(), 11u);
    EXPECT_EQ(strategy->points()[3]->zoomScale(), 2);

    struct Case {
        double start, end;
        std::vector<double> painted;
    };
    // With 11 points, index i sits at progress i / 10, and a range takes the whole indices between
    // start * 10 and end * 10, both ends included. So 0.21 to 0.25 spans 2.1 to 2.5 and holds
    // none, while 0.2 to 0.25 spans 2 to 2.5 and holds index 2. Index 5 belongs to both halves, so
    // consecutive strokes meet at a common point.
    const std::vector<Case> cases = {
        {0, 0.5, {0, 1, 2, 3, 4, 5}},
        {0.5, 1, {5, 6, 7, 8, 9, 10}},
        {0.21, 0.25, {}},
        {0.2, 0.25, {2}},
        {0, 0, {0}},
        {1, 1, {10}},
    };
    for (const auto& c : cases) {
        const auto directions = strategy->paintingDirectionsForStartingProgress(c.start, c.end);
        // An empty slice yields no directions at all, not one with an empty stroke.
        EXPECT_EQ(directions.size(), c.painted.empty() ? 0u : 1u) << c.start;
        EXPECT_EQ(paintedIndices(directions), c.painted) << c.start << " to " << c.end;
        for (const auto& d : directions) {
            EXPECT_EQ(d->brush(), brush);
            EXPECT_EQ(d->stroke()->factory(), MVPaintingDirections::linearFactory());
        }
    }

    // A start below 0, an end above 1 and a start past the end are refused with an exception, not
    // clamped.
    for (const auto& bad : std::vector<std::pair<double, double>>{{-0.1, 0.5}, {0.2, 1.1}, {0.6, 0.5}})
        EXPECT_THROW((void)strategy->paintingDirectionsForStartingProgress(bad.first, bad.second),
                     MVInvalidArgumentException);
}

TEST_F(MVPaintingStrategyTests, AnEmptyPlanGivesNoDirections) {
    // Asking before any preparation is allowed and finds an empty plan.
    EXPECT_TRUE(strategy->paintingDirectionsForStartingProgress(0, 1).empty());
    auto none = std::make_shared<RowTransformer>(0);
    strategy->setPointsTransformer(none);
    strategy->paintingWillBeginWithPainter(*painterOfSize({40, 40}));
    EXPECT_TRUE(strategy->points().empty());
    EXPECT_TRUE(strategy->paintingDirectionsForStartingProgress(0, 1).empty());
    EXPECT_TRUE(strategy->paintingDirectionsForStartingProgress(1, 1).empty());
    // The transformer is held weakly: once gone, the grid stands.
    none.reset();
    strategy->paintingWillBeginWithPainter(*painterOfSize({40, 40}));
    // Spacing 20 on a 40 by 40 canvas gives 3 columns by 3 rows.
    EXPECT_EQ(strategy->points().size(), 9u);
}

TEST_F(MVPaintingStrategyTests, RefusesWhatItCannotPlan) {
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { strategy->setFillFactor(0.05); }),
                    "fillFactor >= self.minFillFactor");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { strategy->setFillRandomness(1.5); }),
                    "fillRandomness <= self.maxFillRandomness");
    // The spacing comes from the diameter, so a zero diameter leaves no grid to lay out. The check
    // happens when points are generated; setting the value on the brush is accepted.
    brush->setBaseDiameter(0);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        (void)strategy->generatePointsForCanvasSize({9, 9});
                    }),
                    "baseDiameter() != 0");
    EXPECT_THROW(MVSingleAirbrushPaintingStrategy(nullptr), MVInvalidArgumentException);
    EXPECT_THROW((void)MVPaintingDirections::directionsWithBrush(brush, nullptr), MVInvalidArgumentException);
    EXPECT_THROW(
        (void)MVPaintingDirections::directionsWithBrushLinearStrokeStartingAt(nullptr, MVPainterPoint::point()),
        MVInvalidArgumentException);
    // The base class can be constructed and already shares the brush's generator, but planning is
    // left to subclasses and throws here.
    MVSingleBrushPaintingStrategy abstract(brush);
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] {
                        abstract.paintingWillBeginWithPainter(*painterOfSize({4, 4}));
                    }),
                    "is an abstract method");
    EXPECT_EQ(abstract.random(), brush->random());
}

TEST_F(MVPaintingStrategyTests, ProcessorPaintsForwardOnlyAndPreparesAtProgressZero) {
    auto recording = std::make_shared<RecordingStrategy>(strategy);
    auto canvas = MVMMTexture::make({100, 50}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto processor = MVPainterImageProcessor::processorWithCanvasTexture(canvas, recording);
    EXPECT_EQ(processor->canvasSize(), cv::Size2d(100, 50));
    EXPECT_EQ(processor->painter()->mode(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MVLinearInterpolantFactory>(processor->painter()->splineFactory()));

    // While the processed progress is still 0, each call prepares the strategy again, even when
    // there is nothing to paint.
    processor->process();  // target 0: a plan, nothing painted
    processor->process();
    EXPECT_EQ(recording->preparations, 2);
    EXPECT_TRUE(recording->requests.empty());

    processor->setTargetProgress(0.5);
    processor->process();
    processor->setTargetProgress(1);
    processor->process();
    processor->process();
    // The call for 0.5 still started from 0 and so prepared a third time. The step to 1 continued
    // the same plan, and the last call had no progress left and asked for nothing.
    EXPECT_EQ(recording->preparations, 3);
    EXPECT_EQ(recording->requests, (std::vector<std::pair<double, double>>{{0, 0.5}, {0.5, 1}}));
    EXPECT_EQ(processor->processedProgress(), 1);
    EXPECT_EQ(processor->painter()->brush(), brush);

    // Going back to 0 makes the next call plan afresh and request from 0 again.
    processor->resetProgress();
    processor->setTargetProgress(0.3);
    processor->process();
    // A target behind the processed progress paints nothing and leaves the processed value at 0.3,
    // since paint already laid down cannot be taken back.
    processor->setTargetProgress(0.2);
    processor->process();
    EXPECT_EQ(processor->processedProgress(), 0.3);
    EXPECT_EQ(recording->preparations, 4);
    EXPECT_EQ(recording->requests.back(), (std::pair<double, double>{0, 0.3}));
    EXPECT_EQ(recording->requests.size(), 3u);

    EXPECT_THROW((void)MVPainterImageProcessor::processorWithCanvasTexture(nullptr, recording),
                 MVInvalidArgumentException);
    EXPECT_THROW((void)MVPainterImageProcessor::processorWithCanvasTexture(canvas, nullptr),
                 MVInvalidArgumentException);
}

TEST_F(MVPaintingStrategyTests, AirbrushFillsTheWholeCanvas) {
    // Hard dabs two spacings wide on an unjittered grid leave no pixel out; painted in two halves.
    brush->setBaseDiameter(30);
    brush->setIntensity({0.2f, 0.5f, 0.9f, 1});
    strategy->setFillFactor(2);
    strategy->setFillRandomness(0);
    auto canvas = MVMMTexture::make({160, 90}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto processor = MVPainterImageProcessor::processorWithCanvasTexture(canvas, strategy);
    // Starting from zero alpha lets the counts below treat nonzero alpha as painted.
    processor->painter()->clearWithColor({0, 0, 0, 0});
    processor->setTargetProgress(0.5);
    processor->process();
    const cv::Mat half = canvas->image();
    cv::Mat alpha;
    cv::extractChannel(half, alpha, 3);
    const int afterHalf = cv::countNonZero(alpha);
    // The bounds are loose on purpose: half the plan must cover more than 3600 of the 14400
    // pixels, but not the full canvas.
    EXPECT_GT(afterHalf, 160 * 90 / 4);
    EXPECT_LT(afterHalf, 160 * 90);
    processor->setTargetProgress(1);
    processor->process();
    cv::extractChannel(canvas->image(), alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha == 255), 160 * 90);
    // The middle pixel, row 45 and column 80, holds the brush intensity in bytes: 0.2, 0.5 and 0.9
    // times 255 are 51, 127.5 and 229.5. The tolerance of 1 absorbs rounding.
    EXPECT_LE(drawertest::channelDistance(canvas->image().at<cv::Vec4b>(45, 80), cv::Vec4b(51, 128, 230, 255)), 1);
}
