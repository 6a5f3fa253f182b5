// The feature screen over the clarity feature: the build and its failures, the injection module on
// every way out, the canvas and the rendering of the value drag and of the full-size result, the
// layouts of both size classes and the canvas gestures.

#include "tests/app/feature/FeatureViewControllerTestSupport.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "platform/foundation/RunLoop.h"

namespace {
namespace QVFeatureViewControllerTests_ {

using namespace QVFeatureViewControllerTestSupport_;

// The build leaves every product of its steps in place: the model, the module in the injector,
// the output and mask textures, the views in their containers, the processor over the three
// textures, the behaviours, and the canvas wired to the screen.
TEST_F(QVFeatureViewControllerTest, BuildingMakesTheScreenInOrder) {
    screen = std::make_shared<ClarityScreen>(session);
    open();

    ASSERT_NE(screen->model(), nullptr);
    EXPECT_EQ(screen->model()->featureProcessorClass(), &QVClarityProcessor::staticClass());
    EXPECT_TRUE(namingBound());
    EXPECT_TRUE(screen->isInjectorInstalled());
    ASSERT_EQ(screen->injectorModules().size(), 1u);

    // The output texture is like the session's; the mask half the input, rounded up at halves,
    // one channel, and at full strength everywhere.
    ASSERT_NE(screen->featureTexture(), nullptr);
    EXPECT_EQ(screen->featureTexture()->size(), session->mainScreenTexture()->size());
    EXPECT_EQ(screen->featureTexture()->pixelFormat(), session->mainScreenTexture()->pixelFormat());
    EXPECT_NE(screen->featureTexture(), session->mainScreenTexture());
    ASSERT_NE(screen->maskTexture(), nullptr);
    EXPECT_EQ(screen->maskTexture()->size(), cv::Size2d(101, 68));
    EXPECT_EQ(screen->maskTexture()->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    const cv::Mat mask = screen->maskTexture()->image();
    double lowest = 0;
    cv::minMaxLoc(mask, &lowest);
    EXPECT_EQ(lowest, 255);

    EXPECT_TRUE(screen->viewsAtHook);
    EXPECT_TRUE(screen->texturesAtProcessorCreation);
    ASSERT_NE(clarity(), nullptr);
    EXPECT_TRUE(screen->supportsScreenProcessing());
    EXPECT_TRUE(screen->supportsPartialProcessing());
    // The initial preset is the neutral one: the processor starts at its default, passthrough.
    EXPECT_TRUE(screen->imageProcessorAtDefaultState());
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());

    const auto& containers = *screen->containerBehavior();
    auto holds = [&](std::size_t index, const std::shared_ptr<pf::View>& view) {
        const auto& subviews = containers.containerView(index)->subviews();
        return std::find(subviews.begin(), subviews.end(), view) != subviews.end();
    };
    EXPECT_TRUE(holds(0, screen->mvView()));
    EXPECT_TRUE(holds(2, screen->stateBar()));
    EXPECT_TRUE(holds(2, screen->tutorialBar()));
    EXPECT_TRUE(holds(2, screen->sliderIndicatorView()));
    EXPECT_TRUE(holds(2, std::static_pointer_cast<pf::View>(screen->playbackDescriptionView())));
    EXPECT_TRUE(holds(2, std::static_pointer_cast<pf::View>(screen->progressView())));
    EXPECT_TRUE(holds(6, screen->toolbarsViewController()->view()));
    EXPECT_TRUE(holds(8, screen->topBar()));
    EXPECT_EQ(screen->toolbarsViewController()->parentViewController().get(), screen.get());
    EXPECT_EQ(screen->playbackDescriptionView()->alpha(), 0);

    EXPECT_EQ(screen->mvView()->contentTexture(), screen->featureTexture());
    EXPECT_EQ(screen->mvView()->drawDelegate().get(), static_cast<MVViewDrawDelegate*>(screen.get()));
    EXPECT_EQ(screen->mvView()->framebufferDelegate().get(), static_cast<MVViewFramebufferDelegate*>(screen.get()));
    EXPECT_EQ(screen->stateBar()->delegate().get(), static_cast<QVStateBarViewDelegate*>(screen.get()));
    EXPECT_EQ(screen->interactionBehavior()->activeInteraction(), screen->defaultInteraction());
    EXPECT_NE(screen->adjustBehavior(), nullptr);
    EXPECT_NE(screen->sliderIndicatorBehavior(), nullptr);
    EXPECT_NE(screen->presetBehavior(), nullptr);
    EXPECT_GT(screen->syncBehavior()->observationCount(), 0u);
    EXPECT_NE(screen->availabilityBehavior(), nullptr);
    EXPECT_NE(screen->stateBarHidingBehavior(), nullptr);
    EXPECT_EQ(screen->stateBarHider(), screen->stateBarHidingBehavior());
    EXPECT_NE(screen->drawerMutexBehavior(), nullptr);
    EXPECT_NE(screen->progressAnimationBehavior(), nullptr);
    // Appearing selects the first category.
    EXPECT_EQ(screen->selectedCategory(), screen->model()->categories().front());
}

// The module leaves the injector on every way out: reject (before the delegate hears it), a
// screen dropped without either, and a build that fails after adding it.
TEST_F(QVFeatureViewControllerTest, TheInjectionModuleLeavesOnEveryTeardown) {
    {
        screen = std::make_shared<ClarityScreen>(session);
        auto log = std::make_shared<RejectLog>();
        screen->setDelegate(log);
        open();
        ASSERT_TRUE(namingBound());
        screen->featureTopBarDidRejectChanges(*screen->topBar());
        EXPECT_EQ(log->rejected, 1);
        EXPECT_FALSE(log->moduleInstalledWhenTold);
        EXPECT_FALSE(namingBound());
        window->setRootViewController(nullptr);
        screen.reset();
        EXPECT_FALSE(namingBound());
    }
    {
        screen = std::make_shared<ClarityScreen>(session);
        open();
        ASSERT_TRUE(namingBound());
        window->setRootViewController(nullptr);
        screen.reset();
        EXPECT_FALSE(namingBound()) << "a dropped screen takes its module out";
    }
    {
        auto failing = std::make_shared<ClarityScreen>(session);
        failing->derivedProcessor = true;
        EXPECT_THROW(failing->loadViewIfNeeded(), MVInvalidArgumentException);
        EXPECT_FALSE(namingBound()) << "a failed build takes its module out";
        EXPECT_FALSE(failing->isInjectorInstalled());
    }
}

// Construction failures are programming errors with their messages: a processor of a derived
// class (the check is for the exact class), an unreadable model file, and the abstract base.
TEST_F(QVFeatureViewControllerTest, ConstructionFailuresRaise) {
    auto expectRaise = [](auto&& build, const std::string& text, bool invalidArgument) {
        try {
            build();
            ADD_FAILURE() << "expected: " << text;
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_TRUE(invalidArgument) << e.what();
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        } catch (const MVInternalInconsistencyException& e) {
            EXPECT_FALSE(invalidArgument) << e.what();
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    };
    auto derived = std::make_shared<ClarityScreen>(session);
    derived->derivedProcessor = true;
    expectRaise([&] { derived->loadViewIfNeeded(); },
                "Created feature processor class DerivedClarityProcessor does not equal to the class declared in the "
                "model QVClarityProcessor",
                true);

    auto missing = std::make_shared<ClarityScreen>(session);
    missing->plistPath = qvtest::fixturePath("no-such-model.plist");
    expectRaise([&] { missing->loadViewIfNeeded(); }, "Given plist path does not exist or contains invalid plist file",
                false);

    auto abstract = std::make_shared<QVFeatureViewController>(session);
    expectRaise([&] { abstract->loadViewIfNeeded(); }, "is an abstract method and should be implemented in a subclass.",
                false);
    EXPECT_FALSE(namingBound());
}

// The canvas shows the processor's output, which is what the clarity processor renders by itself
// over the same photograph at the same values; holding compare shows the photograph instead.
TEST_F(QVFeatureViewControllerTest, TheCanvasShowsTheProcessedPhoto) {
    screen = std::make_shared<ClarityScreen>(session);
    open();
    clarity()->setClarity(0.8);
    clarity()->setSharpen(0.5);
    clarity()->setSaturation(-0.4);
    screen->mvView()->setNeedsDisplayContent();
    frame();
    const cv::Mat shown = screen->featureTexture()->image();
    const cv::Mat reference = directRender();
    EXPECT_LE(maxDifference(shown, reference), 1);
    EXPECT_GT(maxDifference(shown, photo), 10) << "the values change the photo";
    const cv::Mat processed = screenshot("feature_screen_processed");

    screen->stateBarViewItemTouchedDown(*screen->stateBar(), QVStateBarItemCompare);
    EXPECT_EQ(screen->alternativeContentTexture(), session->mainScreenTexture());
    screen->setProcessToScreen(true);
    EXPECT_FALSE(screen->mvViewDrawProcessedContent(*screen->mvView(), screen->featureTexture(),
                                                    screen->mvView()->visibleContentRect()))
        << "the original is not drawn by the processor";
    screen->setProcessToScreen(false);
    frame();
    const cv::Mat original = screenshot("feature_screen_compare");
    screen->stateBarViewItemTouchedUp(*screen->stateBar(), QVStateBarItemCompare);
    EXPECT_EQ(screen->alternativeContentTexture(), nullptr);
    frame();
    const cv::Mat back = screenshot("feature_screen_compare_released");
    // The canvas only: the preset thumbnails in the toolbars arrive while the test runs.
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    const double scale = double(back.cols) / window->bounds().size.width;
    const cv::Rect area = cv::Rect(int(canvas.origin.x * scale), int(canvas.origin.y * scale),
                                   int(canvas.size.width * scale), int(canvas.size.height * scale)) &
                          cv::Rect(0, 0, back.cols, back.rows);
    ASSERT_FALSE(area.empty());
    EXPECT_GT(maxDifference(original(area), processed(area)), 10);
    EXPECT_LE(maxDifference(back(area), processed(area)), 1);
}

// A value drag draws each step straight to the screen without touching the output texture, and
// one full-resolution render at the end brings the output up to the final value.
TEST_F(QVFeatureViewControllerTest, AValueDragProcessesToTheScreenAndRendersOnceAtTheEnd) {
    screen = std::make_shared<ClarityScreen>(session);
    open();
    auto gestures = std::make_shared<GestureLog>();
    QVEventBus::observe(&QVGestureEvent::staticClass(), gestures, "onGesture:");
    auto item = screen->model()->itemForKeyPath("Adjust.Clarity");
    ASSERT_NE(item, nullptr);
    screen->setSelectedItem(item);
    const cv::Mat before = screenshot("feature_screen_before_drag");
    const std::string outputBefore = screen->featureTexture()->generationID();

    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    EXPECT_TRUE(screen->processToScreen());
    for (int step = 0; step < 3; ++step) {
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {60, 0});
        frame();
    }
    const double dragged = clarity()->clarity();
    EXPECT_GT(dragged, 0.3);
    EXPECT_FALSE(screen->imageProcessorAtDefaultState());
    EXPECT_EQ(screen->featureTexture()->generationID(), outputBefore) << "no full render during the drag";
    const cv::Mat during = screenshot("feature_screen_during_drag");
    EXPECT_GT(maxDifference(during, before), 10) << "the screen shows the new value during the drag";

    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    EXPECT_FALSE(screen->processToScreen());
    frame();
    EXPECT_NE(screen->featureTexture()->generationID(), outputBefore);
    EXPECT_LE(maxDifference(screen->featureTexture()->image(), directRender()), 1);
    QVEventBus::removeObserver(gestures.get(), &QVGestureEvent::staticClass());
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected{
        {QVGestureEvent::ValueAdjust, QVGestureEvent::Began}, {QVGestureEvent::ValueAdjust, QVGestureEvent::Ended}};
    EXPECT_EQ(gestures->events, expected);
}

// Keeps the texture an accept hands over, as the main screen would.
class AcceptLog : public QVFeatureViewControllerDelegate {
public:
    void featureViewControllerRejectedChanges(QVFeatureViewController&) override {}
    void featureViewControllerAcceptedChanges(QVFeatureViewController& screen, const std::shared_ptr<MVTexture>& texture,
                                              bool) override {
        edited = texture;
        ++accepts;
        moduleInstalledWhenTold = pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr;
        contextCurrentWhenTold = MVGLContext::currentContext() == screen.mvView()->context();
        touchesWaitedWhenTold = pf::Application::shared().isIgnoringInteractionEvents();
    }
    std::shared_ptr<MVTexture> edited;
    int accepts = 0;
    bool moduleInstalledWhenTold = true;
    bool contextCurrentWhenTold = false;
    bool touchesWaitedWhenTold = true;
};

// A processor that can draw the screen itself renders no full-size result until one is asked
// for: the canvas shows the screen pass, the output texture keeps the transparent black it was
// made with, and an accept (like any reader of featureTexture) renders it first.
TEST_F(QVFeatureViewControllerTest, TheFullSizeResultIsRenderedOnlyWhenAskedFor) {
    screen = std::make_shared<ClarityScreen>(session);
    open();
    clarity()->setClarity(0.8);
    clarity()->setSaturation(-0.4);
    screen->mvView()->setNeedsDisplayContent();
    frame();
    ASSERT_TRUE(screen->supportsScreenProcessing());
    EXPECT_TRUE(screen->featureTextureBehindScreen());
    const auto output = std::dynamic_pointer_cast<MVOneShotBaseImageProcessor>(clarity()->processor());
    ASSERT_NE(output, nullptr);
    const cv::Mat untouched = output->outputTexture()->image();
    EXPECT_EQ(cv::countNonZero(untouched.reshape(1)), 0) << "a full-size result was rendered unasked";

    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    const cv::Mat fromScreenPass = screenshot("feature_screen_behind");
    const double scale = double(fromScreenPass.cols) / window->bounds().size.width;
    const cv::Rect area = cv::Rect(int(canvas.origin.x * scale), int(canvas.origin.y * scale),
                                   int(canvas.size.width * scale), int(canvas.size.height * scale)) &
                          cv::Rect(0, 0, fromScreenPass.cols, fromScreenPass.rows);
    ASSERT_FALSE(area.empty());
    screen->stateBarViewItemTouchedDown(*screen->stateBar(), QVStateBarItemCompare);
    frame();
    const cv::Mat original = screenshot("feature_screen_behind_compare");
    screen->stateBarViewItemTouchedUp(*screen->stateBar(), QVStateBarItemCompare);
    EXPECT_GT(maxDifference(original(area), fromScreenPass(area)), 10) << "the canvas shows the processed photo";

    // The accept renders the full-size result on the GPU queue's thread: the delegate hears of it
    // once it is there, touches waiting meanwhile, and a second tap meanwhile adds nothing.
    auto accepted = std::make_shared<AcceptLog>();
    screen->setDelegate(accepted);
    screen->featureTopBarDidAcceptChanges(*screen->topBar());
    EXPECT_FALSE(screen->featureTextureBehindScreen());
    EXPECT_TRUE(screen->isAcceptRenderingInBackground());
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());
    EXPECT_EQ(accepted->accepts, 0);
    screen->featureTopBarDidAcceptChanges(*screen->topBar());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return accepted->accepts > 0; }, 60)) << "the accept never arrives";
    frame();
    EXPECT_EQ(accepted->accepts, 1);
    EXPECT_FALSE(screen->isAcceptRenderingInBackground());
    EXPECT_FALSE(accepted->moduleInstalledWhenTold) << "the screen's module leaves before the delegate hears";
    EXPECT_TRUE(accepted->contextCurrentWhenTold) << "the delegate is told with the canvas's context back";
    EXPECT_FALSE(accepted->touchesWaitedWhenTold);
    ASSERT_NE(accepted->edited, nullptr);
    EXPECT_LE(maxDifference(accepted->edited->image(), directRender()), 1);

    // Drawn from the rendered texture now, the canvas shows the picture the screen pass showed
    // (resampled at another scale: far closer to it than to the original).
    frame();
    const cv::Mat fromTexture = screenshot("feature_screen_rendered");
    const auto meanDifference = [&](const cv::Mat& a, const cv::Mat& b) {
        cv::Mat difference;
        cv::absdiff(a(area), b(area), difference);
        return cv::mean(difference.reshape(1))[0];
    };
    EXPECT_LT(meanDifference(fromTexture, fromScreenPass), 0.5 * meanDifference(fromTexture, original));
}

