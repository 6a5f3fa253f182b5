#include "app/feature/screen/QVFeatureViewController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/framework/MVOneShotBaseImageProcessor.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/feature/views/QVSliderIndicatorView.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/playback/QVPlaybackDescriptionView.h"
#include "app/storage/projects/QVPresetNamingStrategy.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarHidingBehavior.h"
#include "app/toolbars/cells/QVPresetCell.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeatureViewControllerTests_ {

// A processor of a class derived from the model's: the screen refuses it.
class DerivedClarityProcessor : public QVClarityProcessor {
    PF_CLASS(DerivedClarityProcessor, QVClarityProcessor)
public:
    using QVClarityProcessor::QVClarityProcessor;
};

// The clarity feature's screen as a concrete feature screen would write it.
class ClarityScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::QVFeatureViewController;

    std::filesystem::path modelPlistPath() const override {
        if (plistPath) return *plistPath;
        return pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist").value_or("");
    }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        // Everything the processor needs exists by now.
        texturesAtProcessorCreation = featureTexture() && maskTexture() && imageProcessorInputTexture();
        if (derivedProcessor)
            return std::make_shared<DerivedClarityProcessor>(imageProcessorInputTexture(), maskTexture(),
                                                             featureTexture());
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    }
    void viewDidCreateFeatureViews() override { viewsAtHook = mvView() && stateBar() && topBar(); }

    std::optional<std::filesystem::path> plistPath;
    bool derivedProcessor = false;
    bool texturesAtProcessorCreation = false;
    bool viewsAtHook = false;
};

class RejectLog : public QVFeatureViewControllerDelegate {
public:
    void featureViewControllerRejectedChanges(QVFeatureViewController&) override {
        ++rejected;
        moduleInstalledWhenTold = pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr;
    }
    void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>&,
                                              bool) override {}
    int rejected = 0;
    bool moduleInstalledWhenTold = true;
};

