/*
 * Gives the feature screen's tests a screen and logs that record what they see, so that a test can
 * check the state at a callback after the callback has returned. SetUp makes the GL context, photo
 * and session but no screen: each test assigns the screen member, and open then shows it in a
 * window and draws a frame. directRender runs the processor outside the screen as a reference
 * image, and maxDifference measures how far two images are apart.
 */
#pragma once

// The clarity feature's screen as a concrete feature screen would write it, over a real photograph
// in a phone's window: the fixture the feature screen's tests share, with their logs and helpers.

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

namespace QVFeatureViewControllerTestSupport_ {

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

    // A path set by the test wins over the bundled model. A resource that isn't found becomes an
    // empty path, not an exception here.
    std::filesystem::path modelPlistPath() const override {
        if (plistPath) return *plistPath;
        return pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist").value_or("");
    }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        // Everything the processor needs exists by now.
        texturesAtProcessorCreation = featureTexture() && maskTexture() && imageProcessorInputTexture();
        // Both branches pass the same three textures in the same order, so the processor's class
        // is the only thing that differs.
        if (derivedProcessor)
            return std::make_shared<DerivedClarityProcessor>(imageProcessorInputTexture(), maskTexture(),
                                                             featureTexture());
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    }
    // The hook only records whether the views exist; the test checks the flag afterwards.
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
        // The injector is asked during the callback, because the binding may have changed by the
        // time the test looks.
        moduleInstalledWhenTold = pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr;
    }
    void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>&,
                                              bool) override {}
    int rejected = 0;
    // Starts true, so a test expecting false can't pass unless the delegate was really told.
    bool moduleInstalledWhenTold = true;
};

class GestureLog : public pf::Object {
    PF_CLASS(GestureLog, pf::Object)
public:
    // Events of other classes fail the cast and are dropped, so the log holds gesture events only,
    // in order of arrival.
    void onGesture(const std::shared_ptr<pf::Object>& event) {
        if (auto gesture = std::dynamic_pointer_cast<QVGestureEvent>(event))
            events.emplace_back(gesture->gesture(), gesture->state());
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> events;
    // Registers the method under the name "onGesture:", the name by which a sender finds it.
    static void describe(pf::ClassDescription<GestureLog>& d) { d.handler("onGesture:", &GestureLog::onGesture); }
};

// The compact phone is 667 × 375 with a compact vertical size class; otherwise the default profile
// is used unchanged.
inline std::shared_ptr<pf::Screen> featureScreenPhone(bool verticalCompact) {
    pf::DeviceProfile profile;
    if (verticalCompact) {
        profile.screenSize = {667, 375};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    }
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// A real photograph of an odd size (its mask is 101 × 68), premultiplied RGBA (opaque).
inline cv::Mat featurePhoto() {
    // imread returns an empty matrix when it can't read the file and does not throw, hence the
    // check.
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    // Both sides are odd so that halving has to round: 201 / 2 = 100.5 gives 101 and 135 / 2 =
    // 67.5 gives 68. directRender's mask relies on these numbers.
    cv::resize(bgr, resized, cv::Size(201, 135), 0, 0, cv::INTER_AREA);
    // The conversion fills alpha with 255, and at full alpha premultiplied and plain colours are
    // equal.
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// The largest difference in any single channel: pixels (10, 20, 30, 255) and (12, 20, 25, 255)
// give 5. Both images must have the same size and type.
inline int maxDifference(const cv::Mat& a, const cv::Mat& b) {
    double m = 0;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    // minMaxLoc with no index output still wants one channel for a plain maximum, so the channels
    // are laid out side by side first.
    cv::minMaxLoc(diff.reshape(1), nullptr, &m);
    return int(m);
}

inline bool namingBound() {
    return pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr;
}

class QVFeatureViewControllerTest : public qvtest::UITest {
protected:
    // Mask screens find their brush controls, as in the application.
    qvtest::BrushControlsInstalled brushControls;
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        // Animation state is shared between tests, so it is reset here and again in TearDown.
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        // The context joins the compositor's share group, so textures made in either can be used
        // by the other. It must be current before the photo's texture is made below.
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        photo = featurePhoto();
        auto original = MVMMTexture::makeWithImage(photo);
        session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), original, original, pf::Value(),
                                             nullptr, nullptr, nullptr);
        // The default injector outlives a test, so a binding left by an earlier one would show up
        // here.
        ASSERT_FALSE(namingBound()) << "no feature module before the screen";
    }
    void TearDown() override {
        // The window is null when a test never called open. The screen leaves the window and both
        // are released while the GL context is still current; the context is unset last.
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
    // Moves the test's time on by one frame at 60 Hz.
    void frame() { advance(1.0 / 60); }
    cv::Mat screenshot(const std::string& name) {
        auto shot = window->renderImage();
        EXPECT_TRUE(shot.ok());
        // EXPECT_TRUE doesn't end the function, so a failed render returns an empty image here
        // before the result is dereferenced.
        if (!shot.ok()) return {};
        qvtest::saveScreenshot((*shot)->mat(), name);
        // Copying a cv::Mat shares its pixels; the clone stays valid after shot is gone.
        return (*shot)->mat().clone();
    }
    // Null if the screen's processor is not a clarity processor. A DerivedClarityProcessor passes
    // the cast too, so this doesn't tell the two apart.
    std::shared_ptr<QVClarityProcessor> clarity() const {
        return std::dynamic_pointer_cast<QVClarityProcessor>(screen->imageProcessor());
    }
    // The clarity processor run by itself over the photo with a full mask at the screen's values.
    cv::Mat directRender() const {
        auto input = MVMMTexture::makeWithImage(photo);
        auto output = MVTexture::textureWithPropertiesOf(*input);
        // cv::Mat takes rows before columns, so this is 101 wide and 68 high. 255 in each pixel is
        // the full mask.
        auto mask = MVTexture::textureWithImage(cv::Mat(68, 101, CV_8U, cv::Scalar(255)));
        QVClarityProcessor direct(input, mask, output);
        // Takes over the screen's current values, so call this after the test has made its
        // changes.
        direct.setInputModel(screen->imageProcessor()->inputModel());
        direct.process();
        return output->image();
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVSession> session;
    // Null until the test assigns it, which must happen before open.
    std::shared_ptr<ClarityScreen> screen;
    cv::Mat photo;
};

}  // namespace QVFeatureViewControllerTestSupport_
