// The Reshape screen in an offscreen window over a real photograph, on the manual clock: its model,
// the tint's fades, the finger size, what each gesture records, a gesture cancelled by a change
// of tool, and the passthrough state that follows the history.
#include "app/features/retouch/QVReshapeViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "MVEngine/view/MVViewNavigationView.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/containers/ScrollView.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVReshapeViewControllerTest_ {

class QVReshapeScreenTest : public qvtest::FeatureScreenTest<QVReshapeViewController> {
protected:
    void SetUp() override {
        QVRetouchFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<QVReshapeViewController>::SetUp();
    }
    cv::Size photoSize() const override { return cv::Size(240, 160); }
    void open() {
        screen = std::make_shared<QVReshapeViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    void select(const std::vector<std::string>& keyPaths) {
        for (const auto& keyPath : keyPaths) screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
        frame();
    }
    double opacity() const { return screen->featureProcessor()->maskColor().w; }
    // Runs the clock through a whole fade.
    void settle() {
        for (int i = 0; i < 20; ++i) frame();
    }
};

TEST_F(QVReshapeScreenTest, TheModelNamesTheFiveToolsAndTheFreezeMask) {
    open();
    ASSERT_TRUE(screen->featureProcessor());
    EXPECT_TRUE(screen->featureProcessor()->hasMask());
    const std::pair<const char*, std::uint64_t> tools[] = {{"Tools.Refine", QVReshapeModeRefine},
                                                           {"Tools.Reshape", QVReshapeModeReshape},
                                                           {"Tools.Bloat", QVReshapeModeBloat},
                                                           {"Tools.Push Left", QVReshapeModePushLeft},
                                                           {"Tools.Restore", QVReshapeModeRestore}};
    for (const auto& [keyPath, mode] : tools) {
        ASSERT_TRUE(item(keyPath));
        EXPECT_EQ(screen->itemForMode(QVReshapeMode(mode)), item(keyPath)) << keyPath;
    }
    EXPECT_TRUE(item("Freeze.Wipe"));
    EXPECT_TRUE(item("Freeze.Apply"));
    EXPECT_EQ(screen->wipeBrushMode(), 3u);
    EXPECT_EQ(screen->applyBrushMode(), 1u);
    EXPECT_TRUE(screen->isMaskEnabled());
    // Nothing undoable: the passthrough state, so accepting changes nothing.
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    EXPECT_FALSE(screen->featureMadeChanges());
}

// Nothing is frozen, nor tinted, until the user freezes: the mask starts empty, and a reset or
// undoing the first freeze brings the empty mask back; Fill freezes the whole photo, which the
// overlay then tints.
TEST_F(QVReshapeScreenTest, NothingIsFrozenOrTintedUntilTheUserFreezes) {
    open();
    select({"Freeze"});
    settle();
    ASSERT_FLOAT_EQ(float(opacity()), 0.5f) << "the Freeze category shows the tint in full";
    auto processor = screen->featureProcessor();
    auto frozenPart = [&] { return cv::mean(screen->maskTexture()->image())[0] / 255; };
    auto overlaid = [&] {
        // The whole content, drawn at the mask's size.
        const cv::Size2d size = screen->maskTexture()->size();
        const cv::Size2d content = screen->featureTexture()->size();
        auto target = MVTexture::byteRGBATextureWithSize(size);
        auto fbo = MVFbo::fboWithTexture(target);
        fbo->clearWithColor({0.5, 0.5, 0.5, 1});
        fbo->bindAndDraw([&] {
            processor->drawOverlayOnFramebufferWithSize({size.width, size.height},
                                                        {{0, 0}, {content.width, content.height}});
        });
        return cv::mean(target->image());
    };
    EXPECT_EQ(frozenPart(), 0) << "the photo opens frozen";
    // The overlay draws the processor's output with the tint over it.
    const cv::Scalar photo = cv::mean(screen->featureTexture()->image());
    const cv::Scalar clear = overlaid();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(clear[c], photo[c], 3) << "the photo opens tinted, channel " << c;

    select({"Freeze.Fill"});
    EXPECT_NEAR(frozenPart(), 1, 1e-9);
    const cv::Scalar tinted = overlaid();
    EXPECT_GT(tinted[0] - tinted[1], photo[0] - photo[1] + 40) << "what is frozen is tinted red";

    auto undo = screen->featureUndoBehavior();
    ASSERT_TRUE(undo->undo().ok());
    EXPECT_EQ(frozenPart(), 0) << "undoing the first freeze brings back the empty mask";
    ASSERT_TRUE(undo->redo().ok());
    EXPECT_NEAR(frozenPart(), 1, 1e-9);
    screen->resetFeature();
    EXPECT_EQ(frozenPart(), 0) << "a reset unfreezes";
}

// The tint fades linearly over 0.2 s by the display link: k × target + (1 − k) × start.
TEST_F(QVReshapeScreenTest, TheFreezeTintFadesWithTheCategoryAndTool) {
    MVAnimation::reset();
    screen = std::make_shared<QVReshapeViewController>(session);
    window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Loaded outside Freeze with nothing selected: from 0.5 to 0.
    EXPECT_EQ(screen->maskAppearance(), QVReshapeViewController::kMaskAppearanceHidden);
    ASSERT_TRUE(screen->maskAnimation());
    runLoop();
    advance(0.05);
    // The first frame starts the animation's time; 0.1 s later k = 0.5.
    const double first = opacity();
    advance(0.1);
    EXPECT_NEAR(opacity(), 0.5 * 0 + 0.5 * 0.5, 0.02) << "first frame at " << first;
    settle();
    EXPECT_FLOAT_EQ(opacity(), 0);
    EXPECT_FALSE(screen->maskAnimation()->isAnimating());

    select({"Freeze"});
    EXPECT_EQ(screen->maskAppearance(), QVReshapeViewController::kMaskAppearanceFull);
    settle();
    EXPECT_FLOAT_EQ(opacity(), 0.5);
    select({"Tools", "Tools.Refine"});
    EXPECT_EQ(screen->maskAppearance(), QVReshapeViewController::kMaskAppearanceDimmed);
    settle();
    EXPECT_FLOAT_EQ(opacity(), 0.25);

    // The same target again starts nothing; a new one mid-fade starts from the opacity reached.
    screen->setMaskAppearance(QVReshapeViewController::kMaskAppearanceDimmed, true);
    EXPECT_FALSE(screen->maskAnimation());
    screen->setMaskAppearance(QVReshapeViewController::kMaskAppearanceFull, true);
    frame();
    advance(0.1);
    const double reached = opacity();
    EXPECT_GT(reached, 0.25);
    EXPECT_LT(reached, 0.5);
    screen->setMaskAppearance(QVReshapeViewController::kMaskAppearanceHidden, true);
    frame();
    const double restart = opacity();
    EXPECT_NEAR(restart, reached, 0.1);
    advance(0.1);
    EXPECT_NEAR(opacity(), 0.5 * restart, 0.05);
    settle();
    EXPECT_FLOAT_EQ(opacity(), 0);
    // Without animation the opacity is set at once.
    screen->setMaskAppearance(QVReshapeViewController::kMaskAppearanceFull);
    EXPECT_FLOAT_EQ(opacity(), 0.5);
}

// A photo larger than the canvas, so that zooms 2 and 4 lie above the fit.
class QVReshapeZoomTest : public QVReshapeScreenTest {
protected:
    cv::Size photoSize() const override { return cv::Size(1600, 1200); }
    // Through the navigation view's zoom to a rectangle, as a double tap zooms: a rectangle of the
    // scroll view's shape around the photo's centre, in content pixels, shown at the zoom asked.
    void zoomTo(double zoom) {
        auto navigation = screen->mvView()->navigationView();
        const pf::Size visible = navigation->scrollView()->bounds().size;
        const double scale = screen->mvView()->contentScaleFactor();
        const double w = visible.width * scale / zoom, h = visible.height * scale / zoom;
        navigation->zoomToRect(cv::Rect2d(800 - w / 2, 600 - h / 2, w, h), false);
        frame();
    }
    // The base diameter the processor is given when a refine drag begins.
    double diameterOfADrag() {
        screen->objectTranslationBeganAtLocation({800, 600});
        const double diameter = screen->featureProcessor()->baseDiameter();
        screen->objectTranslated({4, 0}, {804, 600});
        screen->objectTranslationEndedAtLocation({804, 600});
        frame();
        return diameter;
    }
};

// 0.63 inch of a 326 pixels-per-inch screen over the zoom: 102.69 content pixels at zoom 2 and a
// quarter of the zoom-1 size at zoom 4, with the zoom set by the canvas's own navigation.
TEST_F(QVReshapeZoomTest, TheFingerIsAFixedPartOfAnInchOverTheZoom) {
    open();
    ASSERT_DOUBLE_EQ(mv_pixelsPerInch(*pf::Device::currentDevice()), 326);
    ASSERT_DOUBLE_EQ(screen->mvView()->contentScaleFactor(), 2);
    const double fit = screen->mvView()->zoomScale();
    ASSERT_GT(fit, 0);
    ASSERT_LT(fit, 1) << "the photo is larger than the canvas";
    EXPECT_NEAR(screen->fingerSizeForCurrentMVViewState(), 326 * 0.63 / fit, 1e-6);
    select({"Tools", "Tools.Refine"});

    struct Row {
        double zoom, finger;
    };
    for (const Row& row : {Row{2, 102.69}, Row{4, 326 * 0.63 / 4}, Row{1, 205.38}}) {
        SCOPED_TRACE(row.zoom);
        zoomTo(row.zoom);
        ASSERT_NEAR(screen->mvView()->zoomScale(), row.zoom, 1e-9);
        EXPECT_NEAR(screen->fingerSizeForCurrentMVViewState(), row.finger, 1e-6);
        EXPECT_NEAR(diameterOfADrag(), row.finger, 1e-6);
    }
    zoomTo(4);
    EXPECT_NEAR(screen->fingerSizeForCurrentMVViewState(), 205.38 / 4, 1e-6) << "a quarter of the size at zoom 1";
}

// The gesture callbacks as the movement and airbrush behaviours call them.
TEST_F(QVReshapeScreenTest, GesturesRecordWhatTheyApply) {
    open();
    auto history = screen->reshapeUndoBehavior();
    auto processor = screen->featureProcessor();
    select({"Tools", "Tools.Refine"});
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(),
              std::static_pointer_cast<QVFeatureInteractionProvider>(screen->reshapeBehavior()));
    screen->objectTranslationBeganAtLocation({100, 100});
    EXPECT_TRUE(screen->processToScreen());
    EXPECT_DOUBLE_EQ(processor->baseDiameter(), screen->fingerSizeForCurrentMVViewState());
    screen->objectTranslated({10, 0}, {110, 100});
    ASSERT_EQ(history->transactionCenters().size(), 1u);
    EXPECT_EQ(history->transactionCenters()[0].structValue<pf::Point>(), (pf::Point{100, 100}));
    EXPECT_EQ(history->transactionArguments()[0].structValue<pf::Point>(), (pf::Point{10, 0}));
    screen->objectTranslationEndedAtLocation({110, 100});
    EXPECT_FALSE(screen->processToScreen());
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());
    EXPECT_TRUE(screen->featureMadeChanges());
    frame();

    // A pinch bloats about where it began, however the fingers drift.
    select({"Tools.Bloat"});
    screen->objectScalingBeganAtLocation({120, 80}, 40);
    EXPECT_DOUBLE_EQ(processor->baseDiameter(), 40);
    screen->objectScaled(1.1, {130, 85});
    screen->objectScaled(1.05, {140, 90});
    ASSERT_EQ(history->transactionCenters().size(), 2u);
    EXPECT_EQ(history->transactionCenters()[1].structValue<pf::Point>(), (pf::Point{120, 80}));
    EXPECT_DOUBLE_EQ(history->transactionArguments()[1].doubleValue(), 1.05);
    screen->objectScalingEndedAtLocation({140, 90});
    frame();

    // A resting finger: timer samples with twice the diameter and half the pressure.
    select({"Tools.Restore"});
    const double finger = screen->fingerSizeForCurrentMVViewState();
    screen->airbrushBeganAtLocation(*screen->restoreBehavior(), {90, 90});
    screen->airbrushTouchAtLocation(*screen->restoreBehavior(), {90, 90}, 0);
    screen->airbrushTouchAtLocation(*screen->restoreBehavior(), {90, 90}, 1);
    screen->airbrushTouchAtLocation(*screen->restoreBehavior(), {95, 90}, 0);
    ASSERT_EQ(history->transactionMetadata().size(), 3u);
    const double diameters[] = {finger, 2 * finger, finger}, pressures[] = {1, 0.5, 1};
    for (int i = 0; i < 3; ++i) {
        auto metadata = history->transactionMetadata()[i].objectAs<QVReshapeTransactionMetadata>();
        EXPECT_DOUBLE_EQ(metadata->diameter(), diameters[i]) << i;
        EXPECT_DOUBLE_EQ(metadata->pressure(), pressures[i]) << i;
        EXPECT_TRUE(history->transactionArguments()[i].isNull());
    }
    screen->airbrushEnded(*screen->restoreBehavior(), false);
    frame();

    // A gesture of the wrong tool is refused by the parameter assertion.
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { screen->objectScalingBeganAtLocation({1, 1}, 2); }),
                    "self.isBloatSelected");

    // Undoing every gesture brings back the passthrough state.
    auto undo = screen->featureUndoBehavior();
    while (undo->canUndo()) ASSERT_TRUE(undo->undo().ok());
    frame();
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    EXPECT_FALSE(screen->featureMadeChanges());
}

