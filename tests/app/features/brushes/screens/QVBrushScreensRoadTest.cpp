#include <gtest/gtest.h>

#include <functional>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/features/brushes/screens/QVDoodleViewController.h"
#include "app/features/brushes/screens/QVEffectsViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Application.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/FeatureFingerSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVBrushScreensRoadTest_ {

constexpr double kBrushRoadSettleSeconds = 30;
constexpr long kBrushRoadFiltersSection = 2;  // Effects is the sixth filter
constexpr long kBrushRoadEffectsRow = 5;
constexpr long kBrushRoadBrushesSection = 5;  // Doodle

// The roads a user walks on the launched application through the brush screens: Doodle and
// Effects from the features pane, painted with synthetic touches, undone and redone inside the
// feature, accepted as one session edit and found again after a restart.
class QVBrushScreensRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }

    // Opens the feature of the features pane's row.
    template <class Screen>
    std::shared_ptr<Screen> openFeature(pf::TouchSynthesizer& touches, long section, long row) {
        // The screen is up and nothing on it moves once this returns.
        return openFeatureRow<Screen>(touches, section, row, kBrushRoadSettleSeconds);
    }
    static bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(done, kBrushRoadSettleSeconds);
    }
    // Runs until nothing on screen moves: the last change has been drawn.
    static void settle() {
        EXPECT_TRUE(qvtest::waitForStillScreen(kBrushRoadSettleSeconds)) << "the screen comes to rest";
    }
    // One finger across the canvas, in fractions of its frame.
    static void paint(pf::TouchSynthesizer& touches, const QVFeatureViewController& screen,
                      const std::vector<pf::Point>& fractions) {
        const pf::Rect canvas = screen.mvView()->convertRectToView(screen.mvView()->bounds(), nullptr);
        auto at = [&](pf::Point f) { return pf::Point{canvas.origin.x + f.x * canvas.size.width,
                                                      canvas.origin.y + f.y * canvas.size.height}; };
        std::vector<pf::Point> path;
        for (const pf::Point& f : fractions) path.push_back(at(f));
        qvtest::dragFinger(touches, path, {.steps = 1, .hold = 0.05, .step = 0.05, .after = 0});
        settle();
    }
    // The same with the points given as fractions of the photo's width and height.
    static void paintOnPhoto(pf::TouchSynthesizer& touches, const QVFeatureViewController& screen,
                             const std::vector<pf::Point>& fractions) {
        const MVView& view = *screen.mvView();
        const pf::Rect canvas = view.convertRectToView(view.bounds(), nullptr);
        const auto size = screen.featureTexture()->size();
        std::vector<pf::Point> inCanvas;
        for (const pf::Point& f : fractions) {
            const pf::Point w = view.convertPointToView(
                convertPointFromContentToView(view, {f.x * size.width, f.y * size.height}), nullptr);
            inCanvas.push_back({(w.x - canvas.origin.x) / canvas.size.width, (w.y - canvas.origin.y) / canvas.size.height});
        }
        paint(touches, screen, inCanvas);
    }
    // Where `after` differs from `before` (any colour channel, by the given comparison) relative to a
    // horizontal stroke across the photo at the height fraction `y` from `x0` to `x1`: the share of
    // points along the stroke with a change within `reach` pixels, and the number of changed pixels
    // farther than `band` pixels from it.
    struct StrokeCoverage {
        double alongStroke = 0;
        int outsideBand = 0;
    };
    static StrokeCoverage strokeCoverage(const cv::Mat& before, const cv::Mat& after, int comparison, double y,
                                         double x0, double x1, int reach, int band) {
        cv::Mat changed;
        cv::compare(after, before, changed, comparison);
        std::vector<cv::Mat> channels;
        cv::split(changed, channels);
        cv::Mat any = channels[0] | channels[1] | channels[2];
        const int row = int(y * any.rows);
        StrokeCoverage coverage;
        int samples = 0, hit = 0;
        for (double f = x0 + 0.05; f <= x1 - 0.05 + 1e-9; f += 0.025) {
            const int x = int(f * any.cols);
            const cv::Rect r = cv::Rect(x - reach, row - reach, 2 * reach + 1, 2 * reach + 1) & cv::Rect(0, 0, any.cols, any.rows);
            ++samples;
            if (cv::countNonZero(any(r)) > 0) ++hit;
        }
        coverage.alongStroke = samples ? double(hit) / samples : 0;
        cv::Mat outside = any.clone();
        outside.rowRange(std::max(0, row - band), std::min(any.rows, row + band + 1)).setTo(0);
        coverage.outsideBand = cv::countNonZero(outside);
        return coverage;
    }
    // A toolbar item chosen by a finger's tap where it shows.
    static void select(pf::TouchSynthesizer& touches, QVFeatureViewController& screen, const std::string& keyPath) {
        qvtest::chooseToolbarItems(screen, touches, {keyPath}, kBrushRoadSettleSeconds);
        settle();
    }
    // Accepts and checks the session holds one edit close to the expected image; restarts and
    // finds it again.
    void acceptAndRestart(pf::TouchSynthesizer& touches, std::shared_ptr<QVFeatureViewController> screen,
                          const cv::Mat& expected, const char* description) {
        auto session = main()->session();
        ASSERT_TRUE(session);
        auto accept = screen->topBar()->acceptButton();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kBrushRoadSettleSeconds))
            << "the accept button is at rest under the finger";
        screen.reset();
        qvtest::tapView(touches, *accept);
        ASSERT_TRUE(pf::RunLoop::main()->runUntil(
            [&] { return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController(); },
            kBrushRoadSettleSeconds));
        ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
        EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>(description));
        EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
        const std::string project = session->project()->identifier();
        session.reset();
        quit();

        launch();
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kBrushRoadSettleSeconds).ok());
        auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
        ASSERT_TRUE(reopened) << "the remembered project is opened";
        EXPECT_EQ(reopened->identifier(), project);
        ASSERT_TRUE(main()->session());
        EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
        EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
    }
    void openPhoto() {
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kBrushRoadSettleSeconds, *opened).ok());
    }

};

