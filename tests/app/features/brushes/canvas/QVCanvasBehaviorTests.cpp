#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRandom.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/brushes/brushes/QVHistoryBrush.h"
#include "app/features/brushes/canvas/QVCanvasBehavior.h"
#include "app/features/brushes/canvas/QVCanvasClearPlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasSnapshotCopy.h"
#include "app/features/brushes/canvas/QVCanvasSolidColorPlaybackSnapshot.h"
#include "app/features/brushes/canvas/QVCanvasStroke.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasTextureCopyPlaybackSnapshot.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"
#include "app/storage/playback/QVPlaybackMultiProviderSnapshot.h"
#include "app/storage/playback/QVPlaybackMultiProviderStep.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace fs = std::filesystem;

namespace canvasbehaviortest {

constexpr int kWidth = 160, kHeight = 120;

// Tip names the loader has no image for; a test may take a tip away after it was recorded.
std::set<std::string>& missingTips() {
    static std::set<std::string> names{"missing"};
    return names;
}

// Tips of one size, a different pattern for every name.
// The two kinds of canvas a brush paints: a colour canvas at the photo's size, and a mask of one
// channel at half the size (the factor the canvas is reduced by).
struct CanvasKind {
    const char* name;
    MVGLPixelFormat format;
    double factor;
};
const CanvasKind kCanvasKinds[] = {{"colour", MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 1},
                                   {"mask", MVGLPixelFormat(MVGLPixelFormatR8Unorm), 2}};

class TipLoader : public MVImageLoader {
public:
    std::shared_ptr<pf::Image> imageNamed(const std::string& name) const override {
        if (missingTips().count(name)) return nullptr;
        const int phase = static_cast<int>(std::hash<std::string>()(name) % 97);
        cv::Mat tip(16, 16, CV_8UC4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double r = std::hypot(x - 7.5, y - 7.5) / 8;
                const int alpha = r >= 1 ? 0 : static_cast<int>(255 * (1 - r));
                tip.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar((x * 16 + phase * 3) % 256), uchar((y * 12 + phase) % 256),
                                                    uchar(phase * 2), uchar(alpha));
            }
        auto image = pf::Image::withMat(tip, 1);
        return image.ok() ? *image : nullptr;
    }
};

class TipModule : public pf::InjectorModule {
public:
    void configure() override {
        bind<MVImageLoader>(std::static_pointer_cast<MVImageLoader>(std::make_shared<TipLoader>()));
    }
};

std::shared_ptr<QVBrushModel> modelFromJson(const std::string& json) {
    auto value = pf::Json::parse(json);
    EXPECT_TRUE(value.ok()) << json;
    if (!value.ok()) return nullptr;
    auto model = pf::JsonModelAdapter::modelFromJson<QVBrushModel>(*value);
    EXPECT_TRUE(model.ok()) << json << ": " << (model.ok() ? "" : model.error().debugDescription());
    return model.ok() ? *model : nullptr;
}

// The owner of the canvas as a screen would be: it builds brushes from models (with what a model
// does not hold: the edge-avoiding brush's photo, the history brush's history), resets the canvas
// to a colour and writes down what it is told.
class Owner : public pf::Object, public QVCanvasBehaviorDelegate {
    PF_CLASS(Owner, pf::Object)
public:
    std::shared_ptr<MVBrush> currentBrush() override { return brush; }
    pf::Result<std::shared_ptr<MVBrush>> brushWithModel(const std::shared_ptr<QVBrushModel>& model) override {
        ++built;
        if (refuse) return pf::Error("com.quarvel.test", 1, std::string("The owner refuses this brush"));
        auto made = qv_brushWithRandom(MVRandom::randomWithSeed(seedOfRebuilt++), model);
        if (made.ok()) dress(**made);
        return made;
    }
    void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) override {
        log.push_back("reset");
        behavior.clearWithColor(resetColor, false);
    }
    void canvasBehaviorStrokeStarted(QVCanvasBehavior&) override { log.push_back("started"); }
    void canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior&,
                                                 const std::vector<std::shared_ptr<MVRotatedRect>>& rects) override {
        log.push_back("changed");
        painted.insert(painted.end(), rects.begin(), rects.end());
    }
    void canvasBehaviorStrokeEnded(QVCanvasBehavior&) override { log.push_back("ended"); }
    std::optional<std::string> currentBrushDescription() override { return description; }
    std::shared_ptr<MVRotatedRect> canvasRectInContentCoordinates() override { return canvasRect; }
    std::optional<double> canvasZoomScale() override { return zoom; }

    void dress(MVBrush& made) const {
        if (auto edges = dynamic_cast<MVEdgeAvoidingBrush*>(&made)) edges->setInputTexture(photo);
        if (auto history = dynamic_cast<QVHistoryBrush*>(&made)) history->setHistoryTexture(photo);
    }
    void onGesture(const std::shared_ptr<QVGestureEvent>& e) {
        if (e->gesture() != QVGestureEvent::CanvasStroke) return;
        log.push_back(e->state() == QVGestureEvent::Began ? "bus began" : "bus ended");
    }
    ~Owner() override { QVEventBus::instance()->removeObserverForClass(this, nullptr); }

    std::shared_ptr<MVBrush> brush;
    std::shared_ptr<MVTexture> photo;
    MVVector4 resetColor{1, 1, 1, 1};
    std::optional<std::string> description;
    std::shared_ptr<MVRotatedRect> canvasRect;
    std::optional<double> zoom;
    bool refuse = false;
    int built = 0;
    std::uint64_t seedOfRebuilt = 1000;
    std::vector<std::string> log;
    std::vector<std::shared_ptr<MVRotatedRect>> painted;
};

// A custom step the owner handles.
class OwnerStep : public QVPlaybackStep {
    PF_CLASS(OwnerStep, QVPlaybackStep)
};

// Another provider of the same history, as a feature's processor is beside its mask: each step
// sets a value and costs enough that every second one brings a snapshot.
class SliderStep : public QVPlaybackStep {
    PF_CLASS(SliderStep, QVPlaybackStep)
public:
    PF_PROPERTY(std::int64_t, value, Value, 0)
};

class SliderSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(SliderSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(std::int64_t, value, Value, 0)
};

