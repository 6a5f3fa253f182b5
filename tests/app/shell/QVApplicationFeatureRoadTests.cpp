// Features opened on the launched application: the main module around a feature, a feature opened
// by name, and roads from the features pane through edits to an accepted edit kept over a restart.

#include "tests/app/shell/ApplicationLaunchTestSupport.h"
#include "tests/support/RoadTestSupport.h"

namespace {
namespace QVApplicationFeatureRoadTests_ {

using namespace QVApplicationLaunchTestSupport_;

// The roads from the features pane: the whole application as a user starts it, with the feature
// classes they open.
class QVApplicationFeatureRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        ApplicationRoadTest::SetUp();
    }
    void settle() {
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds);
        ASSERT_TRUE(settled.ok()) << settled.error().debugDescription();
    }
    cv::Mat screenshot(const std::string& name) { return windowScreenshot(*delegate, name); }
    static bool mainModuleBound() { return pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr; }
    void TearDown() override {
        session.reset();
        ApplicationRoadTest::TearDown();
    }
    // Launches with the photo open on the main screen: its session and the picture it starts from.
    void launchWithThePhoto() {
        session = launchWithPhoto(photo, kSettleSeconds);
        ASSERT_TRUE(session);
        original = session->mainScreenTexture()->image();
    }
    // The next launch, once the test has let go of the feature screen: the session's project is
    // reopened with the original and the one edit.
    void relaunchWithTheEditKept() {
        const std::string project = session->project()->identifier();
        session.reset();
        quit();
        launch();
        settle();
        auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
        ASSERT_TRUE(reopened) << "the remembered project is opened";
        EXPECT_EQ(reopened->identifier(), project);
        ASSERT_TRUE(main()->session());
        EXPECT_EQ(main()->session()->project()->editingSteps(), 2u);
    }
    // Whether the feature screen has gone from over the main screen.
    bool featureScreenGone() const {
        return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController();
    }

    const std::filesystem::path photo = qvtest::fixturePath("photos/building.jpg");
    std::shared_ptr<QVSession> session;
    cv::Mat original;
};

// A finger's tap on a button of a state bar, once it shows, enabled and at rest under the finger.
void tapStateBarButton(pf::TouchSynthesizer& touches, const QVStateBarView& bar, std::uint64_t item) {
    auto button = bar.buttonForItem(item);
    ASSERT_TRUE(button) << "state bar item " << item;
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return button->isEnabled() && button->alpha() > 0.99 && qvtest::takesTheFinger(*button); }, kSettleSeconds))
        << "state bar item " << item << " is not there to tap";
    qvtest::tapView(touches, *button, std::nullopt, 0);
}

// The main screen's module leaves the injector before a feature screen exists and comes back on
// every way out: a value that names no feature (so has no screen), a presentation that could not run (another screen is
// presented), and a feature screen that is left. Interaction is never left ignored.
TEST_F(QVApplicationLaunchTest, TheMainModuleComesBackOnEveryWayOutOfAFeature) {
    launch();
    settle();
    auto root = delegate->rootViewController();

    main()->presentFeature(QVFeatureType(99));
    EXPECT_TRUE(main()->areModulesInInjector()) << "a value without a screen";
    EXPECT_TRUE(mainModuleBound());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(main()->featureViewController());

    main()->showLoadFailedError();
    ASSERT_TRUE(presented<QVAlertViewController>());
    main()->presentFeature(QVFeatureType(QVFeatureTypeClarity));
    std::weak_ptr<QVFeatureViewController> refused = main()->featureViewController();
    ASSERT_FALSE(refused.expired()) << "the clarity screen is made";
    EXPECT_FALSE(main()->areModulesInInjector());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return main()->areModulesInInjector(); }, kSettleSeconds))
        << "a presentation that did not run";
    EXPECT_TRUE(mainModuleBound());
    if (auto screen = refused.lock()) {
        EXPECT_FALSE(screen->isInjectorInstalled());
    }
    EXPECT_FALSE(main()->featureViewController());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    dismissPresented();

    main()->presentFeature(QVFeatureType(QVFeatureTypeClarity));
    auto screen = presented<QVClarityViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(main()->featureViewController(), screen);
    EXPECT_FALSE(main()->areModulesInInjector());
    EXPECT_TRUE(screen->isInjectorInstalled()) << "the feature screen's own module is in while it is up";
    screen->featureTopBarDidRejectChanges(*screen->topBar());
    EXPECT_TRUE(main()->areModulesInInjector());
    EXPECT_FALSE(screen->isInjectorInstalled());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !root->presentedViewController(); }, kSettleSeconds));
    EXPECT_TRUE(mainModuleBound());
    EXPECT_FALSE(main()->featureViewController());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
}