TEST_F(QVBrushScreensRoadTest, DoodlePaintsErasesUndoesAcceptsAndSurvivesARestart) {
    launch();
    openPhoto();
    pf::TouchSynthesizer touches(delegate->window());
    auto screen = openFeature<QVDoodleViewController>(touches, kBrushRoadBrushesSection, 0);
    ASSERT_TRUE(screen) << "the Doodle row opens the doodle screen";
    auto processor = screen->directPaintingProcessor();
    ASSERT_TRUE(processor);
    const cv::Mat original = screen->featureTexture()->image().clone();

    // A brush from the strip, a stroke in black.
    select(touches, *screen, "Brushes");
    select(touches, *screen, "Brushes.Marker");
    paint(touches, *screen, {{0.2, 0.38}, {0.4, 0.4}, {0.6, 0.42}, {0.8, 0.44}});
    const cv::Mat black = screen->featureTexture()->image().clone();
    ASSERT_GT(qvtest::largestDifference(black, original), 40) << "the marker painted";

    // A colour, then another brush in that colour.
    select(touches, *screen, "Tools");
    select(touches, *screen, "Tools.Color");
    EXPECT_FALSE(screen->colorPicker()->hidden()) << "the colour item shows the picker";
    qvtest::dragColorPickerTo(touches, *screen->colorPicker(), pf::Color::rgba(0.9, 0.1, 0.1), {},
                              kBrushRoadSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    const pf::Color picked = screen->colorPicker()->color();
    select(touches, *screen, "Brushes");
    select(touches, *screen, "Brushes.Pen");
    EXPECT_EQ(processor->brush()->intensity(),
              (MVVector4{float(picked.red), float(picked.green), float(picked.blue), 1}));
    paint(touches, *screen, {{0.2, 0.58}, {0.5, 0.6}, {0.8, 0.62}});
    const cv::Mat red = screen->featureTexture()->image().clone();
    ASSERT_GT(qvtest::largestDifference(red, black), 40) << "the pen painted";

    // The eraser takes part of the first stroke away.
    select(touches, *screen, "Tools");
    select(touches, *screen, "Tools.Erase");
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeEraser);
    paint(touches, *screen, {{0.2, 0.38}, {0.4, 0.4}});
    const cv::Mat erased = screen->featureTexture()->image().clone();
    ASSERT_GT(qvtest::largestDifference(erased, red), 40) << "the eraser restored some of the photo";

    // The brush controls: a slider shows the preview over the canvas.
    select(touches, *screen, "Tools.Brush");
    // The controls opened and their size slider chosen, each by a tap.
    select(touches, *screen, "Tools.BrushControls");
    select(touches, *screen, "Tools.BrushControls.BrushSize");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(screen->brushControlTargetObject(), processor);
    EXPECT_TRUE(waitFor([&] {
        return screen->shouldDrawBrushOverlay() && screen->brushOverlayDrawer() &&
               screen->brushOverlayDrawer()->opacity() > 0.9;
    })) << "the sample strokes fade in";
    EXPECT_TRUE(screen->shouldDrawBrushOverlay()) << "the sample strokes show";
    ASSERT_TRUE(screen->brushOverlayDrawer());
    EXPECT_GT(screen->brushOverlayDrawer()->opacity(), 0.9);
    // A tap on the Tools button slides the controls away.
    qvtest::tapToolbarItem(*screen, touches, "Tools", kBrushRoadSettleSeconds);
    EXPECT_TRUE(
        waitFor([&] { return screen->mode() == QVBrushesBaseViewController::kModeBrush && qvtest::screenStill(); }));
    EXPECT_EQ(screen->mode(), QVBrushesBaseViewController::kModeBrush) << "closing the controls goes back to the brush";

    // Undo the eraser and the pen; redo both.
    std::size_t undone = 0;
    while (qvtest::largestDifference(screen->featureTexture()->image(), black) != 0 && undone < 6) {
        qvtest::tapUndo(*screen, touches, kBrushRoadSettleSeconds);
        ++undone;
    }
    EXPECT_EQ(qvtest::largestDifference(screen->featureTexture()->image(), black), 0)
        << "undo brings back the first stroke alone";
    for (std::size_t i = 0; i < undone; ++i) {
        qvtest::tapRedo(*screen, touches, kBrushRoadSettleSeconds);
    }
    EXPECT_EQ(qvtest::largestDifference(screen->featureTexture()->image(), erased), 0) << "redo replays exactly";

    processor.reset();
    acceptAndRestart(touches, std::move(screen), erased, "Doodle");
}