class Slider : public QVUndoProvider {
public:
    void move(std::int64_t to) {
        value = to;
        auto step = std::make_shared<SliderStep>();
        step->setValue(to);
        step->setCost(0.6);
        auto engine = engine_.lock();
        ASSERT_TRUE(engine);
        EXPECT_TRUE(engine->pushStep(step, *this).ok());
    }
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override {
        auto snapshot = std::make_shared<SliderSnapshot>();
        snapshot->setValue(value);
        return snapshot;
    }
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override {
        value = snapshot ? std::dynamic_pointer_cast<SliderSnapshot>(snapshot)->value() : 0;
    }
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        value = std::dynamic_pointer_cast<SliderStep>(step)->value();
    }
    std::optional<std::string> playbackProviderName() const override { return std::string("Slider"); }
    std::string playbackProviderClassName() const override { return "Slider"; }
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>&) override {}
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return engine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override { engine_ = engine; }

    std::int64_t value = 0;

private:
    std::weak_ptr<QVPlaybackEngineProtocol> engine_;
};

class Listener : public QVUserInteractionListener {
public:
    void handleUserInteraction(const QVUserInteraction& interaction, QVUserInteractionProvider&) override {
        states.push_back(interaction.state());
        uuids.push_back(interaction.uuid());
        elements += interaction.elements().size();
    }
    void didAttachToProvider(QVUserInteractionProvider&) override { ++attached; }
    void didDetachFromProvider(QVUserInteractionProvider&) override { ++detached; }
    std::vector<std::uint64_t> states;
    std::vector<pf::Uuid> uuids;
    std::size_t elements = 0;
    int attached = 0, detached = 0;
};

// A canvas view over a photograph of kWidth × kHeight in a window; the behaviour paints a texture
// of the content's size unless a test makes its own.
class QVCanvasBehaviorTests : public qvtest::UITest {
protected:
    void SetUp() override {
        context = qvtest::makeCurrentScreenContext();
        ASSERT_TRUE(context);
        QVBrushModel::registerClasses();
        pf::registerClasses<QVCanvasStrokePlaybackStep, QVCanvasClearPlaybackStep, QVCanvasTextureCopyPlaybackSnapshot,
                            QVCanvasSolidColorPlaybackSnapshot, QVPlaybackMultiProviderStep,
                            QVPlaybackMultiProviderSnapshot, OwnerStep, SliderStep, SliderSnapshot>();
        pf::AppFolders::setRootOverride(root.path());
        pf::Injector::defaultInjector()->addModule(tips);
        window->makeKeyAndVisible();
        view = MVView::make(window->bounds());
        window->addSubview(view);
        photoImage = qvtest::fixturePhotoRGBA("photos/building.jpg", {kWidth, kHeight});
        view->setupWithContext(context, MVMMTexture::makeWithImage(photoImage));
        owner->photo = MVMMTexture::makeWithImage(photoImage);
        QVEventBus::instance()->observeClass(&QVGestureEvent::staticClass(), owner, "onGesture:", &Owner::onGesture);
        advance(1.0 / 60);
    }
    void TearDown() override {
        behavior.reset();
        undo.reset();
        view->removeFromSuperview();
        view.reset();
        pf::Injector::defaultInjector()->removeModule(tips);
        qvtest::UITest::TearDown();
        pf::AppFolders::setRootOverride(std::nullopt);
        MVGLContext::setCurrentContext(nullptr);
    }