// A screen that goes while its accept renders in the background (its owner dropped it) waits for
// the rendering before its processor goes, gives the context back and lets touches in; the
// delegate hears nothing.
TEST_F(QVFeatureViewControllerTest, AScreenThatGoesWhileItsAcceptRendersEndsTheRenderingFirst) {
    screen = std::make_shared<ClarityScreen>(session);
    open();
    clarity()->setClarity(0.8);
    screen->mvView()->setNeedsDisplayContent();
    frame();
    ASSERT_TRUE(screen->featureTextureBehindScreen());
    auto accepted = std::make_shared<AcceptLog>();
    screen->setDelegate(accepted);
    screen->featureTopBarDidAcceptChanges(*screen->topBar());
    ASSERT_TRUE(screen->isAcceptRenderingInBackground());
    EXPECT_NE(MVGLContext::currentContext(), context) << "the canvas's context is lent meanwhile";

    window->setRootViewController(nullptr);
    screen.reset();
    EXPECT_EQ(MVGLContext::currentContext(), context);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    pf::RunLoop::main()->runUntilIdle();
    frame();
    EXPECT_EQ(accepted->accepts, 0);
}

// Over a photo far larger than the canvas, the first screen pass's images are made on the GPU
// queue's thread before the presentation, the context lent meanwhile; once ready, the presented
// screen draws from them without making any and shows what a screen presented at once shows.
// A screen that goes while they are made waits for the work, takes the context back and never
// calls `ready`.
TEST_F(QVFeatureViewControllerTest, PreparesTheFirstScreenPassInTheBackgroundBeforeThePresentation) {
    cv::Mat large;
    cv::resize(photo, large, cv::Size(photo.cols * 8, photo.rows * 8), 0, 0, cv::INTER_LINEAR);
    auto largePhoto = MVMMTexture::makeWithImage(large);
    auto largeSession = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), largePhoto, largePhoto,
                                                   pf::Value(), nullptr, nullptr, nullptr);
    // The canvas's part of the window: the preset bar's thumbnails come from the GPU queue in their
    // own time, later than the prepared images or not.
    const auto canvasPicture = [&](const std::shared_ptr<pf::Window>& shown) {
        auto shot = shown->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return cv::Mat();
        const cv::Mat whole = (*shot)->mat();
        const double scale = double(whole.cols) / shown->bounds().width();
        const pf::Rect r = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
        const cv::Rect canvas = cv::Rect(cvRound(r.minX() * scale), cvRound(r.minY() * scale),
                                         cvRound(r.width() * scale), cvRound(r.height() * scale)) &
                                cv::Rect(0, 0, whole.cols, whole.rows);
        EXPECT_FALSE(canvas.empty());
        return whole(canvas).clone();
    };
    const auto internal = [&] {
        return std::dynamic_pointer_cast<MVClarityProcessor>(clarity()->processor());
    };

    // Presented at once: the screen pass makes its images itself.
    screen = std::make_shared<ClarityScreen>(largeSession);
    open();
    frame();
    const cv::Mat atOnce = canvasPicture(window);
    window->setRootViewController(nullptr);
    screen.reset();

    screen = std::make_shared<ClarityScreen>(largeSession);
    window = pf::Window::make(featureScreenPhone(false));
    bool ready = false;
    screen->prepareForPresentation(window->bounds(), [&] { ready = true; });
    ASSERT_TRUE(screen->isPreparingForPresentation()) << "nothing made in the background";
    EXPECT_NE(MVGLContext::currentContext(), context) << "the context is lent meanwhile";
    EXPECT_FALSE(ready);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return ready; }, 60)) << "never ready";
    EXPECT_FALSE(screen->isPreparingForPresentation());
    EXPECT_EQ(MVGLContext::currentContext(), context);
    ASSERT_NE(internal(), nullptr);
    const auto prepared = internal()->auxiliaryTextures();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    frame();
    EXPECT_EQ(internal()->auxiliaryTextures(), prepared) << "the screen pass made its images again";
    EXPECT_LE(maxDifference(canvasPicture(window), atOnce), 1);
    window->setRootViewController(nullptr);
    screen.reset();

    // Going while the work runs.
    screen = std::make_shared<ClarityScreen>(largeSession);
    bool calledAfterGoing = false;
    screen->prepareForPresentation(window->bounds(), [&] { calledAfterGoing = true; });
    ASSERT_TRUE(screen->isPreparingForPresentation());
    screen.reset();
    EXPECT_EQ(MVGLContext::currentContext(), context);
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(calledAfterGoing);
}

