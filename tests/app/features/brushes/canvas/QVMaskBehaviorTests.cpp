/*
 * Checks the behaviour that lets a user paint a mask over a photograph: its brushes and modes,
 * strength and size controls, undo history, redrawing and listeners. The fixture shows a
 * photograph in a view and gives the behaviour a mask of half its size. Strokes enter through the
 * canvas behaviour's painter, as touches would, and results are read back from the mask's pixels.
 * Tests of the history first register the undo provider, then compare saved mask images after undo
 * and redo. Brush settings are checked both on the brushes and through the brush models that
 * sliders read and apply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushModel.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushParameterAdjustModel.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace maskbehaviortest {

// The content: a photograph of 160 × 120; the mask has half its size, as a feature screen makes it.
constexpr int kMaskContentWidth = 160, kMaskContentHeight = 120;

// Keeps the calls in the order they come, so a test can compare both which calls were made and
// their sequence.
class MaskDelegate : public QVMaskBehaviorDelegate {
public:
    void maskBehaviorStrokeStarted(QVMaskBehavior&) override { log.push_back("started"); }
    void maskBehaviorStrokeEnded(QVMaskBehavior&) override { log.push_back("ended"); }
    std::vector<std::string> log;
};

// Notes who reported each interaction and counts the attachments. The raw provider pointers are
// meant for comparison by address and do not keep the providers alive.
class MaskStrokeListener : public QVUserInteractionListener {
public:
    void handleUserInteraction(const QVUserInteraction&, QVUserInteractionProvider& provider) override {
        providers.push_back(&provider);
    }
    void didAttachToProvider(QVUserInteractionProvider&) override { ++attached; }
    void didDetachFromProvider(QVUserInteractionProvider&) override { ++detached; }
    std::vector<QVUserInteractionProvider*> providers;
    int attached = 0, detached = 0;
};

class QVMaskBehaviorTests : public qvtest::UITest {
protected:
    // The order matters: the context must be current before textures are made, and the view must
    // be set up with the photograph before the behaviour is built on it.
    void SetUp() override {
        context = qvtest::makeCurrentScreenContext();
        ASSERT_TRUE(context);
        pf::AppFolders::setRootOverride(root.path());
        window->makeKeyAndVisible();
        view = MVView::make(window->bounds());
        window->addSubview(view);
        photo = MVMMTexture::makeWithImage(qvtest::fixturePhotoRGBA("photos/building.jpg", {kMaskContentWidth, kMaskContentHeight}));
        view->setupWithContext(context, photo);
        advance(1.0 / 60);
        // The mask is 80 × 60 with a single 8-bit channel, so its values read back as 0 to 255.
        mask = MVTexture::textureWithSize(cv::Size2d(kMaskContentWidth / 2, kMaskContentHeight / 2), MVGLPixelFormat(MVGLPixelFormatR8Unorm),
                                          true);
        // Something else than full strength, so that the behaviour's own reset shows.
        mask->clearWithColor(MVVector4{0.5, 0.5, 0.5, 0.5});
        // The factor of 2.0 matches the sizes: 160 content pixels lie over 80 mask pixels.
        behavior = QVMaskBehavior::initWithMask(mask, 2.0, view);
        behavior->setEdgeAvoidingTexture(photo);
        behavior->setDelegate(delegate);
    }
    // Takes things down from the top: the behaviour and the undo go before the view they work
    // with, and the current context is given up after everything that may hold GL objects.
    void TearDown() override {
        behavior.reset();
        undo.reset();
        view->removeFromSuperview();
        view.reset();
        qvtest::UITest::TearDown();
        pf::AppFolders::setRootOverride(std::nullopt);
        MVGLContext::setCurrentContext(nullptr);
    }

    // The feature's undo with the mask's provider registered, as a feature screen wires it.
    void recordInUndo() {
        undo = QVFeatureUndoBehavior::make();
        // Until a test calls this, `undo` is null and nothing is recorded through it. It comes
        // before the first stroke, so that the history starts at the mask as set up.
        undo->registerProvider(behavior->undoProvider());
    }
    // Positions are in pixels of the 160 × 120 photograph and not of the smaller mask. The fixed
    // zoom of 1 keeps the dabs independent of how the view shows the content.
    static std::shared_ptr<MVPainterPoint> touchPoint(pf::Point content) {
        auto point = MVPainterPoint::point();
        point->setContentPosition(content);
        point->setZoomScale(1);
        return point;
    }
    // A stroke as the touch collector reports one, through content positions.
    void stroke(const std::vector<pf::Point>& points) {
        // Plays the part of the touch collector: one start, one call for each further point and
        // one finish, in that order. The list must hold at least one point, since the first one
        // starts the stroke.
        auto painter = behavior->canvasBehavior()->painter();
        auto collector = painter->touchDelegateForMVView();
        painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i)
            painter->mvTouchCollectorCollectedStrokeTouch(*collector, touchPoint(points[i]));
        painter->mvTouchCollectorFinishedStroke(*collector, false);
    }
    void strokeNumber(int n) {
        // Gives each number its own path, the same on every run. Number 0 runs through (10, 20),
        // (50, 40), (95, 25) and (150, 12), and number 2 through (16, 66), (50, 66), (95, 71) and
        // (146, 58).
        const double y = 20 + (n * 23) % 80;
        stroke({{10.0 + n * 3, y}, {50, y + 20 - n % 3 * 10}, {95, y + 5}, {150.0 - n * 2, y - 8}});
    }
    // The clone keeps a saved state apart from the mask's own image, so later painting cannot
    // alter it.
    cv::Mat maskImage() const { return mask->image().clone(); }
    // Needs recordInUndo and at least one recorded step, as it reads the step at the last index.
    std::string lastUndoDescription() {
        const auto& steps = undo->playbackEngine()->playbackEngine()->steps();
        auto step = steps->partialStepWithIndex(steps->count() - 1);
        // An ASSERT returns without a value and cannot be used in a function that returns a
        // string, so failure is noted here and handled in the next line.
        EXPECT_TRUE(step.ok());
        return step.ok() ? (*step)->playbackUndoDescription().value_or("") : "";
    }

    // Declared first and so destroyed last, which keeps the folder in place while the other
    // members go away.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> view;
    std::shared_ptr<MVTexture> photo;
    std::shared_ptr<MVTexture> mask;
    std::shared_ptr<MaskDelegate> delegate = std::make_shared<MaskDelegate>();
    std::shared_ptr<QVMaskBehavior> behavior;
    std::shared_ptr<QVFeatureUndoBehavior> undo;
};

// A lowest value of 255 proves that the whole mask is full, since no pixel can lie above it.
double maskLowestOf(const cv::Mat& image) {
    double lowest = 0, highest = 0;
    cv::minMaxLoc(image, &lowest, &highest);
    return lowest;
}

// A highest value of 0 proves in the same way that the whole mask is empty.
double maskHighestOf(const cv::Mat& image) {
    double lowest = 0, highest = 0;
    cv::minMaxLoc(image, &lowest, &highest);
    return highest;
}

}  // namespace maskbehaviortest

using namespace maskbehaviortest;

// A new mask is full, disabled (no interaction) and paints edge-aware once enabled; the four modes
// pick their brushes; a factor of 0 is refused.
TEST_F(QVMaskBehaviorTests, ANewMaskIsFullDisabledAndPicksTheBrushOfItsMode) {
    // The fixture left the mask at half strength, so a value of 255 can only come from the
    // behaviour's own set-up.
    EXPECT_EQ(maskLowestOf(maskImage()), 255) << "made at full strength";
    EXPECT_TRUE(behavior->maskAtSimpleState());
    EXPECT_EQ(behavior->interaction(), nullptr);
    std::vector<bool> heard;
    auto observation = behavior->observe("interaction", pf::ObservingOptions::New,
                                         [&](const pf::KeyValueChange& change) {
                                             // Counts the notice after a change and skips one sent
                                             // before it, so enabling the mask must be heard
                                             // exactly once, with the interaction already in
                                             // place.
                                             if (!change.isPrior) heard.push_back(behavior->interaction() != nullptr);
                                         });
    behavior->setIsEnabled(true);
    EXPECT_EQ(behavior->interaction(), behavior->canvasBehavior()->interaction());
    EXPECT_EQ(heard, std::vector<bool>{true});
    // The canvas behaviour serves as the undo provider, but it records under the mask behaviour's
    // name.
    EXPECT_EQ(behavior->undoProvider(), behavior->canvasBehavior());
    EXPECT_EQ(behavior->canvasBehavior()->playbackProviderName(), std::optional<std::string>("QVMaskBehavior"));

    struct Mode {
        std::uint64_t mode;
        std::shared_ptr<MVBrush> brush;
        unsigned roundMode;
        const char* action;
    };
    // The brush pointers are taken before a mode is set, so the loop shows that setBrushMode
    // chooses among the existing brushes and does not make new ones.
    const Mode modes[] = {{0, behavior->edgeAvoidingPaintingBrush(), MVRoundBrushModePaint, "Apply"},
                          {1, behavior->paintingBrush(), MVRoundBrushModePaint, "Apply"},
                          {2, behavior->edgeAvoidingErasingBrush(), MVRoundBrushModeEraseDirect, "Wipe"},
                          {3, behavior->erasingBrush(), MVRoundBrushModeEraseDirect, "Wipe"}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.mode);
        behavior->setBrushMode(mode.mode);
        EXPECT_EQ(behavior->currentBrush(), mode.brush);
        EXPECT_EQ(std::dynamic_pointer_cast<MVRoundBrush>(mode.brush)->mode(), mode.roundMode);
        EXPECT_EQ(behavior->currentBrushDescription(), std::optional<std::string>(mode.action));
        // Even modes use edge-avoiding brushes and odd modes plain round ones, so 0 and 2 must
        // pass the cast while 1 and 3 must fail it.
        EXPECT_EQ(mode.brush != nullptr && std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(mode.brush) != nullptr,
                  mode.mode % 2 == 0);
    }
    EXPECT_EQ(behavior->edgeAvoidingPaintingBrush()->inputTexture(), photo);
    auto flattened = MVTexture::textureWithPropertiesOf(*photo);
    // A new edge texture has to reach both the painting and the erasing brush. The preview brush
    // keeps its own.
    behavior->setEdgeAvoidingTexture(flattened);
    EXPECT_EQ(behavior->edgeAvoidingPaintingBrush()->inputTexture(), flattened);
    EXPECT_EQ(behavior->edgeAvoidingErasingBrush()->inputTexture(), flattened);
    EXPECT_NE(std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(behavior->visualizableBrush())->inputTexture(), flattened);
    EXPECT_EQ(std::dynamic_pointer_cast<MVRoundBrush>(behavior->visualizableBrush())->mode(), MVRoundBrushModeBlend);

    // Listeners hear the strokes from the canvas behaviour.
    auto listener = std::make_shared<MaskStrokeListener>();
    behavior->attachListener(listener);
    EXPECT_EQ(behavior->listeners(), std::vector<std::shared_ptr<QVUserInteractionListener>>{listener});
    behavior->setBrushMode(1);
    strokeNumber(0);
    // A stroke reports at least its start and its end. The provider that listeners see is the
    // canvas behaviour, although they were attached through the mask behaviour.
    ASSERT_GE(listener->providers.size(), 2u);
    EXPECT_EQ(listener->providers.front(), static_cast<QVUserInteractionProvider*>(behavior->canvasBehavior().get()));
    behavior->detachListener(listener);
    EXPECT_TRUE(behavior->listeners().empty());
    EXPECT_EQ(listener->attached, 1);
    EXPECT_EQ(listener->detached, 1);

    EXPECT_THROW(QVMaskBehavior::initWithMask(mask, 0.0, view), MVInvalidArgumentException);
    EXPECT_THROW(QVMaskBehavior::initWithMask(nullptr, 2.0, view), MVInvalidArgumentException);
}

// Strokes, clears and fills are steps of the feature's undo with their action names; undo and
// redo bring back every state exactly; reset records nothing.
TEST_F(QVMaskBehaviorTests, StrokesClearsAndFillsUndoAndRedoExactly) {
    recordInUndo();
    // Index 0 is the full mask before the first step, and index i is the mask after step i.
    // `simple` runs in parallel, so both lists must grow together.
    std::vector<cv::Mat> states = {maskImage()};
    std::vector<bool> simple = {true};
    behavior->setBrushMode(2);
    strokeNumber(0);
    EXPECT_EQ(lastUndoDescription(), "Undo: Wipe");
    EXPECT_LT(maskLowestOf(maskImage()), 128) << "the wipe took the mask away under the stroke";
    EXPECT_EQ(maskHighestOf(maskImage()), 255) << "and left it elsewhere";
    // The mask is simple while it is uniform, as after a fill or a clear. A stroke ends that, and
    // the later checks show that undo and redo bring the flag back along with the pixels.
    EXPECT_FALSE(behavior->maskAtSimpleState());
    states.push_back(maskImage());
    simple.push_back(false);

    behavior->clearMask();
    EXPECT_EQ(lastUndoDescription(), "Undo: Clear");
    EXPECT_EQ(maskHighestOf(maskImage()), 0);
    EXPECT_TRUE(behavior->maskAtSimpleState());
    states.push_back(maskImage());
    simple.push_back(true);

    behavior->setBrushMode(1);
    strokeNumber(1);
    EXPECT_EQ(lastUndoDescription(), "Undo: Apply");
    EXPECT_GT(maskHighestOf(maskImage()), 128) << "the apply stroke painted the mask back";
    states.push_back(maskImage());
    simple.push_back(false);

    behavior->setBrushMode(0);
    strokeNumber(2);
    states.push_back(maskImage());
    simple.push_back(false);

    behavior->fillMask();
    EXPECT_EQ(lastUndoDescription(), "Undo: Fill");
    EXPECT_EQ(maskLowestOf(maskImage()), 255);
    states.push_back(maskImage());
    simple.push_back(true);

    // Two more steps on top of the last saved state, which is a full mask. The first undo takes
    // back the fill and shows an empty mask.
    behavior->clearMask();
    behavior->fillMask();
    ASSERT_TRUE(undo->undo().ok());
    EXPECT_EQ(maskHighestOf(maskImage()), 0) << "undoing the fill gives the cleared mask";
    EXPECT_TRUE(behavior->maskAtSimpleState());
    // Takes back the extra clear as well, so the mask is at the last saved state again, where the
    // loop below has to start.
    ASSERT_TRUE(undo->undo().ok());

    // With six states this counts 4, 3, 2, 1, 0. The decrement happens inside the condition,
    // because an unsigned index could never fall below 0 to end the loop.
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        ASSERT_TRUE(undo->undo().ok()) << i;
        EXPECT_TRUE(gputest::sameImages(maskImage(), states[i])) << "after undo to " << i;
        EXPECT_EQ(behavior->maskAtSimpleState(), simple[i]) << i;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(undo->redo().ok()) << i;
        EXPECT_TRUE(gputest::sameImages(maskImage(), states[i])) << "after redo to " << i;
        EXPECT_EQ(behavior->maskAtSimpleState(), simple[i]) << i;
    }

    strokeNumber(3);
    // Counted after the stroke, so that only the reset could change the number.
    const auto count = undo->playbackEngine()->playbackEngine()->steps()->count();
    behavior->resetMask();
    EXPECT_EQ(maskLowestOf(maskImage()), 255);
    EXPECT_TRUE(behavior->maskAtSimpleState());
    EXPECT_EQ(undo->playbackEngine()->playbackEngine()->steps()->count(), count) << "the reset is no step";
}

// A recorded stroke's model carries the scale and spacing the brush had: the rebuilt brush keeps
// them rather than the adjust model's defaults, so a stroke painted after the size and strength
// moved replays with the same pixels. A model without them gets the defaults.
TEST_F(QVMaskBehaviorTests, ARecordedStrokeWithItsOwnScaleReplaysWithTheSamePixels) {
    recordInUndo();
    // Setting the strength also writes the scale of the brushes, so the size has to be set after
    // it to take effect.
    behavior->setBrushStrength(0.4);
    behavior->setBrushSize(2.5);
    behavior->setBrushSpacing(0.04);
    for (const std::uint64_t mode : {std::uint64_t(0), std::uint64_t(2), std::uint64_t(1)}) {
        SCOPED_TRACE(mode);
        behavior->setBrushMode(mode);
        behavior->clearMask();
        // An erasing stroke on an empty mask would change nothing, and the check that the stroke
        // left a mark would fail. Mode 2 therefore starts from a full mask and the painting modes
        // from an empty one.
        if (mode == 2) behavior->fillMask();
        const cv::Mat before = maskImage();
        strokeNumber(int(mode));
        const cv::Mat painted = maskImage();
        ASSERT_FALSE(gputest::sameImages(painted, before));
        ASSERT_TRUE(undo->undo().ok());
        EXPECT_TRUE(gputest::sameImages(maskImage(), before));
        // The redo has to paint with the settings recorded in the step, and a difference in scale,
        // spacing or flow would show in the pixels.
        ASSERT_TRUE(undo->redo().ok());
        EXPECT_TRUE(gputest::sameImages(maskImage(), painted)) << "the replay painted other dabs";
    }

    // The model read from a live brush holds scale and spacing, unlike the provider's model
    // further down, and it is the presence of these values that decides whether defaults are used.
    auto recorded = std::dynamic_pointer_cast<QVRoundBrushModel>(qv_currentModel(*behavior->paintingBrush()));
    ASSERT_TRUE(recorded && recorded->scale() && recorded->spacing());
    auto rebuilt = behavior->brushWithModel(recorded);
    ASSERT_TRUE(rebuilt.ok());
    EXPECT_DOUBLE_EQ((*rebuilt)->scale(), *recorded->scale());
    EXPECT_DOUBLE_EQ((*rebuilt)->spacing(), 0.04);

    // Neither value is set here, so both come from the adjust model: the spacing meant for the
    // largest scale, and the middle of 0.5 and 1 as the scale.
    auto provided = behavior->defaultBrushModelProvider()->modelOfPaintingBrush();
    ASSERT_FALSE(provided->scale() || provided->spacing());
    auto fresh = behavior->brushWithModel(provided);
    ASSERT_TRUE(fresh.ok());
    EXPECT_DOUBLE_EQ((*fresh)->spacing(), QVMaskBehavior::maskBrushAdjustModel()->brushSpacingForMaxScale());
    EXPECT_DOUBLE_EQ((*fresh)->scale(), 0.75) << "a model without scale takes the middle of the size range";
    // A missing or untyped model (a recorded stroke's) is refused in words, not raised.
    auto none = behavior->brushWithModel(nullptr);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().localizedDescription().find("no brush model"), std::string::npos);
    // A round brush model made on its own does not tell whether it is meant for painting or
    // erasing, so no brush can be chosen for it.
    auto untyped = behavior->brushWithModel(std::make_shared<QVRoundBrushModel>());
    ASSERT_FALSE(untyped.ok());
    EXPECT_NE(untyped.error().localizedDescription().find("which kind of brush"), std::string::npos);
}

// Strength sets flow and then scale of the four mask brushes by the worked example and leaves the
// preview alone; the texts run from 1 to 100.
TEST_F(QVMaskBehaviorTests, StrengthAndTheControlsReachTheirBrushes) {
    EXPECT_DOUBLE_EQ(behavior->brushStrength(), 0.75);
    EXPECT_EQ(behavior->presentableBrushStrength(), "75");
    // The preview's values are read before the strength is changed, so the loop can show that no
    // strength moves them.
    const double previewFlow = behavior->visualizableBrush()->flow();
    const double previewScale = behavior->visualizableBrush()->scale();
    struct Case {
        double strength, flowFraction, extraScale;
    };
    // The flow fraction is the fourth power of the strength and the extra scale is the square of
    // what is missing to 1. For 0.75 that gives 0.75^4 = 0.31640625 and 0.25^2 = 0.0625, so a
    // weaker brush is also a larger one.
    for (const Case& c : {Case{0.75, 0.31640625, 0.0625}, Case{1, 1, 0}, Case{0.5, 0.0625, 0.25}}) {
        SCOPED_TRACE(c.strength);
        behavior->setBrushStrength(c.strength);
        for (const std::shared_ptr<MVBrush>& brush :
             std::vector<std::shared_ptr<MVBrush>>{behavior->paintingBrush(), behavior->erasingBrush(),
                                                   behavior->edgeAvoidingPaintingBrush(),
                                                   behavior->edgeAvoidingErasingBrush()}) {
            EXPECT_NEAR(brush->flow(), brush->minFlow() + c.flowFraction * (brush->maxFlow() - brush->minFlow()), 1e-12);
            EXPECT_NEAR(brush->scale(), brush->defaultScale() + c.extraScale, 1e-12);
        }
        EXPECT_DOUBLE_EQ(behavior->visualizableBrush()->flow(), previewFlow);
        EXPECT_DOUBLE_EQ(behavior->visualizableBrush()->scale(), previewScale);
    }
    // Values just outside the range at either end are refused with an exception and not clamped.
    EXPECT_THROW(behavior->setBrushStrength(0.005), MVInvalidArgumentException);
    EXPECT_THROW(behavior->setBrushStrength(1.01), MVInvalidArgumentException);
    // The text shows whole percents: 0.333 reads as 33.
    behavior->setBrushStrength(0.333);
    EXPECT_EQ(qv_presentableValueForKeyPath(*behavior, "brushStrength"), "33");

    // The size text is the place within the allowed range and not the scale times 100: the
    // smallest size reads 1 and the largest 100.
    behavior->setBrushSize(behavior->minBrushSize());
    EXPECT_EQ(qv_presentableValueForKeyPath(*behavior, "brushSize"), "1");
    behavior->setBrushSize(behavior->maxBrushSize());
    EXPECT_EQ(qv_presentableValueForKeyPath(*behavior, "brushSize"), "100");
    EXPECT_DOUBLE_EQ(behavior->paintingBrush()->scale(), behavior->maxBrushSize());

    // Sigma reaches the edge-aware brushes and the preview only; hardness all five.
    const double roundSigmaless = behavior->paintingBrush()->hardness();
    behavior->setBrushSigma(0.15);
    EXPECT_DOUBLE_EQ(behavior->edgeAvoidingPaintingBrush()->sigma(), 0.15);
    EXPECT_DOUBLE_EQ(behavior->edgeAvoidingErasingBrush()->sigma(), 0.15);
    EXPECT_DOUBLE_EQ(behavior->brushSigma(), 0.15);
    EXPECT_DOUBLE_EQ(behavior->paintingBrush()->hardness(), roundSigmaless);
    // The defaults keep the provider's values whatever the sliders do: sigma now stands at 0.15
    // while its default is still 0.04.
    EXPECT_DOUBLE_EQ(behavior->defaultBrushHardness(), 0.2) << "the provider's hardness";
    EXPECT_DOUBLE_EQ(behavior->defaultBrushSigma(), 0.04) << "the provider's sigma";

    // A slider model without sigma leaves every sigma; its scale, flow and hardness reach all.
    auto model = std::make_shared<QVEdgeAvoidingBrushModel>();
    model->setScale(0.8);
    model->setFlow(0.5);
    model->setHardness(0.6);
    behavior->applyModel(model);
    for (const std::shared_ptr<MVRoundBrush>& brush :
         std::vector<std::shared_ptr<MVRoundBrush>>{behavior->paintingBrush(), behavior->erasingBrush(),
                                                    behavior->edgeAvoidingPaintingBrush(),
                                                    behavior->edgeAvoidingErasingBrush()}) {
        EXPECT_DOUBLE_EQ(brush->scale(), 0.8);
        EXPECT_DOUBLE_EQ(brush->flow(), 0.5);
        EXPECT_DOUBLE_EQ(brush->hardness(), 0.6);
    }
    EXPECT_DOUBLE_EQ(behavior->edgeAvoidingErasingBrush()->sigma(), 0.15);
    // The current model describes the brush as it is now, with a sigma of 0.15, while the initial
    // model below still gives the 0.04 that the brushes began with.
    auto current = std::dynamic_pointer_cast<QVEdgeAvoidingBrushModel>(behavior->currentBrushModel());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->identifier(), std::optional<std::string>("MaskBrush"));
    EXPECT_EQ(current->sigma(), std::optional<double>(0.15));
    EXPECT_FALSE(current->spacing().has_value()) << "reduced to scale, flow, hardness and sigma";
    auto initial = std::dynamic_pointer_cast<QVEdgeAvoidingBrushModel>(behavior->initialBrushModel());
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial->sigma(), std::optional<double>(0.04));
    // A plain round brush model is refused here, as the sliders work with the edge-avoiding kind,
    // which can carry a sigma.
    EXPECT_THROW(behavior->applyModel(std::make_shared<QVRoundBrushModel>()), MVInvalidArgumentException);
}

// A custom brush model provider replaces the brushes (held weakly); the adjust model of the mask
// brushes follows the device's performance.
TEST_F(QVMaskBehaviorTests, ACustomProviderAndTheDeviceShapeTheBrushes) {
    const auto before = behavior->currentBrush();
    // The dictionary names just the hardness, so 0.9 is the value by which the new brushes can be
    // told from the old.
    auto custom = QVMaskBehaviorBrushModelProvider::providerWithDictionary(
        pf::Dictionary{{pf::Value("hardness"), pf::Value(0.9)}});
    ASSERT_TRUE(custom.ok());
    behavior->setCustomBrushModelProvider(*custom);
    auto brush = std::dynamic_pointer_cast<MVRoundBrush>(behavior->currentBrush());
    ASSERT_TRUE(brush);
    // Changing the provider makes new brush objects, so a brush pointer taken earlier no longer
    // belongs to the behaviour.
    EXPECT_NE(brush, before);
    EXPECT_DOUBLE_EQ(brush->hardness(), 0.9);
    // Overwriting the result drops the last owner of the provider. The behaviour does not keep it
    // alive, so its getter then answers null.
    custom = pf::Error();
    EXPECT_EQ(behavior->customBrushModelProvider(), nullptr);

    struct Kind {
        const char* platform;
        double atMin, atMax;
    };
    // The newer phone gets closer dabs than the two older devices, and on all three the spacing is
    // smaller at the largest scale than at the smallest.
    for (const Kind& kind : {Kind{"iPad2,1", 0.1, 0.075}, Kind{"iPhone9,1", 0.025, 0.02}, Kind{"iPod5,1", 0.1, 0.075}}) {
        SCOPED_TRACE(kind.platform);
        // A copy of the current profile with just the machine name changed, so that differences
        // between the rows come from the platform alone and the real profile stays untouched.
        auto profile = std::make_shared<pf::DeviceProfile>(*pf::DeviceProfile::current());
        profile->machine = kind.platform;
        auto adjust = QVMaskBehavior::maskBrushAdjustModelForDevice(*pf::Device::withProfile(profile));
        EXPECT_EQ(adjust->identifier(), std::optional<std::string>("MaskBrush"));
        EXPECT_DOUBLE_EQ(adjust->brushSpacingForMinScale(), kind.atMin);
        EXPECT_DOUBLE_EQ(adjust->brushSpacingForMaxScale(), kind.atMax);
        EXPECT_DOUBLE_EQ(adjust->minScale(), 0.5);
        EXPECT_DOUBLE_EQ(adjust->maxScale(), 1);
        EXPECT_DOUBLE_EQ(adjust->minSigma(), 0.01);
        EXPECT_DOUBLE_EQ(adjust->maxSigma(), 0.21);
    }
    const pf::Value models = behavior->brushParameterAdjustmentModels();
    ASSERT_TRUE(models.isArray());
    EXPECT_EQ(models.array().size(), 1u);
    EXPECT_TRUE(behavior->brushOverlayModel());
    EXPECT_EQ(behavior->brushOverlayModel(), behavior->brushOverlayModel()) << "loaded once";
}

// Without updateScreenOnPaint each batch redraws only its own area; with it the union of the
// stroke is redrawn once more at its end. The delegate hears the stroke start and end.
TEST_F(QVMaskBehaviorTests, StrokesRedrawWhatTheyPainted) {
    for (const bool toScreen : {false, true}) {
        SCOPED_TRACE(toScreen);
        behavior->setUpdateScreenOnPaint(toScreen);
        delegate->log.clear();
        // A frame draws what is still waiting, so the rectangle found after the stroke belongs to
        // that stroke alone. The next line makes sure of it.
        advance(1.0 / 60);
        ASSERT_TRUE(view->contentRectToUpdate().isNull());
        stroke({{40, 30}, {60, 40}});
        EXPECT_EQ(delegate->log, (std::vector<std::string>{"started", "ended"}));
        const pf::Rect dirty = view->contentRectToUpdate();
        ASSERT_FALSE(dirty.isNull());
        // Around the stroke, in content pixels, not the whole content.
        EXPECT_LE(dirty.minX(), 40);
        EXPECT_GE(dirty.maxX(), 60);
        EXPECT_LT(dirty.width(), kMaskContentWidth);
        if (toScreen) {
            // The union of the stroke is gathered in normalized mask coordinates from 0 to 1, and
            // only when the screen is updated on paint. Otherwise it stays null.
            const pf::Rect stroke = behavior->currentStrokeBoundingRect();
            ASSERT_FALSE(stroke.isNull());
            // The conversion rounds outward, so no partly covered pixel is missed. Edges at 0.203
            // and 0.41 of a width of 160 are 32.48 and 65.6, and become 32 and 66.
            const cv::Rect2d content = behavior->contentRectForNormalizedMaskRect(stroke);
            EXPECT_EQ(content.x, std::floor(stroke.minX() * kMaskContentWidth));
            EXPECT_EQ(content.x + content.width, std::ceil(stroke.maxX() * kMaskContentWidth));
        } else {
            EXPECT_TRUE(behavior->currentStrokeBoundingRect().isNull());
        }
    }
}

namespace maskbehaviortest {

// The brushes open inside the size slider's range, at its middle: the provider's models hold no
// scale, so they take the adjust model's middle (0.75), and the slider reads it there.
TEST_F(QVMaskBehaviorTests, NewBrushesOpenInTheMiddleOfTheSizeRange) {
    // The preview brush is in this list too, although later changes of strength pass it by.
    for (const std::shared_ptr<MVBrush>& brush :
         std::vector<std::shared_ptr<MVBrush>>{behavior->paintingBrush(), behavior->erasingBrush(),
                                               behavior->edgeAvoidingPaintingBrush(),
                                               behavior->edgeAvoidingErasingBrush(), behavior->visualizableBrush()})
        EXPECT_DOUBLE_EQ(brush->scale(), 0.75) << brush->className();
    auto current = std::dynamic_pointer_cast<QVEdgeAvoidingBrushModel>(behavior->currentBrushModel());
    ASSERT_TRUE(current && current->scale());
    EXPECT_DOUBLE_EQ(*current->scale(), 0.75);
}

// Every change of the brushes is a new "currentBrushModel" for the sliders that follow it: a
// control, a slider model, the strength and a new brush model provider.
TEST_F(QVMaskBehaviorTests, EveryBrushChangeAnnouncesANewCurrentModel) {
    int changes = 0;
    auto observation = behavior->observe("currentBrushModel", pf::ObservingOptions::New,
                                         [&](const pf::KeyValueChange&) { ++changes; });
    // Each call below touches several brushes but must announce itself exactly once, so the count
    // rises by one at each step. A second notice would make the sliders follow a half-made change.
    behavior->setBrushSize(0.9);
    EXPECT_EQ(changes, 1) << "size";
    behavior->setBrushSigma(0.1);
    EXPECT_EQ(changes, 2) << "sigma";
    auto model = std::make_shared<QVEdgeAvoidingBrushModel>();
    // With only the scale set, the other values stay as they are, and the new current model has to
    // show 0.6 at once.
    model->setScale(0.6);
    behavior->applyModel(model);
    EXPECT_EQ(changes, 3) << "a slider model";
    auto current = std::dynamic_pointer_cast<QVEdgeAvoidingBrushModel>(behavior->currentBrushModel());
    ASSERT_TRUE(current && current->scale());
    EXPECT_DOUBLE_EQ(*current->scale(), 0.6);
    behavior->setBrushStrength(0.5);
    EXPECT_EQ(changes, 4) << "strength";
    // The local variable keeps the provider alive, because the behaviour holds it weakly.
    auto provider = std::make_shared<QVMaskBehaviorBrushModelProvider>();
    behavior->setCustomBrushModelProvider(provider);
    EXPECT_EQ(changes, 5) << "a new provider";
}

// The strength's preview paints as the mask brushes do at that strength (flow and scale), in the
// preview brush's colour, and leaves the preview brush itself alone.
TEST_F(QVMaskBehaviorTests, TheStrengthPreviewPaintsAtTheStrength) {
    // Four different components make it visible whether the colour was really carried over to the
    // preview. The check below looks at the green one.
    behavior->visualizableBrush()->setIntensity(MVVector4{0.2f, 0.4f, 0.6f, 1});
    const double previewScale = behavior->visualizableBrush()->scale();
    for (const double strength : {0.75, 0.3, 1.0}) {
        SCOPED_TRACE(strength);
        // The strength goes to the mask brushes first, and the preview is then asked for anew,
        // since it takes their scale and flow at that strength. At 0.3 the flow fraction is 0.3^4
        // = 0.0081.
        behavior->setBrushStrength(strength);
        auto preview = behavior->strengthPreviewBrush();
        ASSERT_TRUE(preview);
        EXPECT_NE(preview, behavior->visualizableBrush());
        EXPECT_DOUBLE_EQ(preview->scale(), behavior->paintingBrush()->scale());
        EXPECT_NEAR(preview->flow(),
                    preview->minFlow() + std::pow(strength, 4) * (preview->maxFlow() - preview->minFlow()), 1e-12);
        EXPECT_FLOAT_EQ(preview->intensity().y, 0.4f);
        EXPECT_DOUBLE_EQ(behavior->visualizableBrush()->scale(), previewScale);
    }
    // The preview is an edge-avoiding brush and so needs some input texture, but this must not be
    // the photograph.
    auto edges = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(behavior->strengthPreviewBrush());
    ASSERT_TRUE(edges);
    EXPECT_NE(edges->inputTexture(), photo) << "the preview never depends on the photo";
}

// A mask that starts empty (a freeze mask) is empty after set-up, after a reset and when the
// history brings it back to its start; fill and clear keep their meaning.
TEST_F(QVMaskBehaviorTests, AMaskThatStartsEmptyComesBackEmpty) {
    recordInUndo();
    // The initial value alone is not relied on to change the pixels: the reset that follows brings
    // the mask to it.
    behavior->setInitialMaskValue(0);
    behavior->resetMask();
    EXPECT_EQ(maskHighestOf(maskImage()), 0);
    EXPECT_TRUE(behavior->maskAtSimpleState());
    behavior->setBrushMode(1);
    strokeNumber(0);
    EXPECT_GT(maskHighestOf(maskImage()), 128) << "the apply stroke painted the empty mask";
    // The history leads back to the initial value and not to the full mask that the fixture's
    // set-up had made.
    ASSERT_TRUE(undo->undo().ok());
    EXPECT_EQ(maskHighestOf(maskImage()), 0) << "the start of the history is the empty mask";
    ASSERT_TRUE(undo->redo().ok());
    // A fill means 255 whatever the initial value is. Only the reset goes by that value, and it
    // empties the mask again.
    behavior->fillMask();
    EXPECT_EQ(maskLowestOf(maskImage()), 255);
    behavior->resetMask();
    EXPECT_EQ(maskHighestOf(maskImage()), 0);
    // The value is a fraction of full strength, so 1.5 is refused with an exception and not
    // clamped to 1.
    EXPECT_THROW(behavior->setInitialMaskValue(1.5f), MVInvalidArgumentException);
}

}  // namespace maskbehaviortest