    std::shared_ptr<MVTexture> rgbaCanvas(cv::Size size = {kWidth, kHeight}) {
        return MVMMTexture::make(cv::Size2d(size), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    }
    void makeBehavior(std::shared_ptr<MVTexture> canvas, double factor = 1) {
        behavior = QVCanvasBehavior::initWithCanvas(std::move(canvas), factor, view, owner);
    }
    // The feature's undo with the behaviour registered, as a screen wires it.
    void recordInUndo() {
        undo = QVFeatureUndoBehavior::make();
        behavior->setPlaybackProviderName(std::string("Canvas"));
        undo->registerProvider(behavior);
    }
    // The feature's undo recording, with a snapshot whenever the strokes since the last one cost
    // more than `costBetweenSnapshots`, and strokes of the family painted until the first snapshot
    // is taken: the number of strokes painted.
    int recordAndStrokeUntilASnapshot(double costBetweenSnapshots) {
        recordInUndo();
        undo->playbackEngine()->setCostBetweenSnapshots(costBetweenSnapshots);
        auto engine = undo->playbackEngine()->playbackEngine();
        int n = 0;
        while (engine->lastSnapshotIndex() == QVPlaybackNotFound) strokeNumber(n++);
        return n;
    }
    // A finger's touch: its contact radius changes along the stroke, as a device reports it.
    static std::shared_ptr<MVPainterPoint> touchPoint(pf::Point content) {
        auto point = MVPainterPoint::point();
        point->setContentPosition(content);
        point->setZoomScale(1);
        point->setTouchRadius(16 + static_cast<int>(content.x) % 9);
        point->setTouchRadiusTolerance(4);
        return point;
    }
    // A stroke as the touch collector reports one, through content positions.
    // A cancelled one (a second finger came down) ends without its closing stretch.
    void stroke(const std::vector<pf::Point>& points, bool cancelled = false) {
        auto painter = behavior->painter();
        auto collector = painter->touchDelegateForMVView();
        painter->mvTouchCollectorStartedStrokeAt(*collector, touchPoint(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i)
            painter->mvTouchCollectorCollectedStrokeTouch(*collector, touchPoint(points[i]));
        painter->mvTouchCollectorFinishedStroke(*collector, cancelled);
    }
    // The n-th of a family of strokes across the canvas.
    void strokeNumber(int n, bool cancelled = false) {
        const double y = 15 + (n * 23) % 90;
        stroke({{10.0 + n * 3, y}, {50, y + 20 - n % 3 * 10}, {95, y + 5}, {150.0 - n * 2, y - 8}}, cancelled);
    }
    cv::Mat canvasImage() { return behavior->canvasTexture()->image().clone(); }

    // Paints twenty-two strokes live with a brush built from the model (one of them cancelled),
    // with an undoable clear after the second, then undoes every step and redoes them all: each state must come back
    // to the pixel. The clear makes the strokes before it unnecessary, and every sixth stroke
    // after it brings a snapshot, so the replays start from the initial colour, from the clear,
    // from the snapshot in memory and from older ones handed to the storage, whose files are all
    // written before the undoing starts.
    void expectExactReplay(const std::shared_ptr<QVBrushModel>& model, std::shared_ptr<MVTexture> canvas,
                           double factor) {
        auto live = qv_brushWithRandom(MVRandom::randomWithSeed(7), model);
        ASSERT_TRUE(live.ok()) << live.error().debugDescription();
        owner->dress(**live);
        owner->brush = *live;
        owner->resetColor = {0.1f, 0.2f, 0.3f, 1};
        makeBehavior(std::move(canvas), factor);
        recordInUndo();
        auto engine = undo->playbackEngine()->playbackEngine();

        std::vector<cv::Mat> states = {canvasImage()};
        for (int n = 0; n < 23; ++n) {
            if (n == 2)
                behavior->clearWithColor({0.5f, 0.4f, 0.3f, 1}, true);
            else
                strokeNumber(n, n == 9);
            states.push_back(canvasImage());
        }
        EXPECT_FALSE(gputest::sameImages(states[1], states[0])) << "the first stroke painted nothing";
        EXPECT_FALSE(gputest::sameImages(states.back(), states[states.size() - 2])) << "the last stroke painted nothing";
        ASSERT_NE(engine->lastSnapshotIndex(), QVPlaybackNotFound);
        EXPECT_EQ(engine->snapshots()->count(), 2u) << "older snapshots are stored";
        engine->snapshots()->waitForWrites();

        for (std::size_t i = states.size() - 1; i-- > 0;) {
            ASSERT_TRUE(undo->undo().ok()) << i;
            EXPECT_TRUE(gputest::sameImages(canvasImage(), states[i])) << "after undo to " << i;
        }
        for (std::size_t i = 1; i < states.size(); ++i) {
            ASSERT_TRUE(undo->redo().ok()) << i;
            EXPECT_TRUE(gputest::sameImages(canvasImage(), states[i])) << "after redo to " << i;
        }
        // Back by three from the end, from the newest snapshot.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(undo->undo().ok());
        EXPECT_TRUE(gputest::sameImages(canvasImage(), states[states.size() - 4]));
        behavior.reset();
        undo.reset();
    }

    qvtest::TemporaryDirectory root;
    std::shared_ptr<TipModule> tips = std::make_shared<TipModule>();
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> view;
    cv::Mat photoImage;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<QVCanvasBehavior> behavior;
    std::shared_ptr<QVFeatureUndoBehavior> undo;
};

bool isSolid(MVVector4 color, MVVector4 expected) {
    return color.x == expected.x && color.y == expected.y && color.z == expected.z && color.w == expected.w;
}

}  // namespace canvasbehaviortest

using namespace canvasbehaviortest;

TEST_F(QVCanvasBehaviorTests, EveryBrushTypeReplaysItsLivePixelsAcrossSnapshotsAndClears) {
    // Every random effect is at work, the secondary colour among them, so a replay that did not
    // put the generators back, or drew from them otherwise, would show; the dabs follow the
    // touches' contact radii.
    const std::string effects =
        R"js("scatterEffect": {"scatter": 0.6, "count": 2, "countJitter": 0.5},
           "shapeDynamicsEffect": {"sizeJitter": 0.5, "angleJitter": 0.7},
           "colorDynamicsEffect": {"hueJitter": 0.4, "brightnessJitter": 0.3, "secondaryColorJitter": 0.9,
                                   "secondaryColor": "(0.1, 0.8, 0.5, 1)"},
           "touchRadiusMapperType": "QVBrushTouchRadiusMapperTypeLinear",
           "randomAnglePerStroke": true, "baseDiameter": 14, "spacing": 0.3, "intensity": "(0.9, 0.3, 0.2, 1)")js";
    const std::vector<std::pair<std::string, std::string>> types = {
        {"simple", R"js("brushType": "QVBrushTypeSimple")js"},
        {"round", R"js("brushType": "QVBrushTypeRound", "hardness": 0.4, "mode": "QVRoundBrushModePaint",
                       "splineType": "QVBrushSplineTypeCatmullRom")js"},
        {"edge avoiding", R"js("brushType": "QVBrushTypeEdgeAvoiding", "sigma": 0.3, "scale": 1.5)js"},
        {"single texture", R"js("brushType": "QVBrushTypeSingleTexture", "tipName": "dot")js"},
        {"multi texture", R"js("brushType": "QVBrushTypeMultiTexture", "tipNames": ["a", "b", "c"],
                             "splineType": "QVBrushSplineTypeCatmullRom")js"},
        {"bristle", R"js("brushType": "QVBrushTypeBristle", "bristles": 8, "thickness": 1.5, "shape": "QVBristleBrushShapeRoundFan")js"},
        {"effects", R"js("brushType": "QVBrushTypeEffects", "tipNames": ["a", "d"], "blendMode": "QVBrushBlendModeMultiply")js"},
        {"history", R"js("brushType": "QVBrushTypeHistory", "hardness": 0.7)js"},
        {"resizing", R"js("brushType": "QVBrushTypeResizing")js"},
        {"fading", R"js("brushType": "QVBrushTypeFading", "tipNames": ["e"], "fadeStart": 20, "fadeDuration": 60, "targetFlow": 0.2)js"},
        {"stitches", R"js("brushType": "QVBrushTypeStitches", "stitchLength": 6, "stitchSpacing": 4)js"},
    };
    ASSERT_EQ(types.size(), QVBrushType::fields().size());
    for (const auto& [name, fields] : types) {
        SCOPED_TRACE(name);
        auto model = modelFromJson("{" + fields + ", " + effects + "}");
        ASSERT_TRUE(model);
        expectExactReplay(model, rgbaCanvas(), 1);
    }
}

TEST_F(QVCanvasBehaviorTests, TheFourMaskBrushesReplayTheirLivePixelsOnAHalfSizeMask) {
    // The mask as a feature screen makes it: one channel, half the content's size.
    const QVMaskBehaviorBrushModelProvider provider;
    const std::vector<std::pair<std::string, std::shared_ptr<QVBrushModel>>> brushes = {
        {"painting", provider.modelOfPaintingBrush()},
        {"edge-avoiding painting", provider.modelOfEdgeAvoidingPaintingBrush()},
        {"erasing", provider.modelOfErasingBrush()},
        {"edge-avoiding erasing", provider.modelOfEdgeAvoidingErasingBrush()},
    };
    for (const auto& [name, model] : brushes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(model);
        expectExactReplay(model, MVMMTexture::make(cv::Size2d(kWidth / 2, kHeight / 2), MVGLPixelFormat(MVGLPixelFormatR8Unorm)),
                          2);
    }
}