class GestureLog : public pf::Object {
    PF_CLASS(GestureLog, pf::Object)
public:
    void onGesture(const std::shared_ptr<pf::Object>& event) {
        if (auto gesture = std::dynamic_pointer_cast<QVGestureEvent>(event))
            events.emplace_back(gesture->gesture(), gesture->state());
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> events;
    static void describe(pf::ClassDescription<GestureLog>& d) { d.handler("onGesture:", &GestureLog::onGesture); }
};

std::shared_ptr<pf::Screen> featureScreenPhone(bool verticalCompact) {
    pf::DeviceProfile profile;
    if (verticalCompact) {
        profile.screenSize = {667, 375};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    }
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// A real photograph of an odd size (its mask is 101 × 68), premultiplied RGBA (opaque).
cv::Mat featurePhoto() {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, cv::Size(201, 135), 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

int maxDifference(const cv::Mat& a, const cv::Mat& b) {
    double m = 0;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    cv::minMaxLoc(diff.reshape(1), nullptr, &m);
    return int(m);
}

bool namingBound() {
    return pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr;
}

class QVFeatureViewControllerTest : public qvtest::UITest {
protected:
    // Mask screens find their brush controls, as in the application.
    qvtest::BrushControlsInstalled brushControls;
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        photo = featurePhoto();
        auto original = MVMMTexture::makeWithImage(photo);
        session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), original, original, pf::Value(),
                                             nullptr, nullptr, nullptr);
        ASSERT_FALSE(namingBound()) << "no feature module before the screen";
    }
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    // The screen as the window's root controller, laid out and drawn once.
    void open(bool compact = false) {
        window = pf::Window::make(featureScreenPhone(compact));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    cv::Mat screenshot(const std::string& name) {
        auto shot = window->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return {};
        qvtest::saveScreenshot((*shot)->mat(), name);
        return (*shot)->mat().clone();
    }
    std::shared_ptr<QVClarityProcessor> clarity() const {
        return std::dynamic_pointer_cast<QVClarityProcessor>(screen->imageProcessor());
    }
    // The clarity processor run by itself over the photo with a full mask at the screen's values.
    cv::Mat directRender() const {
        auto input = MVMMTexture::makeWithImage(photo);
        auto output = MVTexture::textureWithPropertiesOf(*input);
        auto mask = MVTexture::textureWithImage(cv::Mat(68, 101, CV_8U, cv::Scalar(255)));
        QVClarityProcessor direct(input, mask, output);
        direct.setInputModel(screen->imageProcessor()->inputModel());
        direct.process();
        return output->image();
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<ClarityScreen> screen;
    cv::Mat photo;
};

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

// A clarity screen that answers to a few key-named handlers and records every hook in order.
class EventScreen : public ClarityScreen {
    PF_CLASS(EventScreen, QVFeatureViewController)
public:
    using ClarityScreen::ClarityScreen;
    std::vector<std::string> log;
    static void describe(pf::ClassDescription<EventScreen>& d) {
        d.handler("claritySelected", [](EventScreen& s) { s.log.push_back("claritySelected"); });
        d.handler("clarityDeselected", [](EventScreen& s) { s.log.push_back("clarityDeselected"); });
        d.handler("presetsItemSelected:", [](EventScreen& s, const std::shared_ptr<pf::Object>& item) {
            s.log.push_back("presetsItemSelected: " + std::dynamic_pointer_cast<QVFeatureItem>(item)->key());
        });
        d.handler("presetsItemDeselected:", [](EventScreen& s, const std::shared_ptr<pf::Object>& item) {
            s.log.push_back("presetsItemDeselected: " + std::dynamic_pointer_cast<QVFeatureItem>(item)->key());
        });
        d.handler("toneItemReset:", [](EventScreen& s, const std::shared_ptr<pf::Object>& item) {
            s.log.push_back("toneItemReset: " + std::dynamic_pointer_cast<QVFeatureItem>(item)->key());
        });
    }

protected:
    void categorySelected(const QVFeatureItemCollectionPtr& c) override {
        log.push_back("categorySelected " + c->key());
    }
    void categoryDeselected(const QVFeatureItemCollectionPtr& c) override {
        log.push_back("categoryDeselected " + c->key());
    }
    void presetSet(const QVFeaturePresetItemPtr& p) override { log.push_back("presetSet " + p->key()); }
    void presetUnset(const QVFeaturePresetItemPtr& p) override { log.push_back("presetUnset " + p->key()); }
};

class ButtonLog : public pf::Object {
    PF_CLASS(ButtonLog, pf::Object)
public:
    void onButton(const std::shared_ptr<pf::Object>& event) {
        if (auto button = std::dynamic_pointer_cast<QVButtonPressedEvent>(event))
            events.emplace_back(button->keyPath(), button->action());
    }
    std::vector<std::pair<std::string, std::uint64_t>> events;
    static void describe(pf::ClassDescription<ButtonLog>& d) { d.handler("onButton:", &ButtonLog::onButton); }
};

// The item with the key anywhere under the collection.
QVFeatureItemPtr findFeatureItem(const QVFeatureItemCollection& collection, const std::string& key) {
    for (const auto& item : collection.items()) {
        if (item->key() == key) return item;
        if (auto inner = std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
            if (auto found = findFeatureItem(*inner, key)) return found;
    }
    return nullptr;
}

double inputValue(const MVImageProcessor& processor, const char* key) {
    return processor.inputModel().get(key).doubleValue();
}

// Taps on the real toolbars: a preset sets the processor's values, a category change drops the
// selected item (its deselection first), and a value item becomes the target of the value drag.
TEST_F(QVFeatureViewControllerTest, ToolbarTapsDrivePresetsCategoriesAndTheValueDrag) {
    auto events = std::make_shared<EventScreen>(session);
    screen = events;
    open();
    auto& toolbars = *screen->toolbarsViewController();
    auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
    auto adjust = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Adjust"));
    auto crisp = presets ? std::dynamic_pointer_cast<QVFeaturePresetItem>(findFeatureItem(*presets, "Crisp")) : nullptr;
    auto clarityItem = screen->model()->itemForKeyPath("Adjust.Clarity");
    ASSERT_TRUE(presets && adjust && crisp && clarityItem);
    ASSERT_EQ(screen->selectedCategory(), presets) << "the first category on opening";
    EXPECT_TRUE(screen->presetBehavior()->isPresetsCategoryActive());
    EXPECT_EQ(screen->presetBehavior()->thumbnailsSize(), (pf::Size{93, 93})) << "a 667-point phone";

    events->log.clear();
    toolbars.selectItem(crisp, true, true);
    EXPECT_EQ(screen->selectedItem(), crisp);
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), crisp);
    const auto& processor = *screen->imageProcessor();
    EXPECT_DOUBLE_EQ(inputValue(processor, "clarity"), 0.5);
    EXPECT_DOUBLE_EQ(inputValue(processor, "fineContrast"), 0.3);
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), 0.4);
    // A preset is a subitem of the one-of-many presets category: the category's handler hears it.
    // The screen opened on the feature's base preset: it is unset before the new one is set.
    EXPECT_EQ(events->log,
              (std::vector<std::string>{"presetsItemSelected: Crisp", "presetUnset Neutral", "presetSet Crisp"}));

    // Selecting the same preset from code marks it again without any delegate call.
    events->log.clear();
    screen->selectItem(crisp);
    EXPECT_TRUE(events->log.empty());

    toolbars.selectItem(adjust, true, true);
    EXPECT_EQ(screen->selectedCategory(), adjust);
    EXPECT_EQ(screen->selectedItem(), nullptr);
    EXPECT_FALSE(screen->presetBehavior()->isPresetsCategoryActive());
    EXPECT_EQ(events->log, (std::vector<std::string>{"presetsItemDeselected: Crisp", "categoryDeselected Presets",
                                                     "categorySelected Adjust"}));

    events->log.clear();
    toolbars.selectItem(clarityItem, true, true);
    EXPECT_EQ(screen->selectedItem(), clarityItem);
    EXPECT_EQ(events->log, (std::vector<std::string>{"claritySelected"}));
    const double sharpen = inputValue(processor, "sharpen");
    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Changed, {60, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    EXPECT_GT(inputValue(processor, "clarity"), 0.5) << "the drag moves the selected item's value";
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), sharpen) << "and no other";

    events->log.clear();
    screen->deselectSelectedItem();
    EXPECT_EQ(screen->selectedItem(), nullptr);
    EXPECT_EQ(events->log, (std::vector<std::string>{"clarityDeselected"}));
    frame();
}

