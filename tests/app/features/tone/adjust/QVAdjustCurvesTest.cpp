#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/core.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVAdjustViewController.h"
#include "app/features/tone/adjust/QVCurvesModel.h"
#include "app/features/tone/adjust/QVCurvesView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVPaintCodeModule.h"
#include "app/storage/playback/QVPlaybackEngine.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "app/storage/playback/QVPlaybackStepStorage.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/animation/AnimatablePath.h"
#include "platform/ui/animation/AnimatableValue.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/Window.h"
#include "tests/app/features/tone/adjust/QVAdjustTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVAdjustCurvesTest_ {

using adjusttest::points;

class QVAdjustCurvesTest : public qvtest::FeatureScreenTest<QVAdjustViewController> {
protected:
    void open() {
        screen = std::make_shared<QVAdjustViewController>(session);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        advance(1.0 / 60);
        processor = screen->featureProcessor();
        ASSERT_TRUE(processor);
    }
    void select(const std::string& keyPath) {
        // What the toolbars tell the screen when the item is tapped.
        screen->toolbarViewControllerDidSelectItem(*screen->toolbarsViewController(),
                                                   screen->model()->itemForKeyPath(keyPath));
        advance(1.0 / 60);
    }
    // A tap, long press or drag at model coordinates of the editor.
    pf::Point at(double x, double y) { return screen->curvesView()->modelToView({x, y}); }
    // The undo and redo texts of the last recorded step.
    std::pair<std::optional<std::string>, std::optional<std::string>> lastStepTexts() {
        auto engine = std::dynamic_pointer_cast<QVPlaybackMultiProviderEngine>(
            screen->processorUndoBehavior()->playbackEngine());
        if (!engine) return {};
        auto step = engine->playbackEngine()->steps()->partialStepWithIndex(engine->maxStepIndex());
        if (!step.ok()) return {};
        return {(*step)->playbackUndoDescription(), (*step)->playbackRedoDescription()};
    }
    std::uint64_t steps() {
        auto engine = screen->processorUndoBehavior()->playbackEngine();
        return engine->maxStepIndex() == QVPlaybackNotFound ? 0 : engine->maxStepIndex() + 1;
    }
    void undo() {
        screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemUndo);
        advance(1.0 / 60);
    }
    void redo() {
        screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemRedo);
        advance(1.0 / 60);
    }

    std::shared_ptr<QVAdjustProcessor> processor;
};