TEST_F(QVCanvasBehaviorTests, TheCanvasColourAndItsSnapshotsFollowStrokesClearsAndRestores) {
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(3), modelFromJson(R"js({"brushType": "QVBrushTypeRound",
        "baseDiameter": 12, "intensity": "(0, 0, 1, 1)"})js"));
    makeBehavior(rgbaCanvas());
    EXPECT_EQ(owner->log, (std::vector<std::string>{"reset"}));
    EXPECT_TRUE(isSolid(behavior->canvasSolidColor(), {1, 1, 1, 1}));
    auto solid = std::dynamic_pointer_cast<QVCanvasSolidColorPlaybackSnapshot>(behavior->takeSnapshot());
    ASSERT_TRUE(solid);
    EXPECT_TRUE(isSolid(solid->solidColor(), {1, 1, 1, 1}));

    std::vector<MVVector4> observed;
    auto observation = behavior->observe("canvasSolidColor", pf::ObservingOptions::New,
                                         [&](const pf::KeyValueChange& change) {
                                             observed.push_back(MVVector4Value(change.newValue));
                                         });
    strokeNumber(0);
    EXPECT_TRUE(behavior->canvasSolidColor().isNull());
    const cv::Mat painted = canvasImage();
    auto copy = std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>(behavior->takeSnapshot());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->texture(), behavior->canvasTexture());
    EXPECT_TRUE(gputest::sameImages(copy->texture()->image(), painted));

    behavior->clearWithColor({0, 1, 0, 1}, true);
    EXPECT_TRUE(isSolid(behavior->canvasSolidColor(), {0, 1, 0, 1}));
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_TRUE(observed[0].isNull());
    EXPECT_TRUE(isSolid(observed[1], {0, 1, 0, 1}));

    behavior->restoreSnapshot(copy);
    EXPECT_TRUE(behavior->canvasSolidColor().isNull());
    EXPECT_TRUE(gputest::sameImages(canvasImage(), painted));
    behavior->restoreSnapshot(nullptr);
    EXPECT_TRUE(isSolid(behavior->canvasSolidColor(), {1, 1, 1, 1}));
    EXPECT_EQ(canvasImage().at<cv::Vec4b>(60, 80), cv::Vec4b(255, 255, 255, 255));
    behavior->restoreSnapshot(QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor({0, 0, 0, 0}));
    EXPECT_TRUE(isSolid(behavior->canvasSolidColor(), {0, 0, 0, 0}));
    EXPECT_EQ(canvasImage().at<cv::Vec4b>(60, 80), cv::Vec4b(0, 0, 0, 0));

    EXPECT_CONTAINS(painttest::reasonOf<MVInternalInconsistencyException>(
                        [&] { behavior->restoreSnapshot(std::make_shared<QVPlaybackSnapshot>()); }),
                    "Invalid snapshot class: QVPlaybackSnapshot");
    auto small = QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(rgbaCanvas({10, 10}));
    EXPECT_THROW(behavior->restoreSnapshot(small), MVInvalidArgumentException);

    // Undoing a clear whose earlier state is a texture copy brings that copy back.
    recordInUndo();
    strokeNumber(1);
    strokeNumber(2);
    undo->playbackEngine()->setCostBetweenSnapshots(0.3);
    strokeNumber(3);
    const cv::Mat beforeClear = canvasImage();
    behavior->clearWithColor({1, 0, 0, 1}, true);
    ASSERT_TRUE(undo->undo().ok());
    EXPECT_TRUE(behavior->canvasSolidColor().isNull());
    EXPECT_TRUE(gputest::sameImages(canvasImage(), beforeClear));
}

// Stored snapshots are read from the GPU while painting goes on: the canvas is painted again at
// once, before anything waits for the read, and the pixels stored are still those of the moment
// the snapshot was handed over. The states to come back to are painted first without snapshots
// and read between strokes, the synchronous way.
TEST_F(QVCanvasBehaviorTests, StrokesRightAfterASnapshotIsStoredLeaveItsPixelsAsTheyWere) {
    const auto model = modelFromJson(R"js({"brushType": "QVBrushTypeRound", "baseDiameter": 14,
        "hardness": 0.4, "intensity": "(0.2, 0.6, 0.9, 0.8)"})js");
    constexpr int kStrokes = 12;
    for (const CanvasKind& c : kCanvasKinds) {
        SCOPED_TRACE(c.name);
        auto paint = [&](double costBetweenSnapshots, std::vector<cv::Mat>* states) {
            owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(11), model);
            makeBehavior(MVMMTexture::make(cv::Size2d(kWidth / c.factor, kHeight / c.factor), c.format), c.factor);
            recordInUndo();
            undo->playbackEngine()->setCostBetweenSnapshots(costBetweenSnapshots);
            if (states) states->push_back(canvasImage());
            for (int n = 0; n < kStrokes; ++n) {
                strokeNumber(n);
                if (states) states->push_back(canvasImage());
            }
        };
        std::vector<cv::Mat> states;
        paint(1e9, &states);
        EXPECT_FALSE(gputest::sameImages(states[1], states[0])) << "the first stroke painted nothing";

        // A snapshot after every second stroke (0.2 each), each older one handed to the storage
        // while the next strokes are painted.
        paint(0.3, nullptr);
        auto engine = undo->playbackEngine()->playbackEngine();
        EXPECT_GE(engine->snapshots()->count(), 3u);
        // Back through every stored snapshot: none is the one kept in memory, so they come from
        // the pixels read back or from their files.
        for (int i = kStrokes; i-- > 0;) {
            ASSERT_TRUE(undo->undo().ok()) << i;
            EXPECT_TRUE(gputest::sameImages(canvasImage(), states[i])) << "after undo to " << i;
        }
        for (int i = 1; i <= kStrokes; ++i) ASSERT_TRUE(undo->redo().ok()) << i;
        EXPECT_TRUE(gputest::sameImages(canvasImage(), states.back()));

        // The screen goes while reads are still out: nothing is written after it, its folder goes.
        const fs::path folder = *engine->snapshots()->folderPath()->path();
        strokeNumber(kStrokes);
        strokeNumber(kStrokes + 1);
        strokeNumber(kStrokes + 2);
        engine.reset();
        behavior.reset();
        undo.reset();
        QVPlaybackFolderCleanup::shared()->drain();  // the folder is removed in the background
        EXPECT_FALSE(fs::exists(folder));
    }
}