// The key/value store the presets keep the user's presets in.
class StoreModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVSQLiteStorageManager> storage;
    void configure() override { bind<QVStorageManager>(storage); }
};

// "New" on the real screen: once a value is changed by hand the presets bar offers it, a tap saves
// the processor's state as a user preset, and that preset's cell shows its thumbnail as soon as
// it is rendered, without the screen being opened again: the photo with the preset applied.
TEST_F(QVFeatureViewControllerTest, ANewUserPresetShowsItsThumbnailOnceRendered) {
    // User presets live in the store, as in the application.
    qvtest::TemporaryDirectory dir{"quarvel-new-preset"};
    QVSQLiteConnectionManager connections;
    auto store = std::make_shared<StoreModule>();
    store->storage = *QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections);
    pf::Injector::defaultInjector()->addModule(store);
    // The screen goes before the store and its connections, however the test ends.
    struct Guard {
        std::function<void()> atExit;
        ~Guard() { atExit(); }
    } closeScreen{[this, store] {
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        pf::Injector::defaultInjector()->removeModule(store);
    }};
    screen = std::make_shared<ClarityScreen>(session);
    open();
    pf::TouchSynthesizer touches(window);
    auto& toolbars = *screen->toolbarsViewController();
    auto presets = screen->presetBehavior()->presetsCategory();
    ASSERT_TRUE(presets && presets->userCollection());
    auto bar = toolbars.barForKey("Presets");
    ASSERT_TRUE(bar);
    auto cellFor = [&](const QVFeatureItemPtr& item) -> std::shared_ptr<QVPresetCell> {
        auto path = qv_indexPathForItem(*bar, item);
        return path ? std::dynamic_pointer_cast<QVPresetCell>(bar->cellForItemAtIndexPath(*path)) : nullptr;
    };
    auto tap = [&](const pf::View& view) {
        const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
        touches.tap({r.midX(), r.midY()});
        advance(0.5);
    };

    // A drag of the clarity value leaves the preset; back in the presets, "New" is offered.
    toolbars.selectItem(screen->model()->itemForKeyPath("Adjust"), true, true);
    toolbars.selectItem(screen->model()->itemForKeyPath("Adjust.Clarity"), true, true);
    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Changed, {80, 0});
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    advance(0.5);
    toolbars.selectItem(presets, true, true);
    advance(0.5);
    auto base = presets->baseItemForUserPresets();
    ASSERT_TRUE(base) << "a value changed by hand offers \"New\"";
    auto baseCell = cellFor(base);
    ASSERT_TRUE(baseCell);
    // The GPU queue is held while the user saves the preset, sets its intensity and moves on to
    // another preset: the new preset changes (its intensity is kept) while its picture is drawn.
    auto gpu = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_TRUE(gpu);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    gpu->runAsync([released] { released.wait_for(std::chrono::seconds(10)); });
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void operator()() {
            if (!done) promise.set_value();
            done = true;
        }
        ~Release() { (*this)(); }
    } releaseGPU{release};
    tap(*baseCell);

    auto user = presets->userCollection();
    ASSERT_FALSE(user->items().empty());
    auto made = std::dynamic_pointer_cast<QVFeaturePresetItem>(user->items().front());
    ASSERT_TRUE(made && !made->isBaseForNewPresets());
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), made);
    EXPECT_GT(made->inputModel().get("clarity").doubleValue(), 0);
    const pf::Value saved =
        store->storage->objectForKeyedSubscript("Presets.UserCollections." + screen->model()->key() + ".User");
    EXPECT_EQ(saved.size(), 1u) << "the new preset is stored";
    screen->presetBehavior()->setPresetIntensity(0.5);
    auto crisp = findFeatureItem(*presets, "Crisp");
    ASSERT_TRUE(crisp && cellFor(crisp));
    tap(*cellFor(crisp));
    ASSERT_EQ(screen->presetBehavior()->activePresetItem(), crisp);
    EXPECT_EQ(made->intensity(), 0.5);
    releaseGPU();

    std::shared_ptr<QVPresetCell> cell;
    // The render runs on the GPU queue in real time; the main queue and the clock move meanwhile.
    const bool shown = pf::RunLoop::main()->runUntil(
        [&] {
            clock->advance(1.0 / 60);
            window->layoutIfNeeded();
            cell = cellFor(made);
            return cell && cell->presetItem() == made && cell->thumbnailImage() && !cell->isThumbnailImageHidden();
        },
        20);
    ASSERT_TRUE(shown) << (cell ? "the cell shows no thumbnail" : "the new preset has no cell");

    // The picture is the photo, aspect-filled into the square, with the preset applied: it follows
    // the photo's structure and differs from the neutral preset's picture.
    const cv::Mat thumb = cell->thumbnailImage()->mat().clone();
    ASSERT_EQ(thumb.type(), CV_8UC4);
    const int side = std::min(photo.cols, photo.rows);
    cv::Mat photoSmall;
    cv::resize(photo(cv::Rect((photo.cols - side) / 2, (photo.rows - side) / 2, side, side)), photoSmall, thumb.size(),
               0, 0, cv::INTER_AREA);
    cv::Mat thumbGrey, photoGrey, correlation;
    cv::cvtColor(thumb, thumbGrey, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(photoSmall, photoGrey, cv::COLOR_RGBA2GRAY);
    cv::matchTemplate(thumbGrey, photoGrey, correlation, cv::TM_CCOEFF_NORMED);
    EXPECT_GT(correlation.at<float>(0, 0), 0.8) << "the thumbnail is not the photo";
    auto neutral = cellFor(screen->model()->itemForKeyPath("Presets.Neutral.Neutral"));
    ASSERT_TRUE(neutral && neutral->thumbnailImage());
    EXPECT_GT(maxDifference(thumb, neutral->thumbnailImage()->mat()), 10) << "the preset is not applied";

    // Another preset chosen, the new one's cell shows that picture on screen.
    advance(0.2);
    const cv::Mat shot = screenshot("feature_screen_new_user_preset");
    const pf::Rect r = cell->thumbnailImageView()->convertRectToView(cell->thumbnailImageView()->bounds(), nullptr);
    const double scale = double(shot.cols) / window->bounds().size.width;
    // Inside the image view, clear of the cell's title band at its top.
    const cv::Rect area = cv::Rect(int(r.origin.x * scale), int(r.origin.y * scale), int(r.size.width * scale),
                                   int(r.size.height * scale));
    const cv::Rect inner(area.x + area.width / 4, area.y + area.height / 2, area.width / 2, area.height / 3);
    ASSERT_EQ(inner & cv::Rect(0, 0, shot.cols, shot.rows), inner);
    cv::Mat expected, shownPixels, diff;
    cv::resize(thumb, expected, area.size(), 0, 0, cv::INTER_AREA);
    cv::cvtColor(shot(inner), shownPixels, cv::COLOR_RGBA2RGB);
    cv::cvtColor(expected(cv::Rect(inner.x - area.x, inner.y - area.y, inner.width, inner.height)), expected,
                 cv::COLOR_RGBA2RGB);
    cv::absdiff(shownPixels, expected, diff);
    EXPECT_LT(cv::mean(diff)[0] + cv::mean(diff)[1] + cv::mean(diff)[2], 3 * 12.0)
        << "the cell on screen does not show the new preset's picture";
}