// The screenshot mode's feature option: a feature is found by its short name in any letter case
// and its screen comes up over the photo; an unknown name is an error that names the problem and
// lists the known names, and leaves the main screen as it was.
TEST_F(QVApplicationLaunchTest, AFeatureOpensByNameForTheScreenshot) {
    launch();
    settle();
    auto root = delegate->rootViewController();

    auto unknown = QVHeadlessRun::openFeature(*delegate, "Sharpen", kSettleSeconds);
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(qv_errorCauseDescription(unknown.error()).find("Sharpen"), std::string::npos) << qv_errorCauseDescription(unknown.error());
    EXPECT_NE(qv_errorCauseDescription(unknown.error()).find("TiltShift"), std::string::npos) << "the known names are listed";
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(main()->areModulesInInjector());

    ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, "cLaRiTy", kSettleSeconds).ok());
    auto screen = std::dynamic_pointer_cast<QVClarityViewController>(root->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(main()->featureViewController(), screen);
    EXPECT_FALSE(screen->isBeingPresented());
    screen->featureTopBarDidRejectChanges(*screen->topBar());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !root->presentedViewController(); }, kSettleSeconds));
}

// The clarity road on the launched application, by touches where the user touches: the Clarity
// row of the features pane brings the clarity screen up through the transition, a value drag
// changes the photo, the top bar's accept makes it one edit of the session named "Clarity" whose
// pixels are the clarity processor's own output for the same input, the main screen's undo shows
// the original and redo the edit again, and the next launch reopens the project with the edit.
TEST_F(QVApplicationFeatureRoadTest, TheClarityRoadFromThePaneToAKeptEdit) {
    ASSERT_NO_FATAL_FAILURE(launchWithThePhoto());
    pf::TouchSynthesizer touches(delegate->window());

    // The pane: the image category, then its Clarity row.
    auto pane = main()->mainMenu();
    ASSERT_NE(pane->state(), QVMainMenuViewStateClosed);
    auto screen = qvtest::openFeatureRow<QVClarityViewController>(*delegate, touches, kImageSection, 1, kSettleSeconds);
    ASSERT_TRUE(screen) << "the Clarity row opens the clarity screen";
    EXPECT_EQ(main()->featureViewController(), screen);
    EXPECT_EQ(screen->session(), session);
    EXPECT_FALSE(main()->areModulesInInjector());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());

    // The Adjust category, then its Clarity item, each tapped.
    qvtest::chooseToolbarItems(*screen, touches, {"Adjust", "Adjust.Clarity"}, kSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen->mvView(), std::nullopt, kSettleSeconds))
        << "the canvas is at rest under the finger";
    // A value drag: a finger drawn sideways across the canvas.
    {
        auto canvas = screen->mvView();
        const pf::Rect r = canvas->convertRectToView(canvas->bounds(), nullptr);
        const pf::Point start{r.midX() - 60, r.midY()};
        touches.touchDown(0, start);
        (void)pf::RunLoop::main()->runUntil([] { return false; }, 1.0 / 30);
        for (int step = 1; step <= 6; ++step) {
            touches.touchMove(0, {start.x + 20.0 * step, start.y});
            (void)pf::RunLoop::main()->runUntil([] { return false; }, 1.0 / 30);
        }
        touches.touchUp(0);
    }
    ASSERT_TRUE(waitFor([&] { return screen->featureProcessor()->clarity() > 0.2; }))
        << "the drag raises clarity: " << screen->featureProcessor()->clarity();
    // Accept through the top bar, once the drag's last value is drawn and nothing moves.
    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kSettleSeconds))
        << "the screen is at rest and the accept button under the finger";
    const pf::Dictionary settings = screen->featureProcessor()->inputModel();
    qvtest::tapView(touches, *accept, std::nullopt, 0);
    ASSERT_TRUE(waitFor([&] { return featureScreenGone(); }))
        << "the accepted screen goes away";
    EXPECT_TRUE(main()->areModulesInInjector());
    EXPECT_TRUE(mainModuleBound());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Clarity"));

    // The clarity processor on its own, over the same input with the same settings and a mask at
    // full strength.
    auto input = MVTexture::textureWithImage(original);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    auto mask = MVTexture::textureWithImage(cv::Mat(original.size(), CV_8U, cv::Scalar(255)));
    QVClarityProcessor reference(input, mask, output);
    reference.setInputModel(settings);
    reference.process();
    const cv::Mat expected = output->image();
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_GT(qvtest::largestDifference(edited, original), 10) << "the edit changes the photo";
    EXPECT_LE(qvtest::largestDifference(edited, expected), 1);

    // The main screen's state bar steps through the edit; the project reads its steps back
    // compressed, within a few levels.
    auto bar = main()->stateBar();
    ASSERT_FALSE(bar->isItemHidden(QVStateBarItemUndo));
    tapStateBarButton(touches, *bar, QVStateBarItemUndo);
    EXPECT_TRUE(waitFor([&] {
        return qvtest::largestDifference(session->mainScreenTexture()->image(), original) <= 8 && qvtest::screenStill();
    })) << "the undo brings the original back";
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), original), 8);
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8) << "the canvas shows the original";
    tapStateBarButton(touches, *bar, QVStateBarItemRedo);
    EXPECT_TRUE(waitFor([&] {
        return qvtest::largestDifference(session->mainScreenTexture()->image(), expected) <= 8 && qvtest::screenStill();
    })) << "the redo brings the edit back";
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    EXPECT_GT(canvasDistanceToPhoto(*main()->mvView(), photo), 8) << "the canvas shows the edit";
    const cv::Mat accepted = screenshot("QVMainScreen-clarity-accepted");
    // With the features pane open, compare is in reach: a finger on it lands on the compare
    // button, not on the pane, and the picture shows the button's light icon over the canvas.
    ASSERT_NE(main()->mainMenu()->state(), QVMainMenuViewStateClosed);
    ASSERT_FALSE(bar->isItemHidden(QVStateBarItemCompare));
    auto compare = bar->buttonForItem(QVStateBarItemCompare);
    ASSERT_TRUE(compare);
    const pf::Rect c = compare->convertRectToView(compare->bounds(), nullptr);
    const auto hit = delegate->window()->hitTest({c.midX(), c.midY()}, nullptr);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOfView(compare.get())) << "compare is not under the pane";
    {
        ASSERT_FALSE(accepted.empty());
        cv::Mat gray;
        cv::cvtColor(accepted, gray, accepted.channels() == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
        const double scale = gray.cols / delegate->window()->bounds().width();
        const cv::Rect area = cv::Rect(int(c.minX() * scale), int(c.minY() * scale), int(c.width() * scale),
                                       int(c.height() * scale)) &
                              cv::Rect(0, 0, gray.cols, gray.rows);
        ASSERT_GT(area.area(), 0);
        EXPECT_GT(cv::countNonZero(gray(area) > 200), area.area() / 40) << "the compare icon is seen";
    }
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(relaunchWithTheEditKept());
    EXPECT_EQ(main()->session()->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Clarity"));
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

// The clarity road with the mask, on the launched application: a drag leaves the passthrough
// state, the mask category's Wipe takes a finger stroke off the effect and Apply paints part of it
// back, Fill and Clear set the whole mask; the size slider shows the sample-stroke panel and
// changes the mask brushes while it moves; the state bar's undo and redo step through the mask
// inside the feature; accepting gives one session edit whose pixels are the clarity output and the
// photo mixed by the painted mask (upsampled on the CPU), and the next launch shows that edit.
TEST_F(QVApplicationFeatureRoadTest, TheClarityMaskRoadFromStrokesToAKeptEdit) {
    ASSERT_NO_FATAL_FAILURE(launchWithThePhoto());
    pf::TouchSynthesizer touches(delegate->window());
    // Paces a finger's moves.
    auto pause = [](double seconds) { (void)pf::RunLoop::main()->runUntil([] { return false; }, seconds); };
    // Until what a step did is drawn and nothing on screen moves.
    auto untilStill = [](const char* step) {
        EXPECT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << step << ": the screen comes to rest";
    };

    auto screen = qvtest::openFeatureRow<QVClarityViewController>(*delegate, touches, kImageSection, 1, kSettleSeconds);
    ASSERT_TRUE(screen) << "the Clarity row opens the clarity screen";
    auto& toolbars = *screen->toolbarsViewController();
    auto select = [&](const char* keyPath) {
        qvtest::chooseToolbarItems(*screen, touches, {keyPath}, kSettleSeconds);
        untilStill(keyPath);
    };
    auto canvasRect = [&] {
        auto canvas = screen->mvView();
        return canvas->convertRectToView(canvas->bounds(), nullptr);
    };
    // A finger drawn across the canvas, in fractions of the canvas's window rectangle.
    auto drawFinger = [&](const std::vector<pf::Point>& fractions) {
        const pf::Rect r = canvasRect();
        auto at = [&](pf::Point f) { return pf::Point{r.minX() + f.x * r.width(), r.minY() + f.y * r.height()}; };
        touches.touchDown(0, at(fractions.front()));
        pause(1.0 / 30);
        for (std::size_t i = 1; i < fractions.size(); ++i) {
            touches.touchMove(0, at(fractions[i]));
            pause(1.0 / 30);
        }
        touches.touchUp(0);
        untilStill("a stroke");
    };
    auto maskImage = [&] {
        cv::Mat mask = screen->maskTexture()->image();
        if (mask.channels() > 1) cv::extractChannel(mask, mask, 0);
        return mask.clone();
    };
    auto lowest = [](const cv::Mat& m) {
        double low = 0;
        cv::minMaxLoc(m, &low, nullptr);
        return low;
    };
    auto highest = [](const cv::Mat& m) {
        double high = 0;
        cv::minMaxLoc(m, nullptr, &high);
        return high;
    };
    auto pressState = [&](std::uint64_t item) {
        tapStateBarButton(touches, *screen->stateBar(), item);
        untilStill("a state bar press");
    };

    // A value drag leaves the passthrough state, which enables the mask.
    select("Adjust");
    select("Adjust.Clarity");
    drawFinger({{0.3, 0.5}, {0.4, 0.5}, {0.5, 0.5}, {0.6, 0.5}, {0.7, 0.5}});
    ASSERT_TRUE(waitFor([&] { return screen->featureProcessor()->clarity() > 0.2; }));
    ASSERT_TRUE(screen->maskBehavior()->isEnabled());

    // Wipe a stroke across the middle, then apply one back across its centre.
    select("Mask");
    select("Mask.Wipe");
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), screen->maskBehavior());
    drawFinger({{0.15, 0.5}, {0.35, 0.48}, {0.55, 0.52}, {0.85, 0.5}});
    const cv::Mat wiped = maskImage();
    ASSERT_LT(lowest(wiped), 60) << "the wipe took the mask away under the finger";
    ASSERT_EQ(highest(wiped), 255) << "and left it elsewhere";
    select("Mask.Apply");
    drawFinger({{0.5, 0.3}, {0.5, 0.5}, {0.5, 0.7}});
    const cv::Mat painted = maskImage();
    ASSERT_FALSE(qvtest::largestDifference(painted, wiped) == 0) << "the apply stroke painted";
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());

    select("Mask.Fill");
    EXPECT_EQ(lowest(maskImage()), 255);
    select("Mask.Clear");
    EXPECT_EQ(highest(maskImage()), 0);

    // The size slider, picked from the toolbar as a user does: the item stays selected, the
    // sample-stroke panel fades in with the mask's preview brush, a value change reaches the mask
    // brushes and repaints the preview, and leaving the item hides the panel.
    select("Mask.Brush");
    // A tap on the size item's cell in the brush bar, once the bar has slid in.
    auto tapBrushSizeItem = [&] {
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); }));
        auto cell = qvtest::toolbarCellOnScreen(toolbars, screen->model()->itemForKeyPath("Mask.Brush.BrushSize"),
                                                "the size item");
        ASSERT_TRUE(cell);
        qvtest::tapView(touches, *cell);
    };
    tapBrushSizeItem();
    ASSERT_TRUE(screen->selectedItem()) << "the size item stays selected";
    EXPECT_EQ(screen->selectedItem()->keyPath(), "Mask.Brush.BrushSize");
    EXPECT_TRUE(screen->shouldDrawBrushOverlay()) << "the panel shows while a brush item is selected";
    ASSERT_TRUE(screen->brushOverlayDrawer());
    EXPECT_GT(screen->brushOverlayDrawer()->opacity(), 0.99);
    EXPECT_EQ(screen->brushOverlayDrawer()->brush(), screen->maskBehavior()->visualizableBrush());
    ASSERT_TRUE(screen->brushControlBehavior());
    EXPECT_EQ(screen->brushControlTargetObject(), screen->maskBehavior());
    // The items show the behaviour that drives the mask: the provider's hardness 0.2 is feather 80,
    // its sigma 0.04 on the adjust model's sigma range [0.01, 0.21] is edge avoidance 85.
    auto itemText = [&](const char* keyPath) {
        auto item = screen->model()->itemForKeyPath(keyPath);
        return item ? item->presentableValue().value_or("") : std::string("no item");
    };
    EXPECT_EQ(itemText("Mask.Brush.BrushFeather"), "80");
    EXPECT_EQ(itemText("Mask.Brush.BrushEdgeAvoidance"), "85");
    // As the slider sets it: by key on the item's target, which announces the change.
    ASSERT_TRUE(screen->brushControlBehavior()->setValueForKeyPath(pf::Value(0.2), "brushSize").ok());
    qv_safePerformSelector(*screen, "brushSizeValueChanged:", pf::Value(0.2));
    untilStill("the brush size");
    EXPECT_NEAR(screen->brushControlBehavior()->brushSize(), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(screen->maskBehavior()->edgeAvoidingErasingBrush()->scale(), screen->maskBehavior()->brushSize());
    EXPECT_LT(screen->maskBehavior()->brushSize(), 0.75) << "a small size on the adjust model's scale range";
    EXPECT_EQ(itemText("Mask.Brush.BrushSize"), "20");
    screenshot("QVClarityScreen-mask-brush-size");
    tapBrushSizeItem();
    EXPECT_FALSE(screen->selectedItem()) << "a second tap leaves the size item";
    EXPECT_FALSE(screen->shouldDrawBrushOverlay()) << "leaving the brush item hides the panel";
    EXPECT_EQ(highest(maskImage()), 0) << "the slider painted nothing";

    // Undo the clear and the fill, redo the fill, undo it again: back to the painted mask.
    pressState(QVStateBarItemUndo);
    EXPECT_EQ(lowest(maskImage()), 255);
    pressState(QVStateBarItemUndo);
    EXPECT_EQ(qvtest::largestDifference(maskImage(), painted), 0);
    pressState(QVStateBarItemRedo);
    EXPECT_EQ(lowest(maskImage()), 255);
    pressState(QVStateBarItemUndo);
    ASSERT_EQ(qvtest::largestDifference(maskImage(), painted), 0);
    screen->mvView()->setNeedsDisplayContent();
    auto accept = screen->topBar()->acceptButton();
    ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*accept, std::nullopt, kSettleSeconds))
        << "the canvas is drawn again and the accept button at rest under the finger";
    const pf::Dictionary settings = screen->featureProcessor()->inputModel();
    qvtest::tapView(touches, *accept, std::nullopt, 0);
    ASSERT_TRUE(waitFor([&] { return featureScreenGone(); }));
    ASSERT_EQ(session->project()->editingSteps(), 2u);
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Clarity"));

    // The clarity output and the photo, mixed by the painted mask upsampled to the photo.
    auto input = MVTexture::textureWithImage(original);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    auto full = MVTexture::textureWithImage(cv::Mat(painted.size(), CV_8U, cv::Scalar(255)));
    QVClarityProcessor reference(input, full, output);
    reference.setInputModel(settings);
    reference.process();
    cv::Mat weight, effect, photoF, expected;
    cv::resize(painted, weight, original.size(), 0, 0, cv::INTER_LINEAR);
    weight.convertTo(weight, CV_32F, 1 / 255.0);
    cv::merge(std::vector<cv::Mat>(original.channels(), weight), weight);
    output->image().convertTo(effect, CV_32F);
    original.convertTo(photoF, CV_32F);
    expected = photoF + (effect - photoF).mul(weight);
    expected.convertTo(expected, original.type());
    const cv::Mat edited = session->mainScreenTexture()->image();
    EXPECT_LE(qvtest::largestDifference(edited, expected), 2);
    EXPECT_GT(qvtest::largestDifference(edited, output->image()), 10) << "the wiped stroke shows the photo";
    EXPECT_GT(qvtest::largestDifference(edited, original), 10) << "the rest shows the effect";
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(relaunchWithTheEditKept());
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), expected), 8);
}