TEST_F(QVCanvasBehaviorTests, AOneColourCanvasBesideAnotherProviderIsSnapshottedAsItsColourWithoutPixels) {
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(3), modelFromJson(R"js({"brushType": "QVBrushTypeRound",
        "baseDiameter": 12, "intensity": "(0, 0, 1, 1)"})js"));
    makeBehavior(MVMMTexture::make(cv::Size2d(kWidth / 2, kHeight / 2), MVGLPixelFormat(MVGLPixelFormatR8Unorm)), 2);
    recordInUndo();
    auto slider = std::make_shared<Slider>();
    undo->registerProvider(slider);
    auto engine = undo->playbackEngine()->playbackEngine();
    const fs::path folder = *engine->snapshots()->folderPath()->path();
    auto canvasFiles = [&] {
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find("Canvas") != std::string::npos) ++files;
        return files;
    };

    // Slider moves over the one-colour mask: snapshots, two of them stored, and no mask pixels.
    std::vector<cv::Mat> canvases = {canvasImage()};
    std::vector<std::int64_t> values = {0};
    for (std::int64_t v = 1; v <= 6; ++v) {
        slider->move(v);
        canvases.push_back(canvasImage());
        values.push_back(v);
    }
    ASSERT_EQ(engine->snapshots()->count(), 2u);
    engine->snapshots()->waitForWrites();
    EXPECT_EQ(canvasFiles(), 0u) << "a one-colour canvas is stored as its colour";

    // A stroke, a clear to another colour and more moves; the snapshots after the stroke hold
    // the mask's pixels, the one after the clear its colour again.
    strokeNumber(0);
    canvases.push_back(canvasImage());
    values.push_back(6);
    for (std::int64_t v = 7; v <= 8; ++v) {
        slider->move(v);
        canvases.push_back(canvasImage());
        values.push_back(v);
    }
    behavior->clearWithColor({0.25f, 0.25f, 0.25f, 1}, true);
    canvases.push_back(canvasImage());
    values.push_back(8);
    for (std::int64_t v = 9; v <= 12; ++v) {
        slider->move(v);
        canvases.push_back(canvasImage());
        values.push_back(v);
    }
    engine->snapshots()->waitForWrites();
    EXPECT_EQ(canvasFiles(), 1u) << "only the snapshot of the painted mask holds pixels";

    for (std::size_t i = canvases.size() - 1; i-- > 0;) {
        ASSERT_TRUE(undo->undo().ok()) << i;
        EXPECT_TRUE(gputest::sameImages(canvasImage(), canvases[i])) << "after undo to " << i;
        EXPECT_EQ(slider->value, values[i]) << i;
    }
    EXPECT_TRUE(isSolid(behavior->canvasSolidColor(), {1, 1, 1, 1}));
    for (std::size_t i = 1; i < canvases.size(); ++i) {
        ASSERT_TRUE(undo->redo().ok()) << i;
        EXPECT_TRUE(gputest::sameImages(canvasImage(), canvases[i])) << "after redo to " << i;
        EXPECT_EQ(slider->value, values[i]) << i;
    }
    EXPECT_TRUE(isSolid(behavior->canvasSolidColor(), {0.25f, 0.25f, 0.25f, 1}));
}

TEST_F(QVCanvasBehaviorTests, LiveStrokesReachOwnerListenersAndTheBusAndReplaysTellNobody) {
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(3), modelFromJson(R"js({"brushType": "QVBrushTypeRound",
        "baseDiameter": 10, "spacing": 0.5})js"));
    makeBehavior(rgbaCanvas());
    auto listener = std::make_shared<Listener>();
    behavior->attachListener(listener);
    behavior->attachListener(listener);
    EXPECT_EQ(listener->attached, 2);
    EXPECT_EQ(behavior->listeners().size(), 1u);
    auto released = std::make_shared<Listener>();
    behavior->attachListener(released);
    std::weak_ptr<Listener> gone = released;
    released.reset();
    owner->log.clear();

    // No engine: everything is told and painted, nothing recorded.
    strokeNumber(0);
    ASSERT_GE(listener->states.size(), 3u);
    EXPECT_EQ(listener->states.front(), QVUserInteractionStateBegan);
    EXPECT_EQ(listener->states.back(), QVUserInteractionStateEnded);
    for (std::size_t i = 1; i + 1 < listener->states.size(); ++i)
        EXPECT_EQ(listener->states[i], QVUserInteractionStateChanged) << i;
    for (const auto& uuid : listener->uuids) EXPECT_EQ(uuid, listener->uuids.front());
    EXPECT_GT(listener->elements, 0u);
    EXPECT_EQ(behavior->currentStroke()->state(), QVUserInteractionStateEnded);
    EXPECT_TRUE(gone.expired());
    ASSERT_GE(owner->log.size(), 5u);
    EXPECT_EQ(owner->log[0], "started");
    EXPECT_EQ(owner->log[1], "bus began");
    EXPECT_EQ(owner->log[owner->log.size() - 2], "ended");
    EXPECT_EQ(owner->log.back(), "bus ended");
    for (std::size_t i = 2; i + 2 < owner->log.size(); ++i) EXPECT_EQ(owner->log[i], "changed") << i;
    for (const auto& rect : owner->painted) {
        EXPECT_GT(rect->center().x, 0);
        EXPECT_LT(rect->center().x, 1);
    }

    // With an engine: the steps carry the stroke's action name and cost; a replay tells nobody.
    recordInUndo();
    strokeNumber(1);
    owner->description = std::string("Smudge");
    strokeNumber(2);
    const auto& steps = undo->playbackEngine()->playbackEngine()->steps();
    ASSERT_EQ(steps->count(), 2u);
    auto first = steps->partialStepWithIndex(0);
    auto second = steps->partialStepWithIndex(1);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ((*first)->playbackUndoDescription(), std::optional<std::string>("Undo: Paint stroke"));
    EXPECT_EQ((*second)->playbackRedoDescription(), std::optional<std::string>("Redo: Smudge"));
    EXPECT_DOUBLE_EQ((*second)->playbackCost(), 0.2);
    const auto heard = listener->states.size();
    owner->log.clear();
    ASSERT_TRUE(undo->undo().ok());
    ASSERT_TRUE(undo->redo().ok());
    EXPECT_EQ(listener->states.size(), heard);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"reset"}));

    behavior->detachListener(listener);
    EXPECT_EQ(listener->detached, 1);
    strokeNumber(3);
    EXPECT_EQ(listener->states.size(), heard);
}