// The editor starts hidden with the state bar shown; the red curve item shows the red points,
// curve colour and a histogram of the processed output at once, over the canvas exactly, and hides
// the state bar; deselecting returns to no curve.
TEST_F(QVAdjustCurvesTest, CurveItemsShowTheirChannelOverTheCanvas) {
    open();
    EXPECT_EQ(screen->activeCurve(), 0u);
    ASSERT_TRUE(screen->curvesView());
    EXPECT_TRUE(screen->curvesView()->isHidden());
    EXPECT_FALSE(screen->stateBar()->isHidden());
    for (const char* keyPath : {"Tools.Curves.All", "Tools.Curves.Red", "Tools.Curves.Green", "Tools.Curves.Blue"}) {
        ASSERT_TRUE(screen->model()->itemForKeyPath(keyPath)) << keyPath;
        EXPECT_TRUE(QVAdjustViewController::isCurvesItem(screen->model()->itemForKeyPath(keyPath)));
    }
    EXPECT_FALSE(QVAdjustViewController::isCurvesItem(screen->model()->itemForKeyPath("Tools.PickGray")));

    processor->setControlPoints(std::make_shared<QVCurvesControlPoints>(
        points({{0, 0.1}, {0.4, 0.6}, {1, 1}}), QVAdjustProcessor::defaultControlPointValues(),
        QVAdjustProcessor::defaultControlPointValues(), QVAdjustProcessor::defaultControlPointValues()));
    processor->setExposure(0.4);
    screen->mvView()->setNeedsDisplayContent();
    advance(1.0 / 60);
    select("Tools.Curves.Red");
    EXPECT_EQ(screen->activeCurve(), 2u);
    auto editor = screen->curvesView();
    EXPECT_FALSE(editor->isHidden());
    EXPECT_TRUE(screen->stateBar()->isHidden());
    EXPECT_EQ(editor->controlPoints(), processor->controlPoints()->redControlPoints());
    EXPECT_EQ(editor->curveColor(), qv_adjustRedCurveColor());
    EXPECT_EQ(editor->histogramColor(), qv_adjustRedHistogramColor().withAlpha(0.75));
    const cv::Mat_<float> red = processor->redHistogram();
    EXPECT_EQ(cv::norm(editor->histogramValues(), red, cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(red, QVCurvesView::createConstantHistogram(), cv::NORM_INF), 0.1) << "a histogram of the photo";
    const pf::Rect over = editor->convertRectToView(editor->bounds(), nullptr);
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    EXPECT_EQ(over, canvas);
    EXPECT_GT(over.width(), 100);
    // The window as it shows, saved for a person to look at.
    advance(0.3);
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "adjust-red-curve");
    {
        // The curve is what the window loses when the curve layer alone is hidden: its stroke all
        // along, away from the control points, and nothing inside their circles, which the mask
        // cuts out of it.
        editor->curveLayer()->setHidden(true);
        advance(1.0 / 60);
        auto without = window->renderImage();
        editor->curveLayer()->setHidden(false);
        advance(1.0 / 60);
        ASSERT_TRUE(without.ok());
        const cv::Mat shown = (*shot)->mat(), bare = (*without)->mat();
        ASSERT_EQ(shown.size(), bare.size());
        const double scale = double(shown.cols) / window->bounds().width();
        // The largest change of any channel within a pixel of the point (in window pixels).
        auto changeNear = [&](pf::Point p, int reach) {
            const pf::Point w = editor->convertPointToView(p, nullptr);
            int largest = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int x = int(std::lround(w.x * scale)) + dx, y = int(std::lround(w.y * scale)) + dy;
                    if (x < 0 || y < 0 || x >= shown.cols || y >= shown.rows) continue;
                    const cv::Vec4b a = shown.at<cv::Vec4b>(y, x), b = bare.at<cv::Vec4b>(y, x);
                    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
                }
            return largest;
        };
        const cv::Mat_<double>& curve = editor->model()->curveValues();
        int drawn = 0, samples = 0;
        for (int i = 8; i < 255; i += 8) {
            const double x = i / 255.0;
            bool nearPoint = false;
            for (const auto& [key, value] : editor->controlPoints())
                nearPoint |= pf::distance(editor->modelToView({key.floatValue(), value.floatValue()}),
                                          editor->modelToView({x, curve(i)})) < 12;
            if (nearPoint) continue;
            ++samples;
            drawn += changeNear(editor->modelToView({x, curve(i)}), 1) > 60;
        }
        EXPECT_GT(samples, 20);
        EXPECT_EQ(drawn, samples) << "the curve shows all along, outside the circles";
        for (const auto& [key, value] : editor->controlPoints())
            EXPECT_LT(changeNear(editor->modelToView({key.floatValue(), value.floatValue()}), 2), 8)
                << "the curve is cut out inside the circle at " << key.floatValue();
    }

    select("Tools.Curves.All");
    EXPECT_EQ(screen->activeCurve(), 1u);
    EXPECT_EQ(editor->controlPoints(), processor->controlPoints()->greyControlPoints());
    EXPECT_EQ(editor->curveColor(), qv_adjustGreyCurveColor());

    screen->toolbarViewControllerWillDeselectItem(*screen->toolbarsViewController(),
                                                  screen->model()->itemForKeyPath("Tools.Curves.All"));
    advance(1.0 / 60);
    EXPECT_EQ(screen->activeCurve(), 0u);
    EXPECT_TRUE(editor->isHidden());
    EXPECT_FALSE(screen->stateBar()->isHidden());
}