TEST_F(QVBrushScreensRoadTest, EffectsPaintsTwoBlendModesUndoesAcceptsAndSurvivesARestart) {
    launch();
    openPhoto();
    pf::TouchSynthesizer touches(delegate->window());
    auto screen = openFeature<QVEffectsViewController>(touches, kBrushRoadFiltersSection, kBrushRoadEffectsRow);
    ASSERT_TRUE(screen) << "the Effects row opens the effects screen";
    const cv::Mat original = screen->featureTexture()->image().clone();

    select(touches, *screen, "Brushes");
    // Strokes across the photo (in its own fractions): each brush changes the photo all along its
    // stroke, in its direction, and nowhere far from it.
    const int band = int(0.15 * original.rows);
    select(touches, *screen, "Brushes.Lighten");
    paintOnPhoto(touches, *screen, {{0.2, 0.4}, {0.5, 0.4}, {0.8, 0.4}});
    const cv::Mat lightened = screen->featureTexture()->image().clone();
    const auto brighter = strokeCoverage(original, lightened, cv::CMP_GT, 0.4, 0.2, 0.8, 6, band);
    EXPECT_GE(brighter.alongStroke, 0.9) << "screen blending brightens along the stroke";
    EXPECT_EQ(brighter.outsideBand, 0) << "and only there";

    select(touches, *screen, "Brushes.Darken");
    paintOnPhoto(touches, *screen, {{0.2, 0.6}, {0.5, 0.6}, {0.8, 0.6}});
    const cv::Mat darkened = screen->featureTexture()->image().clone();
    const auto darker = strokeCoverage(lightened, darkened, cv::CMP_LT, 0.6, 0.2, 0.8, 6, band);
    EXPECT_GE(darker.alongStroke, 0.9) << "multiply blending darkens along the stroke";
    EXPECT_EQ(darker.outsideBand, 0) << "and only there";

    qvtest::tapUndo(*screen, touches, kBrushRoadSettleSeconds);
    EXPECT_TRUE(waitFor([&] {
        return qvtest::screenStill() && qvtest::largestDifference(screen->featureTexture()->image(), lightened) == 0;
    }));
    EXPECT_EQ(qvtest::largestDifference(screen->featureTexture()->image(), lightened), 0);
    qvtest::tapRedo(*screen, touches, kBrushRoadSettleSeconds);
    EXPECT_TRUE(waitFor([&] {
        return qvtest::screenStill() && qvtest::largestDifference(screen->featureTexture()->image(), darkened) == 0;
    }));
    EXPECT_EQ(qvtest::largestDifference(screen->featureTexture()->image(), darkened), 0);

    acceptAndRestart(touches, std::move(screen), darkened, "Effects");
}

}  // namespace QVBrushScreensRoadTest_
}  // namespace