// The Vavezido road on the launched application: its row in the features pane's Canvas category
// brings the screen up, the 16:9 ratio puts the photo on a canvas of another ratio than the
// photo's, and the top bar's accept makes that canvas one edit of the session. The main screen
// then shows a picture of the canvas's size with the processor's pixels, its undo brings the
// photo back at the photo's size and redo the canvas again, and the next launch reopens the
// project with the edit at its own size.
TEST_F(QVApplicationFeatureRoadTest, TheVavezidoRoadChangesThePictureSizeAndKeepsIt) {
    constexpr long kCanvasSection = 0;  // Crop, Skew, Refit, Vavezido
    ASSERT_NO_FATAL_FAILURE(launchWithThePhoto());
    pf::TouchSynthesizer touches(delegate->window());

    auto pane = main()->mainMenu();
    ASSERT_NE(pane->state(), QVMainMenuViewStateClosed);
    auto screen = qvtest::openFeatureRow<QVVavezidoViewController>(*delegate, touches, kCanvasSection, 3, kSettleSeconds);
    ASSERT_TRUE(screen) << "the Vavezido row opens the Vavezido screen";
    EXPECT_EQ(screen->session(), session);
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);

    // The 16:9 ratio, each tapped.
    qvtest::chooseToolbarItems(*screen, touches, {"ratio", "ratio.16x9"}, kSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return processor->outputSize() == pf::Size{720, 1280} && qvtest::screenStill(); }))
        << "the ratio reshapes the output, which is drawn";
    ASSERT_EQ(processor->outputSize(), (pf::Size{720, 1280}));
    const cv::Mat expected = processor->output()->image();
    ASSERT_EQ(expected.size(), cv::Size(720, 1280));

    auto accept = screen->topBar()->acceptButton();
    qvtest::tapView(touches, *accept, std::nullopt, 0);
    ASSERT_TRUE(waitFor([&] { return featureScreenGone(); }))
        << "the accepted screen goes away";
    EXPECT_TRUE(main()->areModulesInInjector());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Vavezido"));

    // The main screen shows the canvas at its own size, with the processor's pixels.
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_EQ(edited.size(), expected.size());
    EXPECT_LE(qvtest::largestDifference(edited, expected), 1);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(720, 1280));

    // Undo brings the photo back at its size; redo the canvas at its own.
    auto bar = main()->stateBar();
    ASSERT_FALSE(bar->isItemHidden(QVStateBarItemUndo));
    tapStateBarButton(touches, *bar, QVStateBarItemUndo);
    EXPECT_TRUE(waitFor([&] {
        return session->mainScreenTexture()->image().size() == original.size() && qvtest::screenStill();
    })) << "the undo brings the photo back";
    ASSERT_EQ(session->mainScreenTexture()->image().size(), original.size());
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), original), 8);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(original.cols, original.rows));
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8)
        << "the canvas shows the original";
    tapStateBarButton(touches, *bar, QVStateBarItemRedo);
    EXPECT_TRUE(waitFor([&] {
        return session->mainScreenTexture()->image().size() == expected.size() && qvtest::screenStill();
    })) << "the redo brings the edit back";
    ASSERT_EQ(session->mainScreenTexture()->image().size(), expected.size());
    EXPECT_LE(qvtest::largestDifference(session->mainScreenTexture()->image(), expected), 8);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(720, 1280));
    screenshot("QVMainScreen-vavezido-accepted");
    processor.reset();
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(relaunchWithTheEditKept());
    EXPECT_EQ(main()->session()->project()->descriptionOfEditingStepAtIndex(1),
              std::optional<std::string>("Vavezido"));
    const cv::Mat kept = main()->session()->mainScreenTexture()->image();
    ASSERT_EQ(kept.size(), expected.size());
    EXPECT_LE(qvtest::largestDifference(kept, expected), 8);
    EXPECT_EQ(main()->mvView()->contentSize(), cv::Size2d(720, 1280));
}