// Adding a point on the red curve is one step whose undo text is the remove-point text and whose
// redo text is the add-point text; undo gives the processor its earlier curves back, redo the new
// ones, and only the red curve changed. Removing a point uses the remove text both ways.
TEST_F(QVAdjustCurvesTest, AddingAndRemovingAPointAreOneStepEach) {
    open();
    select("Tools.Curves.Red");
    const auto before = processor->controlPoints();
    const std::uint64_t stepsBefore = steps();
    auto editor = screen->curvesView();
    editor->tapAtLocation(at(0.75, 0.75));
    advance(1.0 / 60);
    ASSERT_EQ(steps(), stepsBefore + 1);
    auto added = processor->controlPoints();
    EXPECT_EQ(added->redControlPoints().size(), 4u);
    EXPECT_EQ(added->redControlPoints(), editor->controlPoints());
    EXPECT_EQ(added->greyControlPoints(), before->greyControlPoints());
    EXPECT_EQ(added->greenControlPoints(), before->greenControlPoints());
    EXPECT_EQ(added->blueControlPoints(), before->blueControlPoints());
    EXPECT_EQ(lastStepTexts().first, std::optional<std::string>("Curves: Remove point"));
    EXPECT_EQ(lastStepTexts().second, std::optional<std::string>("Curves: Add point"));
    EXPECT_EQ(QVAdjustViewController::playbackDescriptionForMovingPoint(), "Curves: Move point");

    undo();
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), before->redControlPoints());
    redo();
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), added->redControlPoints());

    select("Tools.Curves.Red");  // the editor reloads the channel from the processor
    editor->longPressAtLocation(at(0.5, 0.5));
    advance(1.0 / 60);
    EXPECT_EQ(steps(), stepsBefore + 2);
    EXPECT_EQ(processor->controlPoints()->redControlPoints().size(), 3u);
    EXPECT_EQ(lastStepTexts().first, std::optional<std::string>("Curves: Remove point"));
    EXPECT_EQ(lastStepTexts().second, std::optional<std::string>("Curves: Remove point"));
}

// A drag renders straight to the screen while the point moves and changes the photo then, but the
// histogram waits for the full redraw after the drag; the whole drag is one undo step.
TEST_F(QVAdjustCurvesTest, ADragIsOneStepAndRefreshesTheHistogramOnlyAfterItEnds) {
    open();
    select("Tools.Curves.All");
    auto editor = screen->curvesView();
    const cv::Mat_<float> histogramBefore = editor->histogramValues().clone();
    // Counted from the photo as the screen shows it, with nothing else asking for the full-size
    // output first.
    EXPECT_GT(cv::norm(histogramBefore, cv::NORM_INF), 0.1) << "the histogram counts the photo";
    EXPECT_GT(cv::countNonZero(histogramBefore > 0.01), 64) << "spread over the photo's tones";
    const cv::Mat shownBefore = screen->featureTexture()->image();
    const std::uint64_t stepsBefore = steps();

    editor->panAtLocation(pf::GestureRecognizerState::Began, at(0.5, 0.5));
    EXPECT_TRUE(screen->processToScreen());
    for (double y : {0.6, 0.7, 0.8}) {
        editor->panAtLocation(pf::GestureRecognizerState::Changed, at(0.5, y));
        advance(1.0 / 60);
        EXPECT_EQ(cv::norm(editor->histogramValues(), histogramBefore, cv::NORM_INF), 0) << "not during the drag";
        EXPECT_FALSE(screen->shouldUpdateHistogram());
    }
    EXPECT_GT(processor->controlPoints()->greyControlPoints().get(pf::Value(0.5)).doubleValue(), 0.75);
    editor->panAtLocation(pf::GestureRecognizerState::Ended, at(0.5, 0.8));
    EXPECT_FALSE(screen->processToScreen());
    EXPECT_TRUE(screen->shouldUpdateHistogram());
    advance(1.0 / 60);
    EXPECT_FALSE(screen->shouldUpdateHistogram());
    EXPECT_GT(cv::norm(editor->histogramValues(), histogramBefore, cv::NORM_INF), 0.01) << "refreshed after it";
    EXPECT_EQ(steps(), stepsBefore + 1);
    EXPECT_EQ(lastStepTexts().first, std::optional<std::string>("Curves: Move point"));
    const cv::Mat shownAfter = screen->featureTexture()->image();
    EXPECT_GT(qvtest::largestDifference(shownAfter, shownBefore), 30) << "the mid-tones are brighter";

    undo();
    EXPECT_EQ(processor->controlPoints()->greyControlPoints(), QVAdjustProcessor::defaultControlPointValues());
}