// A long press resets the item's value to the processor's default and posts the reset event; a
// preset ignores it. The programming errors raise with their messages.
TEST_F(QVFeatureViewControllerTest, LongPressResetsAndMisuseRaises) {
    screen = std::make_shared<ClarityScreen>(session);
    open();
    auto& toolbars = *screen->toolbarsViewController();
    auto adjust = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Adjust"));
    auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
    ASSERT_TRUE(presets);
    auto crisp = findFeatureItem(*presets, "Crisp");
    auto clarityItem = screen->model()->itemForKeyPath("Adjust.Clarity");
    auto sharpenItem = screen->model()->itemForKeyPath("Adjust.Sharpen");
    ASSERT_TRUE(adjust && crisp && clarityItem && sharpenItem);
    auto& processor = *screen->imageProcessor();
    toolbars.selectItem(crisp, true, true);
    const double crispSharpen = inputValue(processor, "sharpen");
    ASSERT_NE(crispSharpen, processor.defaultValueForKey("sharpen").doubleValue());

    auto buttons = std::make_shared<ButtonLog>();
    QVEventBus::observe(&QVButtonPressedEvent::staticClass(), buttons, "onButton:");
    screen->toolbarViewControllerDidLongPressItem(toolbars, crisp);
    EXPECT_TRUE(buttons->events.empty()) << "presets ignore long presses";
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), crispSharpen);

    toolbars.selectItem(adjust, true, true);
    buttons->events.clear();  // the category tap's own event
    screen->toolbarViewControllerDidLongPressItem(toolbars, sharpenItem);
    EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), processor.defaultValueForKey("sharpen").doubleValue());
    EXPECT_DOUBLE_EQ(inputValue(processor, "clarity"), 0.5) << "only the pressed item resets";
    EXPECT_FALSE(screen->processToScreen()) << "the reset's adjustment is closed";
    QVEventBus::removeObserver(buttons.get(), &QVButtonPressedEvent::staticClass());
    const std::vector<std::pair<std::string, std::uint64_t>> expected{{"Adjust.Sharpen", QVButtonPressedEvent::Reset}};
    EXPECT_EQ(buttons->events, expected);

    const auto raisesWith = [](const std::function<void()>& call, const std::string& text) {
        try {
            call();
            ADD_FAILURE() << "no exception, expected: " << text;
        } catch (const MVException& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    };
    raisesWith([&] { screen->toolbarViewControllerDidTapToggleItem(toolbars, clarityItem); },
               "Can not toggle deselected item Adjust.Clarity");
    raisesWith([&] { screen->resetValueForItem(crisp); },
               "Can not reset value for item: " + crisp->keyPath() + ", no target object value attached to this item.");
    EXPECT_THROW(screen->selectItem(nullptr), MVInvalidArgumentException);
    frame();
}