TEST_F(QVCanvasBehaviorTests, TouchesReachTheCanvasByItsFactorItsRectAndTheZoom) {
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(3), modelFromJson(R"js({"brushType": "QVBrushTypeRound",
        "baseDiameter": 6, "intensity": "(1, 0, 0, 1)"})js"));
    owner->resetColor = {0, 0, 0, 0};
    // A canvas of half the content's size.
    makeBehavior(rgbaCanvas({kWidth / 2, kHeight / 2}), 2);
    EXPECT_EQ(behavior->contentToCanvasTransform(), pf::AffineTransform::makeScale(0.5, 0.5));
    EXPECT_DOUBLE_EQ(*behavior->alternativeZoomScale(), view->zoomScale() * 2);
    owner->zoom = 0;
    EXPECT_DOUBLE_EQ(*behavior->alternativeZoomScale(), view->zoomScale() * 2);
    owner->zoom = 3;
    EXPECT_DOUBLE_EQ(*behavior->alternativeZoomScale(), view->zoomScale() * 6);
    owner->zoom.reset();

    // A tap at content (100, 60) paints at canvas (50, 30).
    stroke({{100, 60}});
    const cv::Mat tapped = canvasImage();
    EXPECT_GT(tapped.at<cv::Vec4b>(30, 50)[3], 200);
    EXPECT_EQ(tapped.at<cv::Vec4b>(30, 60)[3], 0);
    EXPECT_EQ(tapped.at<cv::Vec4b>(40, 50)[3], 0);

    // A canvas over a rotated part of the content: its corners go to the canvas's corners.
    owner->canvasRect = MVRotatedRect::rectWithCenter({80, 60}, {40, 20}, M_PI / 2);
    auto transform = behavior->alternativeCoordinateSystemTransform();
    ASSERT_TRUE(transform);
    const pf::Point corners[] = {owner->canvasRect->v0(), owner->canvasRect->v1(), owner->canvasRect->v2()};
    const pf::Point expected[] = {{0, 0}, {80, 0}, {80, 60}};
    for (int i = 0; i < 3; ++i) {
        const pf::Point p = corners[i];
        EXPECT_NEAR(transform->a * p.x + transform->c * p.y + transform->tx, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(transform->b * p.x + transform->d * p.y + transform->ty, expected[i].y, 1e-3) << i;
    }
    // The centre of the rect is the centre of the canvas.
    EXPECT_NEAR(transform->a * 80 + transform->c * 60 + transform->tx, 40, 1e-3);
    EXPECT_NEAR(transform->b * 80 + transform->d * 60 + transform->ty, 30, 1e-3);
}

TEST_F(QVCanvasBehaviorTests, AStepWhoseBrushIsRefusedFailsItsUndoWithAMessageAndPaintsNothing) {
    auto model = modelFromJson(R"js({"brushType": "QVBrushTypeEdgeAvoiding", "baseDiameter": 12})js");
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(3), model);
    owner->dress(*owner->brush);
    makeBehavior(rgbaCanvas());
    recordInUndo();
    strokeNumber(0);
    strokeNumber(1);
    strokeNumber(2);
    const cv::Mat painted = canvasImage();

    // The owner refuses the model: the undo fails with its message before anything is painted.
    owner->refuse = true;
    pf::Status undone;
    EXPECT_NO_THROW(undone = undo->undo());
    ASSERT_FALSE(undone.ok());
    EXPECT_CONTAINS(undone.error().debugDescription(), "The owner refuses this brush");
    EXPECT_TRUE(gputest::sameImages(canvasImage(), painted));
    EXPECT_FALSE(undo->enabled());

    // A recorded model whose tip has no image and a custom step nobody plays are refused the same
    // way, in a new history.
    owner->refuse = false;
    undo = nullptr;
    makeBehavior(rgbaCanvas());
    recordInUndo();
    strokeNumber(0);
    // The tip was there when the stroke was recorded and is gone when it is replayed.
    auto wrong = modelFromJson(R"js({"brushType": "QVBrushTypeSingleTexture", "tipName": "vanishing"})js");
    ASSERT_TRUE(wrong);
    auto line = MVPainterStroke::stroke(std::make_shared<MVLinearInterpolantFactory>(), touchPoint({20, 20}));
    (void)line->addSegmentTo(touchPoint({60, 40}));
    auto recorded = QVCanvasStrokePlaybackStep::initWithBrushModel(wrong, line, owner->brush->randomState());
    behavior->pushCustomStep(recorded);
    strokeNumber(1);
    const cv::Mat before = canvasImage();
    missingTips().insert("vanishing");
    auto failed = undo->undo();
    missingTips().erase("vanishing");
    ASSERT_FALSE(failed.ok());
    EXPECT_CONTAINS(failed.error().debugDescription(), "vanishing");
    EXPECT_TRUE(gputest::sameImages(canvasImage(), before));

    undo = nullptr;
    makeBehavior(rgbaCanvas());
    recordInUndo();
    strokeNumber(0);
    behavior->pushCustomStep(std::make_shared<OwnerStep>());
    strokeNumber(1);
    auto unplayable = undo->undo();
    ASSERT_FALSE(unplayable.ok());
    EXPECT_CONTAINS(unplayable.error().debugDescription(),
                    "Delegate does not implement method to handle custom step: OwnerStep");
}

