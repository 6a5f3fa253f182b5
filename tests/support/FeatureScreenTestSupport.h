#pragma once

// What the tests that run feature screens offscreen over a real photograph share: the photograph,
// the toolkit's GL context made current, a session over the photograph, and pixel comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVQuad.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVPaintCodeModule.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

// The names of the icons the feature toolbars draw in code, joined by commas: a feature model may
// name one of them where it does not name a picture file of the resources.
inline std::string drawnIconNames() {
    std::string names;
    for (const auto& name : QVFeatureIcons::paintCodeModule().iconNames()) names += (names.empty() ? "" : ",") + name;
    return names;
}

// A fixture photograph scaled to the given (preferably odd) size, opaque RGBA.
inline cv::Mat fixturePhotoRGBA(const std::string& name, cv::Size size) {
    const cv::Mat bgr = cv::imread(fixturePath(name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    if (bgr.empty()) return cv::Mat(size, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// The largest difference of any channel of any pixel of two images of one size and type.
inline int largestDifference(const cv::Mat& a, const cv::Mat& b) {
    double largest = 0;
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return static_cast<int>(largest);
}

// A GL context of the toolkit's share group, made current (null, with a test failure, without one).
inline std::shared_ptr<MVGLContext> makeCurrentScreenContext() {
    auto group = pf::Compositor::sharegroup();
    EXPECT_TRUE(group.ok());
    if (!group.ok()) return nullptr;
    auto context = MVGLContext::make(*group);
    MVGLContext::setCurrentContext(context);
    return context;
}

// An editing session whose original and current image are the photograph, with no stored project.
inline std::shared_ptr<QVSession> sessionWithPhoto(const cv::Mat& rgba) {
    auto original = MVMMTexture::makeWithImage(rgba);
    return QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), original, original, pf::Value(),
                                      nullptr, nullptr, nullptr);
}

// The brushes subsystem's brush controls bound in the default injector, as the application binds
// them, while the object lives: screens with a mask or brush items find their controls.
class BrushControlsInstalled {
public:
    BrushControlsInstalled() { pf::Injector::defaultInjector()->addModule(module_); }
    ~BrushControlsInstalled() { pf::Injector::defaultInjector()->removeModule(module_); }
    BrushControlsInstalled(const BrushControlsInstalled&) = delete;
    BrushControlsInstalled& operator=(const BrushControlsInstalled&) = delete;

private:
    class Module : public pf::InjectorModule {
    public:
        void configure() override { bind<QVBrushControlFactory>(std::make_shared<QVBrushControlFactoryImpl>()); }
    };
    std::shared_ptr<Module> module_ = std::make_shared<Module>();
};

// A feature screen of the given class over a real photograph: the feature classes registered,
// the toolkit's GL context current and a session over the photograph; the screen leaves its
// window before either goes.
template <class Screen>
class FeatureScreenTest : public UITest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        MVAnimation::reset();
        context = makeCurrentScreenContext();
        ASSERT_TRUE(context);
        photo = fixturePhotoRGBA("photos/building.jpg", photoSize());
        session = sessionWithPhoto(photo);
        brushControls = std::make_unique<BrushControlsInstalled>();
    }
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        brushControls.reset();
        UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    // An odd size, so that half-size textures round.
    virtual cv::Size photoSize() const { return cv::Size(201, 135); }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<Screen> screen;
    cv::Mat photo;
    std::unique_ptr<BrushControlsInstalled> brushControls;
};

// The pixels of a photo under a quad given in the canvas's content coordinates (`content` the
// content's size): the quad's bounding box scaled to the photo, within the photo.
inline cv::Rect photoAreaUnderQuad(const MVQuad& quad, cv::Size2d content, cv::Size photo) {
    const double kx = photo.width / content.width, ky = photo.height / content.height;
    double minX = photo.width, minY = photo.height, maxX = 0, maxY = 0;
    for (const pf::Point corner : quad.corners()) {
        minX = std::min(minX, corner.x * kx), maxX = std::max(maxX, corner.x * kx);
        minY = std::min(minY, corner.y * ky), maxY = std::max(maxY, corner.y * ky);
    }
    return cv::Rect(cv::Point(int(minX), int(minY)), cv::Point(int(std::ceil(maxX)), int(std::ceil(maxY)))) &
           cv::Rect(0, 0, photo.width, photo.height);
}

}  // namespace qvtest