// A real one-finger drag on the canvas cancelled by choosing another tool: the step keeps the name
// of the tool it was recorded with.
TEST_F(QVReshapeScreenTest, ADragCancelledByAnotherToolIsNamedAfterItsOwnTool) {
    open();
    // A first step, so that undoing the drag names it rather than the starting point.
    select({"Tools", "Tools.Bloat"});
    screen->objectScalingBeganAtLocation({120, 80}, 40);
    screen->objectScaled(1.1, {120, 80});
    screen->objectScalingEndedAtLocation({120, 80});
    frame();
    select({"Tools.Refine"});
    pf::TouchSynthesizer touches(window);
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    touches.touchDown(0, {canvas.midX(), canvas.midY()});
    frame();
    for (int i = 1; i <= 5; ++i) {
        touches.touchMove(0, {canvas.midX() + 6 * i, canvas.midY()});
        frame();
    }
    ASSERT_TRUE(screen->reshapeUndoBehavior()->isInTransaction()) << "the drag runs";
    select({"Tools.Bloat"});
    EXPECT_FALSE(screen->reshapeUndoBehavior()->isInTransaction()) << "choosing Bloat ended the drag";
    touches.touchUp(0);
    frame();

    struct Descriptions : QVPlaybackEngineDelegate {
        std::optional<std::string> last;
        // The step's own description comes with "will"; "did" names the state reached.
        void playbackEngineWillUndoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>& d) override {
            last = d;
        }
        void playbackEngineWillRedoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>& d) override {
            last = d;
        }
        void playbackEngineDidUndoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>&) override {}
        void playbackEngineDidRedoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>&) override {}
        void playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol&) override {}
    };
    auto engine = screen->featureUndoBehavior()->playbackEngine();
    auto previous = engine->delegate();
    auto descriptions = std::make_shared<Descriptions>();
    engine->setDelegate(descriptions);
    ASSERT_TRUE(engine->canUndo());
    ASSERT_TRUE(engine->undo().ok());
    EXPECT_EQ(descriptions->last, std::optional<std::string>("Undo: Refine"));
    ASSERT_TRUE(engine->redo().ok());
    EXPECT_EQ(descriptions->last, std::optional<std::string>("Redo: Refine"));
    engine->setDelegate(previous);
}