// Resetting the active channel's curves item returns that curve to {0: 0, 0.5: 0.5, 1: 1} and
// leaves the other three; with no channel shown nothing changes.
TEST_F(QVAdjustCurvesTest, ResettingACurvesItemResetsOnlyTheShownCurve) {
    open();
    const pf::Dictionary bent = points({{0, 0.2}, {0.5, 0.3}, {1, 0.9}});
    processor->setControlPoints(std::make_shared<QVCurvesControlPoints>(bent, bent, bent, bent));
    screen->itemReset(screen->model()->itemForKeyPath("Tools.Curves.Green"));
    EXPECT_EQ(processor->controlPoints()->greenControlPoints(), bent) << "no channel shown";

    select("Tools.Curves.Green");
    screen->itemReset(screen->model()->itemForKeyPath("Tools.Curves.Green"));
    EXPECT_EQ(processor->controlPoints()->greenControlPoints(), QVAdjustProcessor::defaultControlPointValues());
    EXPECT_EQ(screen->curvesView()->controlPoints(), QVAdjustProcessor::defaultControlPointValues());
    EXPECT_EQ(processor->controlPoints()->redControlPoints(), bent);
    EXPECT_EQ(processor->controlPoints()->blueControlPoints(), bent);
    EXPECT_EQ(processor->controlPoints()->greyControlPoints(), bent);
    EXPECT_TRUE(screen->shouldUpdateHistogram());
}

// The feature model as Python's plistlib reads it: the four curves items under "Tools.Curves"
// beside the pick-gray item, each drawn by a curves icon of the feature icons, every slider on one
// of the processor's keys, and the mask category.
TEST(QVAdjustFeatureModelTest, TheModelHoldsTheCurvesItemsSlidersAndMask) {
    const auto path = pf::Bundle::main().pathForResource("QVAdjustFeatureModel", "plist");
    ASSERT_TRUE(path);
    const auto out = adjusttest::runPython(
        "import plistlib\n"
        "m = plistlib.load(open('" + path->string() + "', 'rb'))\n"
        "def walk(items, prefix):\n"
        "    for i in items:\n"
        "        kp = prefix + i.get('key', '')\n"
        "        yield kp, i\n"
        "        yield from walk(i.get('items', []), kp + '.')\n"
        "entries = list(walk(m['categories'], ''))\n"
        "for kp, i in entries:\n"
        "    if kp.startswith('Tools.'): print('item', kp, i['type'], i.get('imageName', '-'))\n"
        "print('sliders', ' '.join(sorted(i['targetObjectValueKeyPath'] for kp, i in entries\n"
        "      if i.get('type') == 'QVFeatureValueItem')))\n"
        "print('mask', sum(1 for c in m['categories'] if c.get('type') == 'QVFeatureMaskCategory'))\n");
    if (!out) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    std::istringstream lines(*out);
    std::map<std::string, std::pair<std::string, std::string>> items;
    std::string sliders, mask;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "item") {
            std::string keyPath, type, image;
            words >> keyPath >> type >> image;
            items[keyPath] = {type, image};
        } else if (kind == "sliders") {
            std::getline(words, sliders);
        } else if (kind == "mask") {
            words >> mask;
        }
    }
    const std::pair<const char*, const char*> curves[] = {{"Tools.Curves.All", "FeatureIconCurves"},
                                                          {"Tools.Curves.Red", "FeatureIconCurvesRed"},
                                                          {"Tools.Curves.Green", "FeatureIconCurvesGreen"},
                                                          {"Tools.Curves.Blue", "FeatureIconCurvesBlue"}};
    for (const auto& [keyPath, image] : curves) {
        ASSERT_TRUE(items.count(keyPath)) << keyPath;
        EXPECT_EQ(items[keyPath].first, "QVFeatureSelectableItem");
        EXPECT_EQ(items[keyPath].second, image);
        EXPECT_NE(QVFeatureIcons::paintCodeModule().artworkForIconName(image), nullptr) << image;
    }
    EXPECT_EQ(items["Tools.Curves"].first, "QVFeatureItemCollection");
    EXPECT_EQ(items["Tools.PickGray"].first, "QVFeatureSelectableItem");
    EXPECT_EQ(sliders,
              " balance blackPointShift brightness contrast darksHue darksSaturation details exposure fillLight "
              "highlights hue lightsHue lightsSaturation offset saturation shadows sharpen temperature tint "
              "whitePointShift");
    EXPECT_EQ(mask, "1");
}

}  // namespace QVAdjustCurvesTest_
}  // namespace