// The Decals road on the launched application: its row in the features pane's Text category
// brings the screen up, a picked sticker lands selected, Add clones it, undo takes the clone back,
// and the top bar's accept makes the photo with the sticker one edit of the session, kept by the
// next launch.
TEST_F(QVApplicationFeatureRoadTest, TheDecalsRoadPlacesAStickerAndKeepsIt) {
    constexpr long kTextSection = 6;  // Type, Decals, Meme
    ASSERT_NO_FATAL_FAILURE(launchWithThePhoto());
    pf::TouchSynthesizer touches(delegate->window());

    auto screen = qvtest::openFeatureRow<QVDecalsViewController>(*delegate, touches, kTextSection, 1, kSettleSeconds);
    ASSERT_TRUE(screen) << "the Decals row opens the Decals screen";

    qvtest::chooseToolbarItems(*screen, touches, {"Decals", "Decals.Heart"}, kSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return screen->selectedVGObject() != nullptr; })) << "the sticker lands";
    tapStateBarButton(touches, *screen->stateBar(), QVStateBarItemAdd);
    EXPECT_TRUE(waitFor([&] { return screen->objectModels().size() == 2u && qvtest::screenStill(); }));
    ASSERT_EQ(screen->objectModels().size(), 2u) << "Add clones the sticker";
    tapStateBarButton(touches, *screen->stateBar(), QVStateBarItemUndo);
    EXPECT_TRUE(waitFor([&] { return screen->objectModels().size() == 1u && qvtest::screenStill(); }));
    ASSERT_EQ(screen->objectModels().size(), 1u) << "Undo takes the clone back";

    auto accept = screen->topBar()->acceptButton();
    qvtest::tapView(touches, *accept, std::nullopt, 0);
    ASSERT_TRUE(waitFor([&] { return featureScreenGone(); }))
        << "the accepted screen goes away";
    ASSERT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    const cv::Mat edited = session->mainScreenTexture()->image();
    ASSERT_EQ(edited.size(), original.size());
    EXPECT_GT(qvtest::largestDifference(edited, original), 64) << "the sticker is on the photo";
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(relaunchWithTheEditKept());
    EXPECT_LE(qvtest::largestDifference(main()->session()->mainScreenTexture()->image(), edited), 8);
}

}  // namespace QVApplicationFeatureRoadTests_
}  // namespace