// The feature model read by Python's plistlib: five tools whose values are the modes by name in
// the order of their values, the Freeze mask category, no presets, and only images that exist.
TEST(QVReshapeFeatureModelTest, ModelFileHoldsTheToolsAndTheFreezeCategory) {
    QVRetouchFeaturesRegisterClasses();
    const auto path = pf::Bundle::main().pathForResource("QVReshapeFeatureModel", "plist");
    ASSERT_TRUE(path);
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();

    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("reshape_model");
    const std::string stem = (scratch.path() / "reshape_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    std::ofstream(script) << "import plistlib, sys, os\n"
                             "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
                             "assert m['featureProcessorClass'] == 'QVReshapeProcessor'\n"
                             "assert m['hasMaskMode'] and m['hasUndoFunctionality']\n"
                             "cats = m['categories']\n"
                             "assert not any(c.get('type') == 'QVFeaturePresetsCategory' for c in cats)\n"
                             "freeze = [c for c in cats if c.get('type') == 'QVFeatureMaskCategory']\n"
                             "assert len(freeze) == 1 and freeze[0]['key'] == 'Freeze'\n"
                             "tools = [i for c in cats for i in c.get('items', []) if i.get('value', {}).get('type') == 'QVReshapeMode']\n"
                             "assert all(t.get('imageName') for t in tools), 'every tool has an icon'\n"
                             "res = os.path.dirname(sys.argv[1])\n"
                             "def images(node):\n"
                             "    if isinstance(node, dict):\n"
                             "        if 'imageName' in node: yield node['imageName']\n"
                             "        for v in node.values(): yield from images(v)\n"
                             "    elif isinstance(node, list):\n"
                             "        for v in node: yield from images(v)\n"
                             "for name in images(m):\n"
                             "    assert any(os.path.exists(os.path.join(res, name + e)) for e in ('', '.png', '@2x.png')), name\n"
                             "print(' '.join(t['key'] + '=' + t['value']['name'] for t in tools))\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " > " + out + " 2>&1").c_str()), 0);
    std::ifstream result(out);
    std::string tools;
    std::getline(result, tools);
    EXPECT_EQ(tools, "Refine=QVReshapeModeRefine Reshape=QVReshapeModeReshape Bloat=QVReshapeModeBloat "
                     "Push Left=QVReshapeModePushLeft Restore=QVReshapeModeRestore");
    // Stored by name, replayed by value.
    EXPECT_EQ(QVReshapeMode::enumWithName("QVReshapeModeBloat").value(), 2u);
    EXPECT_EQ(QVReshapeMode::enumWithName("QVReshapeModePushLeft").value(), 3u);
}

}  // namespace QVReshapeViewControllerTest_
}  // namespace