TEST_F(QVCanvasBehaviorTests, TheStrokeThatStoresASnapshotDoesNotWaitForItsFile) {
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(3), modelFromJson(R"js({"brushType": "QVBrushTypeRound",
        "baseDiameter": 12, "intensity": "(0, 0.5, 1, 1)"})js"));
    makeBehavior(rgbaCanvas());
    recordInUndo();
    auto engine = undo->playbackEngine()->playbackEngine();
    int n = 0;
    while (engine->lastSnapshotIndex() == QVPlaybackNotFound) strokeNumber(n++);
    // The next snapshot sends this one to the disk. Its file is held up: a pipe nobody reads
    // where the writer writes, so the write cannot finish before the test reads the pipe.
    const std::string file = QVPlaybackSnapshotStorage::snapshotIdentifierForIndex(engine->lastSnapshotIndex()) + "_" +
                             QVPlaybackMultiProviderSnapshot::flatKeyForProviderName("Canvas", "texture") + ".jpg";
    const fs::path folder = *engine->snapshots()->folderPath()->path();
    const fs::path partial = folder / (file + ".partial");
    ASSERT_EQ(::mkfifo(partial.c_str(), 0644), 0);
    // However the test ends, the pipe is read, so the writer gets past it.
    struct Release {
        fs::path pipe;
        std::shared_ptr<QVPlaybackEngine> engine;
        ~Release() {
            const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            engine->snapshots()->waitForWrites();
            if (fd >= 0) ::close(fd);
        }
    } release{partial, engine};
    const std::uint64_t snapshotIndex = engine->lastSnapshotIndex();
    while (engine->lastSnapshotIndex() == snapshotIndex) strokeNumber(n++);
    ASSERT_EQ(engine->snapshots()->count(), 1u);
    // The stroke is over; the file is not written.
    EXPECT_FALSE(fs::exists(folder / file));
    EXPECT_TRUE(fs::is_fifo(partial));
}

namespace canvasbehaviortest {

class GPUQueueModule : public pf::InjectorModule {
public:
    std::shared_ptr<MVGPUQueue> queue;
    void configure() override { bind<MVGPUQueue>(queue); }
};

// A GPU queue of the canvas's share group in the injector for the length of a test, and a way to
// hold it: a block that waits for the test's word, so that what is queued after it has not run.
struct InjectedGPUQueue {
    explicit InjectedGPUQueue(const std::shared_ptr<MVGLContext>& context) {
        module->queue = MVGPUQueue::make(context);
        pf::Injector::defaultInjector()->addModule(module);
    }
    ~InjectedGPUQueue() {
        release();
        pf::Injector::defaultInjector()->removeModule(module);
    }
    void hold() {
        auto started = std::make_shared<std::promise<void>>();
        auto startedFuture = started->get_future();
        released = std::make_shared<std::promise<void>>();
        module->queue->runAsync([started, gate = released->get_future().share()] {
            started->set_value();
            gate.wait();
        });
        startedFuture.wait();
    }
    void release() {
        if (released) released->set_value();
        released.reset();
    }
    // Returns once every block queued so far has run.
    void drain() { ASSERT_TRUE(module->queue->runSyncIfNotPaused([] {})); }

    std::shared_ptr<GPUQueueModule> module = std::make_shared<GPUQueueModule>();
    std::shared_ptr<std::promise<void>> released;
};

// The canvas's snapshot in the undo engine, which the engine holds as the newest.
std::shared_ptr<QVCanvasTextureCopyPlaybackSnapshot> newestCanvasSnapshot(QVFeatureUndoBehavior& undo) {
    auto all = std::dynamic_pointer_cast<QVPlaybackMultiProviderSnapshot>(
        undo.playbackEngine()->playbackEngine()->lastSnapshot());
    if (!all || !all->snapshots().count("Canvas")) return nullptr;
    return std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>(all->snapshots().at("Canvas"));
}

}  // namespace canvasbehaviortest

// The snapshot's copy of the canvas is made on the GPU queue behind the stroke's draws: with
// nothing on this thread waiting for them in between, the snapshot holds the canvas of its stroke,
// read directly afterwards, for a colour canvas and a half-size mask alike; the strokes painted
// after it leave it as it was. The queue's copy is the texture's last write: the feature's
// snapshot of every provider names the fence behind it for that texture alone, so that the
// storage reads it back behind that fence rather than behind this thread's strokes.
TEST_F(QVCanvasBehaviorTests, ASnapshotCopiedOnTheGPUQueueHoldsTheCanvasOfItsStroke) {
    InjectedGPUQueue queue(context);
    for (const CanvasKind& c : kCanvasKinds) {
        SCOPED_TRACE(c.name);
        owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(5), modelFromJson(R"js({"brushType":
            "QVBrushTypeRound", "baseDiameter": 14, "hardness": 0.4, "intensity": "(0.2, 0.6, 0.9, 0.8)"})js"));
        makeBehavior(MVMMTexture::make(cv::Size2d(kWidth / c.factor, kHeight / c.factor), c.format), c.factor);
        int n = recordAndStrokeUntilASnapshot(0.5);
        auto snapshot = newestCanvasSnapshot(*undo);
        ASSERT_TRUE(snapshot);
        ASSERT_TRUE(snapshot->copy());
        queue.drain();
        EXPECT_TRUE(snapshot->copy()->isFinished());
        EXPECT_TRUE(snapshot->copy()->copiedOnGPUQueue());
        const cv::Mat atSnapshot = canvasImage();
        strokeNumber(n++);
        strokeNumber(n++);
        EXPECT_FALSE(gputest::sameImages(canvasImage(), atSnapshot)) << "the later strokes painted nothing";
        EXPECT_TRUE(gputest::sameImages(snapshot->texture()->image(), atSnapshot));
        EXPECT_EQ(snapshot->texture()->usingAlphaChannel(), behavior->canvasTexture()->usingAlphaChannel());
        const auto& all = undo->playbackEngine()->playbackEngine()->lastSnapshot();
        auto fence = all->fenceBehindWritesOf(*snapshot->texture());
        ASSERT_TRUE(fence);
        EXPECT_TRUE(fence->isSignaled());
        EXPECT_FALSE(all->fenceBehindWritesOf(*behavior->canvasTexture()));
        behavior.reset();
        undo.reset();
    }
}