// A photo no larger than the canvas has nothing to prepare: `ready` follows on the main queue.
TEST_F(QVFeatureViewControllerTest, PreparingASmallPhotoIsReadyAtOnce) {
    screen = std::make_shared<ClarityScreen>(session);
    window = pf::Window::make(featureScreenPhone(false));
    bool ready = false;
    screen->prepareForPresentation(window->bounds(), [&] { ready = true; });
    EXPECT_FALSE(screen->isPreparingForPresentation());
    EXPECT_FALSE(ready) << "ready comes from the main queue, not from inside the call";
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return ready; }, 20));
}

// Both size-class layouts: in portrait the top bar across the top, the toolbars across the
// bottom and the canvas between; in landscape the top bar a 44-point column on the left and the
// toolbars a column on the right, with the canvas, the state bar and the slider between them.
TEST_F(QVFeatureViewControllerTest, TheScreenLaysOutInBothSizeClasses) {
    for (bool compact : {false, true}) {
        screen = std::make_shared<ClarityScreen>(session);
        open(compact);
        frame();
        const std::string layout = compact ? "landscape" : "portrait";
        screenshot("feature_screen_" + layout);
        // The photo fitted undistorted into the canvas of either layout.
        const cv::Size2d drawable = screen->mvView()->framebufferSize();
        const cv::Rect2d visible = screen->mvView()->visibleContentRect();
        EXPECT_NEAR(drawable.width / visible.width, drawable.height / visible.height, 1e-9) << layout;
        const cv::Size2d content = screen->mvView()->contentSize();
        EXPECT_NEAR(screen->mvView()->zoomScale(),
                    std::min(drawable.width / content.width, drawable.height / content.height), 1e-9)
            << layout;
        auto frameOf = [&](const std::shared_ptr<pf::View>& v) { return v->convertRectToView(v->bounds(), nullptr); };
        const pf::Rect bounds = window->bounds();
        const pf::Rect top = frameOf(screen->topBar()), bars = frameOf(screen->toolbarsViewController()->view()),
                       canvas = frameOf(screen->mvView()), state = frameOf(screen->stateBar()),
                       tutorial = frameOf(screen->tutorialBar()), slider = frameOf(screen->sliderIndicatorView());
        if (!compact) {
            EXPECT_DOUBLE_EQ(top.height(), 44) << layout;
            EXPECT_DOUBLE_EQ(top.width(), bounds.width()) << layout;
            EXPECT_DOUBLE_EQ(bars.maxY(), bounds.height()) << layout;
            EXPECT_DOUBLE_EQ(canvas.minY(), top.maxY()) << layout;
            EXPECT_DOUBLE_EQ(canvas.maxY(), bars.minY()) << layout;
            EXPECT_DOUBLE_EQ(canvas.width(), bounds.width()) << layout;
            EXPECT_DOUBLE_EQ(state.maxY(), bars.minY() - 5) << layout;
            EXPECT_DOUBLE_EQ(state.height(), 44) << layout;
            EXPECT_DOUBLE_EQ(tutorial.minY(), top.maxY() + 5) << layout;
            EXPECT_DOUBLE_EQ(slider.minY(), top.maxY()) << layout;
            EXPECT_DOUBLE_EQ(slider.width(), bounds.width()) << layout;
        } else {
            EXPECT_DOUBLE_EQ(top.minX(), 0) << layout;
            EXPECT_DOUBLE_EQ(top.width(), 44) << layout;
            EXPECT_DOUBLE_EQ(top.height(), bounds.height()) << layout;
            EXPECT_DOUBLE_EQ(bars.maxX(), bounds.width()) << layout;
            EXPECT_DOUBLE_EQ(bars.height(), bounds.height()) << layout;
            EXPECT_DOUBLE_EQ(canvas.minX(), top.maxX()) << layout;
            EXPECT_DOUBLE_EQ(canvas.maxX(), bars.minX()) << layout;
            EXPECT_DOUBLE_EQ(canvas.height(), bounds.height()) << layout;
            EXPECT_DOUBLE_EQ(state.minX(), top.maxX() + 5) << layout;
            EXPECT_DOUBLE_EQ(state.maxX(), bars.minX() - 5) << layout;
            EXPECT_DOUBLE_EQ(state.maxY(), bounds.height() - 5) << layout;
            EXPECT_DOUBLE_EQ(tutorial.minY(), 5) << layout;
            EXPECT_DOUBLE_EQ(slider.minX(), top.maxX()) << layout;
            EXPECT_DOUBLE_EQ(slider.maxX(), bars.minX()) << layout;
            EXPECT_DOUBLE_EQ(slider.minY(), 0) << layout;
        }
        // The first category's bar opens at its start: its first cell whole, none scrolled away.
        auto bar = screen->toolbarsViewController()->visibleBar();
        ASSERT_TRUE(bar) << layout;
        EXPECT_DOUBLE_EQ(bar->contentOffset().x, 0) << layout;
        EXPECT_DOUBLE_EQ(bar->contentOffset().y, 0) << layout;
        ASSERT_FALSE(bar->indexPathsForVisibleItems().empty()) << layout;
        auto first = bar->cellForItemAtIndexPath(pf::IndexPath{0, 0});
        ASSERT_TRUE(first) << layout;
        const pf::Rect cell = frameOf(first), shown = frameOf(bar);
        EXPECT_GE(cell.minX(), shown.minX()) << layout;
        EXPECT_GE(cell.minY(), shown.minY()) << layout;
        EXPECT_LE(cell.maxX(), shown.maxX()) << layout;
        EXPECT_LE(cell.maxY(), shown.maxY()) << layout;
        window->setRootViewController(nullptr);
        screen.reset();
    }
}

// Canvas navigation posts a began and an ended gesture event for each gesture.
TEST_F(QVFeatureViewControllerTest, CanvasGesturesPostBeganThenEnded) {
    screen = std::make_shared<ClarityScreen>(session);
    open();
    auto gestures = std::make_shared<GestureLog>();
    QVEventBus::observe(&QVGestureEvent::staticClass(), gestures, "onGesture:");
    screen->mvViewUserPanned();
    screen->mvViewUserPinched();
    screen->mvViewUserDoubleTapped();
    QVEventBus::removeObserver(gestures.get(), &QVGestureEvent::staticClass());
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected{
        {QVGestureEvent::Pan, QVGestureEvent::Began},       {QVGestureEvent::Pan, QVGestureEvent::Ended},
        {QVGestureEvent::Pinch, QVGestureEvent::Began},     {QVGestureEvent::Pinch, QVGestureEvent::Ended},
        {QVGestureEvent::DoubleTap, QVGestureEvent::Began}, {QVGestureEvent::DoubleTap, QVGestureEvent::Ended}};
    EXPECT_EQ(gestures->events, expected);
}

}  // namespace QVFeatureViewControllerTests_
}  // namespace