// The clarity model with a one-of-many collection "Tone" on the saturation value in the Adjust
// category, written to the folder.
std::filesystem::path writeToneModel(const std::filesystem::path& folder) {
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    EXPECT_TRUE(source.has_value());
    std::ifstream in(source.value_or(""));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t blackPoint = text.find("<string>BlackPoint</string>");
    EXPECT_NE(blackPoint, std::string::npos);
    const std::size_t end = text.find("</dict>", blackPoint) + std::string("</dict>").size();
    const std::string tone = R"(
<dict><key>key</key><string>Tone</string><key>type</key><string>QVFeatureItemCollection</string>
<key>isOneOfManyCollection</key><true/><key>targetObjectValueKeyPath</key><string>saturation</string>
<key>items</key><array>
<dict><key>key</key><string>Muted</string><key>type</key><string>QVFeatureSelectableItem</string></dict>
<dict><key>key</key><string>Vivid</string><key>type</key><string>QVFeatureSelectableItem</string></dict>
</array></dict>)";
    text.insert(end, tone);
    const auto path = folder / "QVClarityToneModel.plist";
    std::ofstream(path) << text;
    return path;
}

// A long press on a subitem resets its collection's value, unless the screen handles the reset
// of that collection's items itself.
TEST_F(QVFeatureViewControllerTest, LongPressOnASubitemResetsItsCollection) {
    qvtest::TemporaryDirectory folder;
    const auto model = writeToneModel(folder.path());
    for (const bool handles : {false, true}) {
        SCOPED_TRACE(handles ? "screen handles toneItemReset:" : "plain screen");
        auto events = std::make_shared<EventScreen>(session);
        screen = handles ? std::shared_ptr<ClarityScreen>(events) : std::make_shared<ClarityScreen>(session);
        screen->plistPath = model;
        open();
        auto muted = screen->model()->itemForKeyPath("Adjust.Tone.Muted");
        ASSERT_TRUE(muted);
        ASSERT_TRUE(QVFeatureViewController::isSubitem(*muted));
        auto& processor = *screen->imageProcessor();
        clarity()->setSaturation(-0.4);
        clarity()->setSharpen(0.3);
        screen->toolbarViewControllerDidLongPressItem(*screen->toolbarsViewController(), muted);
        EXPECT_DOUBLE_EQ(inputValue(processor, "saturation"),
                         handles ? -0.4 : processor.defaultValueForKey("saturation").doubleValue());
        EXPECT_DOUBLE_EQ(inputValue(processor, "sharpen"), 0.3);
        if (handles) {
            ASSERT_FALSE(events->log.empty());
            EXPECT_EQ(events->log.back(), "toneItemReset: Muted");
        }
        window->setRootViewController(nullptr);
        screen.reset();
    }
}

}  // namespace QVFeatureViewControllerTests_
}  // namespace