// Undo and redo right after the stroke that took a snapshot, while the GPU queue has not run its
// copy yet (held by a block that waits for the test): the copy is made here before the canvas is
// written, each step comes back to its pixels, and the queue's block finds nothing left to do.
// A snapshot taken with no stroke in between waits for nothing either.
TEST_F(QVCanvasBehaviorTests, AnUndoBeforeTheGPUQueueCopiedTheSnapshotRestoresEveryState) {
    InjectedGPUQueue queue(context);
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(9), modelFromJson(R"js({"brushType":
        "QVBrushTypeRound", "baseDiameter": 14, "hardness": 0.7, "intensity": "(0.1, 0.8, 0.4, 1)"})js"));
    makeBehavior(rgbaCanvas());
    recordInUndo();
    undo->playbackEngine()->setCostBetweenSnapshots(0.3);
    auto engine = undo->playbackEngine()->playbackEngine();
    std::vector<cv::Mat> states = {canvasImage()};
    for (int n = 0; n < 3; ++n) {
        strokeNumber(n);
        states.push_back(canvasImage());
    }
    queue.hold();
    const std::uint64_t before = engine->lastSnapshotIndex();
    strokeNumber(3);
    ASSERT_NE(engine->lastSnapshotIndex(), before) << "the stroke took no snapshot";
    auto snapshot = newestCanvasSnapshot(*undo);
    ASSERT_TRUE(snapshot && snapshot->copy());
    EXPECT_FALSE(snapshot->copy()->isFinished()) << "the held queue made the copy";
    const cv::Mat latest = canvasImage();

    ASSERT_TRUE(undo->undo().ok());
    EXPECT_TRUE(gputest::sameImages(canvasImage(), states[3]));
    EXPECT_TRUE(snapshot->copy()->isFinished());
    EXPECT_TRUE(gputest::sameImages(snapshot->texture()->image(), latest));
    // Copied here: the storage reads it behind this thread's commands, not behind a fence of the queue's.
    EXPECT_FALSE(snapshot->fenceBehindWritesOf(*snapshot->texture()));
    ASSERT_TRUE(undo->redo().ok());
    EXPECT_TRUE(gputest::sameImages(canvasImage(), latest));
    // The queue's block finds the copy made.
    queue.release();
    queue.drain();
    EXPECT_FALSE(snapshot->copy()->copiedOnGPUQueue());
    for (int i = 4; i-- > 0;) {
        ASSERT_TRUE(undo->undo().ok()) << i;
        EXPECT_TRUE(gputest::sameImages(canvasImage(), states[i])) << "after undo to " << i;
    }
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(undo->redo().ok()) << i;
    EXPECT_TRUE(gputest::sameImages(canvasImage(), latest));

    // Two snapshots in a row of the same canvas, the first still queued.
    queue.hold();
    auto first = std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>(behavior->takeSnapshot());
    auto second = std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>(behavior->takeSnapshot());
    ASSERT_TRUE(first && first->copy() && second && second->copy());
    EXPECT_TRUE(first->copy()->isFinished());
    EXPECT_FALSE(second->copy()->isFinished());
    EXPECT_TRUE(gputest::sameImages(second->texture()->image(), latest));

    queue.release();
    queue.drain();
    EXPECT_FALSE(second->copy()->copiedOnGPUQueue());
    EXPECT_TRUE(gputest::sameImages(first->texture()->image(), latest));
    behavior.reset();
    undo.reset();
}

// With no pooled storage for it, a snapshot's copy gets its storage on the GPU queue, beside the
// strokes still being drawn, and from then on the storage is the copy's own: the pool keeps it
// when the copy goes, whether or not anyone has looked at it.
TEST_F(QVCanvasBehaviorTests, ASnapshotCopyGetsItsStorageOnTheGPUQueueAndLeavesItToThePool) {
    InjectedGPUQueue queue(context);
    // RGBA of this size is above what the pool keeps.
    const cv::Size2d size(700, 500);
    for (bool looked : {true, false}) {
        SCOPED_TRACE(looked ? "looked at" : "never looked at");
        MVGLTexturePool::purge();
        owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(6), modelFromJson(R"js({"brushType":
            "QVBrushTypeRound", "baseDiameter": 16, "intensity": "(0.9, 0.5, 0.1, 1)"})js"));
        // Held here, so that only the snapshot's storage can reach the pool.
        auto canvas = MVMMTexture::make(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        makeBehavior(canvas);
        recordAndStrokeUntilASnapshot(0.5);
        auto snapshot = newestCanvasSnapshot(*undo);
        ASSERT_TRUE(snapshot && snapshot->copy());
        auto target = std::dynamic_pointer_cast<MVGLTexture>(snapshot->copy()->target());
        ASSERT_TRUE(target);
        EXPECT_FALSE(target->hasCompleteStorage()) << "the copy had storage before the queue ran";
        queue.drain();
        ASSERT_TRUE(snapshot->copy()->copiedOnGPUQueue());
        if (looked) {
            EXPECT_TRUE(gputest::sameImages(snapshot->texture()->image(), canvasImage()));
            EXPECT_TRUE(target->hasCompleteStorage());
        }
        const std::size_t parked = MVGLTexturePool::parkedCount();
        snapshot.reset();
        target.reset();
        behavior.reset();
        undo.reset();
        EXPECT_EQ(MVGLTexturePool::parkedCount(), parked + 1);
    }
    MVGLTexturePool::purge();
}

// The screen goes (its canvas, its behaviour and its undo) while a snapshot's copy is still queued
// behind a held block: nothing waits for the queue, the copy's textures go with the screen rather
// than with the queue's block, and the block, once it runs, touches nothing.
TEST_F(QVCanvasBehaviorTests, AScreenClosedWhileASnapshotCopyIsQueuedLetsItsTexturesGo) {
    InjectedGPUQueue queue(context);
    owner->brush = *qv_brushWithRandom(MVRandom::randomWithSeed(4), modelFromJson(R"js({"brushType":
        "QVBrushTypeRound", "baseDiameter": 20, "intensity": "(1, 0.2, 0.2, 1)"})js"));
    makeBehavior(rgbaCanvas());
    recordInUndo();
    undo->playbackEngine()->setCostBetweenSnapshots(0.3);
    auto engine = undo->playbackEngine()->playbackEngine();
    queue.hold();
    int n = 0;
    while (engine->lastSnapshotIndex() == QVPlaybackNotFound) strokeNumber(n++);
    auto snapshot = newestCanvasSnapshot(*undo);
    ASSERT_TRUE(snapshot && snapshot->copy());
    ASSERT_FALSE(snapshot->copy()->isFinished());
    std::weak_ptr<MVTexture> target = snapshot->copy()->target();
    std::weak_ptr<MVTexture> canvas = behavior->canvasTexture();
    snapshot.reset();
    engine.reset();
    behavior.reset();
    undo.reset();
    EXPECT_TRUE(target.expired());
    EXPECT_TRUE(canvas.expired());
    queue.release();
    queue.drain();
}
